// The ORDER BY of a UNION: by position, by the alias or column name of the
// first select, in either direction, over wide decimals too.
#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

// The keys go in as 3, 1, 2, 4, while sorting by name gives 1, 4, 2, 3, so unsorted output or a
// sort on the wrong column fails the comparison.
class UnionOrder : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    run("create table a (k int, name char(8), amount decimal(20,2))");
    run("create table b (code int, label varchar(10), due decimal(20,2))");
    run("insert into a values (3, 'cat', 12.5)");
    // Its 19 significant digits are more than a double can hold, so the value must not pass
    // through floating point on its way back.
    run("insert into a values (1, 'ant', 123456789012345678.5)");
    run("insert into b values (2, 'bee', -123456789012345678.5)");
    run("insert into b values (4, 'ape', 7)");
  }
};

TEST_F(UnionOrder, TermsNameTheResultColumns) {
  // The trailing blank lets a case append its order by clause. ua renames k and name to num and
  // who, the labels its cases sort by.
  const std::string u = "select k, name, amount from a union select code, label, due from b ";
  const std::string ua = "select k num, name who from a union all select code, label from b ";
  struct Case {
    std::string text;
    // In the third column text order would put 12.5 before 7, so ape before cat shows a numeric
    // sort. The last case has its order by inside the subquery; the outer rows are expected in a's
    // insertion order, cat then ant.
    Rows want;
  } cases[] = {
      {u + "order by 1",
       {{"1", "ant", "123456789012345678.5"},
        {"2", "bee", "-123456789012345678.5"},
        {"3", "cat", "12.5"},
        {"4", "ape", "7"}}},
      {u + "order by 2 desc",
       {{"3", "cat", "12.5"},
        {"2", "bee", "-123456789012345678.5"},
        {"4", "ape", "7"},
        {"1", "ant", "123456789012345678.5"}}},
      {u + "order by 2",
       {{"1", "ant", "123456789012345678.5"},
        {"4", "ape", "7"},
        {"2", "bee", "-123456789012345678.5"},
        {"3", "cat", "12.5"}}},
      {u + "order by 1 desc",
       {{"4", "ape", "7"},
        {"3", "cat", "12.5"},
        {"2", "bee", "-123456789012345678.5"},
        {"1", "ant", "123456789012345678.5"}}},
      {ua + "order by who", {{"1", "ant"}, {"4", "ape"}, {"2", "bee"}, {"3", "cat"}}},
      {ua + "order by num desc", {{"4", "ape"}, {"3", "cat"}, {"2", "bee"}, {"1", "ant"}}},
      // A wide decimal orders by value whatever its stored form.
      {u + "order by 3",
       {{"2", "bee", "-123456789012345678.5"},
        {"4", "ape", "7"},
        {"3", "cat", "12.5"},
        {"1", "ant", "123456789012345678.5"}}},
      {u + "order by 3 desc, 1",
       {{"1", "ant", "123456789012345678.5"},
        {"3", "cat", "12.5"},
        {"4", "ape", "7"},
        {"2", "bee", "-123456789012345678.5"}}},
      {"select k from a where k > 2 union select code from b union select 0 from a where k = 1 "
       "order by 1 desc",
       {{"4"}, {"3"}, {"2"}, {"0"}}},
      {"select name from a where k in (select k from a union select code from b order by 1)",
       {{"cat"}, {"ant"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Both exception types are caught within the loop, so a failing case is reported under its
    // text and the remaining ones still run.
    try {
      EXPECT_EQ(run(c.text), c.want);
    } catch (const Error &e) {
      ADD_FAILURE() << e.what();
    } catch (const SqliteFailure &f) {
      ADD_FAILURE() << f.message;
    }
  }
}

// Names that match no label give -309 with the name, and a.name is reported without its qualifier.
// A position past the last column, or an order by placed before union, gives -201 with no name.
TEST_F(UnionOrder, TermsOutsideTheResultAreRefused) {
  struct Case {
    const char *text;
    int code;
    const char *errm;
  } cases[] = {
      {"select k from a union select code from b order by code", -309, "code"},
      // A column's name is no result column's label: positions or AS labels.
      {"select k from a union select code from b order by k", -309, "k"},
      {"select k, name from a union select code, label from b order by a.name", -309, "name"},
      {"select k from a union select code from b order by nosuch", -309, "nosuch"},
      {"select k from a union select code from b order by 2", -201, ""},
      {"select k from a union select code from b order by k + 1", -309, "k"},
      {"select k from a order by k union select code from b", -201, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const Error e = error_of(c.text);
    EXPECT_EQ(e.sqlcode, c.code);
    EXPECT_EQ(e.sqlerrm, c.errm);
  }
}

TEST_F(UnionOrder, DescribesTheFirstSelect) {
  const Translation t =
      tr("select k num, name from a union select code, label from b order by num");
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.columns[0].name, "num");
  // b.label is a varchar, yet the column is described as char, the type in the first select.
  EXPECT_EQ(t.columns[1].sqltype, SQLCHAR);
  const Translation w = tr("select amount from a union select due from b order by 1");
  ASSERT_EQ(w.columns.size(), 1u);
  EXPECT_EQ(w.columns[0].sqltype, SQLDECIMAL);
  // Precision sits in the high byte and scale in the low one: decimal(20,2) gives 20 * 256 + 2 =
  // 5122.
  EXPECT_EQ(w.columns[0].sqllen, 20 * 256 + 2);
}

}  // namespace
}  // namespace esql::sql::test
