/*
 * Checks what callers of TStringList and TList can rely on: change events, text and comma-text
 * parsing, name=value lines, sorting, index errors, streaming and iteration. The event tests share
 * a fixture whose handlers count their calls while a test edits the list, so the counters show how
 * many notifications a run of edits caused. The comma-text cases are rows of a table, each read
 * into a fresh list and written out again. The remaining tests build their own lists and check the
 * state after each step, so the order of their statements matters.
 */
#include "host/rtl/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "host/rtl/exception.h"
#include "host/rtl/list.h"
#include "host/rtl/stream.h"

namespace {

using host::TStringList;

// Hooks both events of one list. The handlers capture this and write to the counters, which start
// from zero for each test because gtest builds a new fixture every time.
struct Counted : ::testing::Test {
  TStringList list;
  int changes = 0;
  int changings = 0;
  // A list can't have -1 lines, so this value means OnChanging hasn't fired yet.
  int count_at_changing = -1;
  void SetUp() override {
    list.OnChange = [this](host::TObject *sender) {
      EXPECT_EQ(sender, &list);
      ++changes;
    };
    list.OnChanging = [this](host::TObject *) {
      ++changings;
      count_at_changing = list.GetCount();
    };
  }
};

// One event pair per edit: [a], [a, b], [c, a, b], then Delete(1) leaves [c, b] and the assignment
// makes it [z, b].
TEST_F(Counted, EveryChangeOutsideAnUpdateFiresBothEvents) {
  list.Add("a");
  list.Add("b");
  list.Insert(0, "c");
  list.Delete(1);
  list.Strings[0] = "z";
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(changings, 5);
  EXPECT_EQ(list.Text, "z\nb\n");
}

TEST_F(Counted, OnChangingFiresBeforeTheChange) {
  list.Add("a");
  EXPECT_EQ(count_at_changing, 0);
}

// Three additions at two nesting levels give one event of each kind. OnChanging still sees 0
// lines, so it fires ahead of the first addition and not at the closing EndUpdate.
TEST_F(Counted, NestedUpdateFiresOnceAtTheOutermostEnd) {
  list.BeginUpdate();
  list.Add("a");
  list.BeginUpdate();
  list.Add("b");
  list.EndUpdate();
  EXPECT_EQ(changes, 0) << "inner EndUpdate must not fire";
  list.Add("c");
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(changings, 1);
  EXPECT_EQ(count_at_changing, 0);
}

TEST_F(Counted, UpdateWithoutChangeFiresNothing) {
  list.BeginUpdate();
  // Clearing an empty list isn't a change, so the update closes without either event.
  list.Clear();  // already empty
  list.EndUpdate();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(changings, 0);
}

TEST_F(Counted, SettingTextIsOneChange) {
  // "\r\n" counts as one line break, "\n\n" encloses an empty line, and the last line needs no
  // break after it: x, y, "", z.
  list.Text = "x\r\ny\n\nz";
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(list.Count, 4);
  EXPECT_EQ(list[2], "");
  EXPECT_EQ(list[3], "z");
}

TEST_F(Counted, AssignCopiesLinesInOneChange) {
  TStringList src;
  src.Add("A=1");
  src.Add("B=2");
  list.Add("old");
  // Drops the event of adding "old", so that only Assign is counted.
  changes = 0;
  list.Assign(&src);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list.Equals(&src));
}

// A line splits at its first '=', so "a=b=c" has the name "a" and the value "b=c"; a line without
// '=' has an empty name. Names are matched without regard to case.
TEST(StringList, NameValueAccess) {
  TStringList l;
  l.Add("DBDATE=DMY4/");
  l.Add("plain");
  l.Add("a=b=c");
  EXPECT_EQ(l.Names[0], "DBDATE");
  EXPECT_EQ(l.Names[1], "");
  EXPECT_EQ(l.Values["dbdate"], "DMY4/");
  EXPECT_EQ(l.Values["a"], "b=c");
  EXPECT_EQ(l.ValueFromIndex[2], "b=c");
  EXPECT_EQ(l.Values["missing"], "");
  // Assigning by name rewrites the line in place, an unknown name appends a line (3 to 4), and an
  // empty value deletes the line (back to 3).
  l.Values["DBDATE"] = "MDY4/";
  EXPECT_EQ(l[0], "DBDATE=MDY4/");
  l.Values["NEW"] = "1";
  EXPECT_EQ(l.Count, 4);
  l.Values["a"] = "";
  EXPECT_EQ(l.IndexOfName("a"), -1);
  EXPECT_EQ(l.Count, 3);
}

struct CommaCase {
  const char *text;
  std::vector<std::string> items;
  const char *written;
};

// Printed by its text: gtest would otherwise dump the raw bytes, padding included.
void PrintTo(const CommaCase &c, std::ostream *os) { *os << c.text; }

class CommaText : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaText, ReadsAndWrites) {
  const CommaCase &c = GetParam();
  TStringList l;
  l.CommaText = c.text;
  std::vector<std::string> got;
  for (int i = 0; i < l.Count; ++i) got.push_back(l[i]);
  EXPECT_EQ(got, c.items);
  EXPECT_EQ(l.CommaText, c.written);
}

// Blanks separate items as commas do, but writing uses commas. A doubled quote inside quotes
// stands for one quote. An empty text holds no items while a quoted empty one holds a single empty
// item, so the two must be written differently.
INSTANTIATE_TEST_SUITE_P(Cases, CommaText,
                         ::testing::Values(CommaCase{"a,b,c", {"a", "b", "c"}, "a,b,c"},
                                           CommaCase{"\"a b\",c", {"a b", "c"}, "\"a b\",c"},
                                           CommaCase{"a b", {"a", "b"}, "a,b"},
                                           CommaCase{"\"say \"\"hi\"\"\",x",
                                                     {"say \"hi\"", "x"},
                                                     "\"say \"\"hi\"\"\",x"},
                                           CommaCase{"a,", {"a", ""}, "a,"}, CommaCase{"", {}, ""},
                                           CommaCase{"\"\"", {""}, "\"\""}));

TEST(StringList, SortedListsOrderAndHandleDuplicates) {
  TStringList l;
  l.Add("pear");
  l.Add("Apple");
  l.Add("fig");
  l.Sorted = true;
  EXPECT_EQ(l.CommaText, "Apple,fig,pear");
  // Goes between Apple (0) and fig, which gives Apple, banana, fig, pear.
  EXPECT_EQ(l.Add("banana"), 1);
  EXPECT_EQ(l.Add("APPLE"), 0);  // dupIgnore: the existing index
  EXPECT_EQ(l.Count, 4);
  l.Duplicates = host::dupError;
  EXPECT_THROW(l.Add("fig"), host::EStringListError);
  // "x" is no duplicate: it is the explicit position that a sorted list refuses.
  EXPECT_THROW(l.Insert(0, "x"), host::EStringListError);
  int at = -1;
  EXPECT_TRUE(l.Find("PEAR", at));
  EXPECT_EQ(at, 3);
  // When the search fails, the index is where the text would be inserted: cherry belongs after
  // banana (1), so 2.
  EXPECT_FALSE(l.Find("cherry", at));
  EXPECT_EQ(at, 2);
}

TEST(StringList, BadIndexRaisesListError) {
  TStringList l;
  l.Add("a");
  try {
    l.Get(3);
    FAIL() << "no exception";
  } catch (const host::EListError &e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
  EXPECT_THROW(l.Delete(-1), host::EListError);
  // With one line, 0 and 1 are valid insert positions and 2 is the first bad one.
  EXPECT_THROW(l.Insert(2, "x"), host::EListError);
}

TEST(StringList, StreamRoundTrip) {
  TStringList l;
  l.Add("one");
  l.Add("two");
  host::TMemoryStream ms;
  l.SaveToStream(ms);
  // The same stream is written and then read, so it has to be rewound in between.
  ms.Position = 0;
  TStringList back;
  back.LoadFromStream(ms);
  EXPECT_TRUE(back.Equals(&l));
}

TEST(List, PointerListChecksIndexes) {
  host::TList list;
  int a = 1, b = 2, c = 3;
  list.Add(&a);
  list.Add(&b);
  list.Insert(0, &c);
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list[0], &c);
  EXPECT_EQ(list.IndexOf(&b), 2);
  // [c, a, b] becomes [b, a, c] here, and Move(0, 2) then takes b to the end.
  list.Exchange(0, 2);
  EXPECT_EQ(list.Items[0].get(), &b);
  list.Move(0, 2);
  EXPECT_EQ(list.Last(), &b);
  EXPECT_EQ(list.Remove(&a), 0);  // [a, c, b] after the moves
  EXPECT_EQ(list.Remove(&a), -1);
  try {
    list.Get(5);
    FAIL();
  } catch (const host::EListError &e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  // Two pointers are left, [c, b], so 4 lies past the end.
  EXPECT_THROW(list.Insert(4, &a), host::EListError);
  EXPECT_NO_THROW(list.Insert(2, &a));  // Count is a valid insert position
  // Raising Count from 3 to 5 fills the new slots with null, and Pack then removes just those two.
  list.Count = 5;
  EXPECT_EQ(list[4], nullptr);
  list.Pack();
  EXPECT_EQ(list.Count, 3);
}

}  // namespace

namespace {

TEST(StringsRange, IteratesTheLinesInOrder) {
  host::TStringList list;
  list.Text = "b\na\nb\n";
  std::vector<std::string> seen;
  for (const std::string &line : list) seen.push_back(line);
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(std::ranges::count(list, std::string("b")), 2);
  host::TStringList empty;
  EXPECT_EQ(empty.begin(), empty.end());
  static_assert(std::forward_iterator<host::TStrings::const_iterator>);
}

}  // namespace
