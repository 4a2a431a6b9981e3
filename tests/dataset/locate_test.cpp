// Locate and Lookup walk the dataset from its first record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/rtl/exception.h"
#include "tests/dataset/fixture.h"

namespace zerk2::dataset_test {
namespace {

// Searches a five-row table of people and checks both the result and the row the dataset ends on,
// which id() reads. SetUp runs the base fixture first, because the table needs its open database,
// and leaves q open on the first row in id order. The names include ABC beside abc and two bobs,
// so letter case and first match matter.
class LocateTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    make_people({"ABC", "abc", "bob", "bob", "ann"});
    // Tells the two bobs apart: row 4 gets city x, row 3 keeps "city of bob".
    run("update people set city = 'x' where id = 4");
    q = query<UpdatableQuery>("select id, name, city from people order by id");
    q->Open();
  }
  int id() { return q->FieldByName("id")->GetAsInteger(); }
  std::unique_ptr<UpdatableQuery> q;
};

TEST_F(LocateTest, FindsTheFirstMatchWithAndWithoutOptions) {
  struct Case {
    const char *key;
    host::TLocateOptions options;
    int id;  // 0: not found
  };
  // The cases share one dataset. ABC is found in row 1 although the search before it stopped on
  // row 2, so each search must restart at the top.
  const Case cases[] = {
      {"abc", {}, 2},
      {"ABC", {}, 1},
      {"Bob", {}, 0},
      {"Bob", {host::loCaseInsensitive}, 3},
      {"an", {}, 0},
      {"an", {host::loPartialKey}, 5},
      {"AN", {host::loPartialKey, host::loCaseInsensitive}, 5},
      {"zzz", {host::loPartialKey, host::loCaseInsensitive}, 0},
  };
  for (const Case &c : cases) {
    const bool found = q->Locate("name", host::Variant(std::string(c.key)), c.options);
    EXPECT_EQ(found, c.id != 0) << c.key;
    if (c.id != 0) {
      EXPECT_EQ(id(), c.id) << c.key;
    } else {
      // A search that finds nothing leaves the dataset at its end.
      EXPECT_TRUE(q->Eof) << c.key;
    }
  }
}

TEST_F(LocateTest, SeveralKeyFieldsMustAllMatch) {
  host::Variant keys = host::VarArrayCreate(0, 1);
  keys[0] = std::string("bob");
  keys[1] = std::string("x");
  EXPECT_TRUE(q->Locate("name;city", keys, {}));
  EXPECT_EQ(id(), 4);
  // Row 3 and row 4 match the name, but neither has this city.
  keys[1] = std::string("nowhere");
  EXPECT_FALSE(q->Locate("name;city", keys, {}));
  EXPECT_THROW(q->Locate("nope", host::Variant(1), {}), host::EDatabaseError);
}

TEST_F(LocateTest, ALocateOfTheLastRowFetchesEveryRow) {
  EXPECT_EQ(q->CachedRows(), 1);
  EXPECT_TRUE(q->Locate("id", host::Variant(5), {}));
  EXPECT_EQ(q->CachedRows(), 5);
}

TEST_F(LocateTest, LookupReturnsTheResultFieldsAndStaysOnTheRow) {
  EXPECT_EQ(q->Lookup("name", host::Variant(std::string("bob")), "id").AsInteger(), 3);
  EXPECT_EQ(id(), 3);
  const host::Variant both = q->Lookup("id", host::Variant(5), "name;city");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0].AsString(), "ann");
  EXPECT_EQ(both[1].AsString(), "city of ann");
  // A search without a match gives a cleared variant, not an exception.
  EXPECT_TRUE(host::VarIsClear(q->Lookup("id", host::Variant(99), "name")));
}

}  // namespace
}  // namespace zerk2::dataset_test
