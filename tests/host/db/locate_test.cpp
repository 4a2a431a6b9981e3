// Locate and Lookup through the framework's own search.
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "host/rtl/exception.h"

namespace dbtest {
namespace {

// Five rows chosen so that matches compete: ids 1 and 4 differ in name only by case, 'apricot'
// shares a prefix with them, quantities repeat, and id 5 has a null name.
class LocateTest : public DataSetTest {
 protected:
  void SetUp() override {
    ds->AddRow({1, "Apple", 1.0, 5});
    ds->AddRow({2, "apricot", 2.0, 5});
    ds->AddRow({3, "Banana", 3.0, 7});
    ds->AddRow({4, "apple", 4.0, 7});
    ds->AddRow({5, host::Null(), 5.0, 9});
    source.DataSet = ds.get();
    // The link is attached before Open, so it follows the dataset from the first record on.
    grid.DataSource = &source;
    ds->Open();
  }
  host::TDataSource source{nullptr};
  RecordingLink grid{3};
};

// One search. The keys come from a function, so the variants are built when the test runs and not
// with the static table.
struct LocateCase {
  const char *label;
  const char *fields;
  host::Variant (*keys)();
  host::TLocateOptions options;
  int found_id;  // 0: not found
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const LocateCase &c, std::ostream *os) { *os << c.label; }

class LocateCases : public LocateTest, public ::testing::WithParamInterface<LocateCase> {};

// Starting on id 2 checks two rules at once: a hit on id 1 shows that the search begins at the
// first record and not at the current one, and a miss must leave the cursor on id 2.
TEST_P(LocateCases, FindsTheFirstMatchingRecord) {
  const LocateCase &c = GetParam();
  ds->MoveBy(1);  // start on id 2
  const bool found = ds->Locate(c.fields, c.keys(), c.options);
  EXPECT_EQ(found, c.found_id != 0);
  EXPECT_EQ(ds->Found, c.found_id != 0);
  EXPECT_EQ(CurrentId(), c.found_id != 0 ? c.found_id : 2);
  const std::vector<int> visible = grid.VisibleIds();
  // The link's window must have moved along: its active row shows the same record as the dataset.
  EXPECT_EQ(visible[static_cast<std::size_t>(grid.GetActiveRecord())], CurrentId());
}

// With partial and case-insensitive matching "AP" fits ids 1, 2 and 4, and the first wins. For two
// fields the array holds one value per name, in order: {7, "apple"} passes over id 3, whose name
// differs, and finds id 4, while {9, "apple"} fails because id 5 has the quantity but no name. A
// null key matches a null value.
const LocateCase kLocateCases[] = {
    {"exact_text", "name", [] { return host::Variant("apple"); }, {}, 4},
    {"case_sensitive_by_default", "name", [] { return host::Variant("APPLE"); }, {}, 0},
    {"case_insensitive", "name", [] { return host::Variant("APPLE"); }, host::loCaseInsensitive, 1},
    {"partial", "name", [] { return host::Variant("apr"); }, host::loPartialKey, 2},
    {"partial_and_case", "name", [] { return host::Variant("AP"); },
     host::loPartialKey | host::loCaseInsensitive, 1},
    {"whole_value_without_partial", "name", [] { return host::Variant("apr"); }, {}, 0},
    {"number", "id", [] { return host::Variant(3); }, {}, 3},
    {"float", "price", [] { return host::Variant(4.0); }, {}, 4},
    {"two_fields",
     "qty;name",
     [] {
       return host::VarArrayOf({7, "apple"});
     },
     {},
     4},
    {"two_fields_one_differs",
     "qty;name",
     [] {
       return host::VarArrayOf({9, "apple"});
     },
     {},
     0},
    {"null_key", "name", [] { return host::Null(); }, {}, 5},
    {"missing", "id", [] { return host::Variant(42); }, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocateCases, ::testing::ValuesIn(kLocateCases),
                         [](const auto &p) { return std::string(p.param.label); });

// One result field gives a plain value, several give an array in the order of the names, and a
// miss gives Null.
TEST_F(LocateTest, LookupReturnsValuesWithoutMoving) {
  ds->MoveBy(4);
  EXPECT_EQ(ds->Lookup("id", 3, "name").AsString(), "Banana");
  const host::Variant both = ds->Lookup("name", "apple", "id;price");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0].AsInteger(), 4);
  EXPECT_EQ(both[1].AsDouble(), 4.0);
  EXPECT_TRUE(ds->Lookup("id", 99, "name").IsNull());
  EXPECT_EQ(CurrentId(), 5);
  // CurrentId alone could hide a displaced cursor. Stepping back to id 4 shows that the dataset's
  // own position was restored after the searches.
  ds->Prior();
  EXPECT_EQ(CurrentId(), 4);
}

TEST_F(LocateTest, UnknownFieldNamesRaiseAndLeaveTheDatasetAlone) {
  ds->Next();
  try {
    ds->Locate("nope", 1, {});
    FAIL() << "located by an unknown field";
  } catch (const host::EDatabaseError &e) {
    EXPECT_EQ(e.Message, "Table1: Field 'nope' not found");
  }
  // The record with id 1 exists, but an unknown name among the result fields must raise as well.
  EXPECT_THROW(ds->Lookup("id", 1, "id;nope"), host::EDatabaseError);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
  EXPECT_EQ(CurrentId(), 2);
  ds->Next();
  EXPECT_EQ(CurrentId(), 3);
}

// The edited name exists only in the edit buffer until it is posted. The search can find "Cherry"
// on id 1 only because Locate posts before it looks.
TEST_F(LocateTest, LocatePostsAPendingEditFirst) {
  ds->Edit();
  ds->FieldByName("name")->AsString = std::string("Cherry");
  EXPECT_TRUE(ds->Locate("name", "Cherry", {}));
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_EQ(ds->GetState(), host::dsBrowse);
}

// The search reads several records on its way to id 4, and neither the scroll handlers nor the
// link may hear of those steps.
TEST_F(LocateTest, ScrollEventsFireOnceForALocate) {
  int before = 0;
  int after = 0;
  ds->BeforeScroll = [&](host::TDataSet *) { ++before; };
  ds->AfterScroll = [&](host::TDataSet *) { ++after; };
  // Drops the events recorded while the dataset was opened.
  grid.Clear();
  ds->Locate("id", 4, {});
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(grid.events, (std::vector<std::string>{"check browse", "changed"}));
}

}  // namespace
}  // namespace dbtest
