// DECIMAL values of more than 15 digits are stored as canonical TEXT next to
// REAL ones: comparisons, ordering, MIN/MAX, SUM and AVG stay exact and
// treat both forms as the same numbers.
#include <algorithm>

#include "client/ifxApi.h"
#include "esql/value/value.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

// The table holds small values, which are stored as REAL, beside 20-digit ones stored as TEXT, and
// most tests compare, sort or sum the two together. SQLite alone would rank any TEXT above any
// REAL, so a negative wide value in the wrong place reveals a comparison made without the decimal
// key. Where the text of a result may vary, the tests parse it with dec_from_text() and compare
// with dec_compare(). The last test looks at the translated SQL, to see that the key stays out
// where it isn't needed.
class WideDecimals : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    run("create table d (id int, w decimal(20,2), n decimal(8,2))");
    // Rows 2 and 5 differ by 0.01 at a size where neighbouring doubles are 16 apart, so rounding
    // to a double would make them equal. Row 3 is the exact negative of row 2, and row 7 is NULL.
    const char *rows[] = {
        "1, 5.25, 5.25", "2, 123456789012345678.99, 1", "3, -123456789012345678.99, -1",
        "4, -7.5, -7.5", "5, 123456789012345678.98, 2", "6, 0, 0",
        "7, NULL, NULL",
    };
    for (const char *r : rows) run(std::string("insert into d values (") + r + ")");
  }
};

TEST_F(WideDecimals, BothStorageFormsAreInUse) {
  // The premise of the other cases: REAL and TEXT side by side in one column.
  esql::StmtHandle handle =
      esql::prepare_stmt(db_, "SELECT typeof(w) FROM d WHERE id IN (1, 2) ORDER BY id");
  sqlite3_stmt *st = handle.get();
  ASSERT_NE(st, nullptr) << sqlite3_errmsg(db_);
  std::vector<std::string> types;
  // Text from SQLite lasts only until the next step, so each value is copied into the vector
  // straight away.
  while (sqlite3_step(st) == SQLITE_ROW)
    types.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
  EXPECT_EQ(types, (std::vector<std::string>{"real", "text"}));
}

TEST_F(WideDecimals, ComparisonsAndOrdering) {
  // NULL sorts first ascending and last descending, and row 7 appears in no comparison, not even
  // <>. Ordering is tried by column, by position and by alias, since each has to lead to the same
  // key. w > n compares TEXT with REAL inside one row: id 3 must count as smaller although it is
  // TEXT.
  struct Case {
    const char *text;
    Rows want;
  } cases[] = {
      {"select id from d order by w", {{"7"}, {"3"}, {"4"}, {"6"}, {"1"}, {"5"}, {"2"}}},
      {"select id from d order by w desc", {{"2"}, {"5"}, {"1"}, {"6"}, {"4"}, {"3"}, {"7"}}},
      {"select id, w from d where w > 1 order by 2",
       {{"1", "5.25"}, {"5", "123456789012345678.98"}, {"2", "123456789012345678.99"}}},
      {"select id, w x from d where w < 100 order by x desc",
       {{"1", "5.25"}, {"6", "0"}, {"4", "-7.5"}, {"3", "-123456789012345678.99"}}},
      {"select id from d where w < 0 order by id", {{"3"}, {"4"}}},
      {"select id from d where w >= 123456789012345678.98 order by id", {{"2"}, {"5"}}},
      {"select id from d where w > 123456789012345678.98", {{"2"}}},
      {"select id from d where w = 123456789012345678.98", {{"5"}}},
      {"select id from d where w <> 123456789012345678.98 order by id",
       {{"1"}, {"2"}, {"3"}, {"4"}, {"6"}}},
      {"select id from d where w = 5.25", {{"1"}}},
      {"select id from d where w between -10 and 10 order by id", {{"1"}, {"4"}, {"6"}}},
      {"select id from d where w not between -10 and 10 order by id", {{"2"}, {"3"}, {"5"}}},
      {"select id from d where w > n order by id", {{"2"}, {"5"}}},
      {"select id from d where n > w order by id", {{"3"}}},
      {"select id from d where w = n order by id", {{"1"}, {"4"}, {"6"}}},
      {"select id from d where w = (select max(w) from d)", {{"2"}}},
      {"select id from d where w in (123456789012345678.99, -7.5) order by id", {{"2"}, {"4"}}},
      {"select min(w), max(w) from d", {{"-123456789012345678.99", "123456789012345678.99"}}},
      {"select min(w), max(w) from d where id in (1, 4, 6)", {{"-7.5", "5.25"}}},
      {"select max(w) from d where id = 7", {{"NULL"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text), c.want);
  }
  // The bound text carries all 20 digits, so it must find row 2 and not its near neighbour, row 5.
  EXPECT_EQ(run("select id from d where w = ?", {"123456789012345678.99"}), (Rows{{"2"}}));
  EXPECT_EQ(run("select id from d where w > ? order by id", {"123456789012345678.98"}),
            (Rows{{"2"}}));
}

TEST_F(WideDecimals, SumAndAverageAreExact) {
  // In the full sum rows 2 and 3 cancel and 5.25 - 7.5 leaves -2.25, so 123456789012345678.98
  // becomes 123456789012345676.73. Halving the sum of rows 2 and 5 adds a third decimal place,
  // beyond the scale of the column.
  struct Case {
    const char *text;
    Rows want;
  } cases[] = {
      {"select sum(w) from d where id in (2, 5)", {{"246913578024691357.97"}}},
      {"select sum(w) from d", {{"123456789012345676.73"}}},
      {"select sum(w) from d where id in (1, 4)", {{"-2.25"}}},
      {"select avg(w) from d where id in (2, 5)", {{"123456789012345678.985"}}},
      {"select sum(w), avg(w) from d where id = 7", {{"NULL", "NULL"}}},
      {"select sum(distinct n) from d", {{"-0.25"}}},
      {"select id from d group by id having sum(w) > 123456789012345678.98", {{"2"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text), c.want);
  }
  // The average of integers is a DECIMAL of some 30 digits, not a double.
  const Rows third = run("select avg(id) from d where id in (1, 2, 4)");
  ASSERT_EQ(third.size(), 1u);
  dec_t avg{};
  ASSERT_EQ(dec_from_text(third[0][0], avg), 0) << third[0][0];
  // 7 / 3 never ends, so the digit count shows the precision of the division; a double would give
  // about 17.
  EXPECT_GE(dec_significant_digits(avg), 30) << third[0][0];
  EXPECT_EQ(third[0][0].substr(0, 22), "2.33333333333333333333");
  // A quotient that ends is not filled up with zeros.
  EXPECT_EQ(run("select avg(id) from d where id in (1, 2)"), (Rows{{"1.5"}}));
}

// Adding 0.1 ten times in doubles gives 0.9999999999999999, so a sum built that way would miss
// 1.5.
TEST_F(WideDecimals, SumOfManySmallValuesHasNoRoundingNoise) {
  run("create table m (v money(12,2))");
  for (int i = 0; i < 10; ++i) run("insert into m values (0.1)");
  run("insert into m values (0.2)");
  run("insert into m values (0.3)");
  const Rows r = run("select sum(v) from m");
  ASSERT_EQ(r.size(), 1u);
  dec_t got{}, want{};
  ASSERT_EQ(dec_from_text(r[0][0], got), 0);
  ASSERT_EQ(dec_from_text("1.5", want), 0);
  // Compares numbers and not text, so 1.5 and 1.50 would both pass.
  EXPECT_EQ(dec_compare(got, want), 0) << r[0][0];
}

// Ordering by the key agrees with decimal arithmetic for values of every
// sign, size and digit count, whichever form they are stored in.
TEST_F(WideDecimals, KeyOrderIsNumericOrder) {
  run("create table k (v decimal(32,10))");
  // The list puts neighbours side by side: equal magnitudes with both signs, 0.12 against its
  // longer form 0.123, values on either side of 15 digits, and two 23-digit numbers that differ
  // only in the last place. 100 and 1e2 are the same number written twice.
  const std::vector<std::string> values = {"0",
                                           "-0.0000000001",
                                           "0.0000000001",
                                           "1",
                                           "-1",
                                           "10",
                                           "-10",
                                           "9.99",
                                           "-9.99",
                                           "0.12",
                                           "0.123",
                                           "-0.12",
                                           "-0.123",
                                           "1234567890123456789012.5",
                                           "-1234567890123456789012.5",
                                           "1234567890123456789012.4",
                                           "999999999999999",
                                           "1000000000000000",
                                           "-1000000000000000",
                                           "99999999999999.99999",
                                           "100",
                                           "1e2",
                                           "0.5",
                                           "0.05",
                                           "-0.05"};
  // The values are quoted, so the digits arrive as text and exponent forms such as 1e2 are
  // converted on insert.
  for (const auto &v : values) run("insert into k values ('" + v + "')");
  std::vector<dec_t> want;
  for (const auto &v : values) {
    dec_t d{};
    ASSERT_EQ(dec_from_text(v, d), 0);
    want.push_back(d);
  }
  // The expected order comes from decimal arithmetic alone, without SQL. 100 and 1e2 tie here, and
  // since the rows are compared by value below, the order in which the database returns them
  // doesn't matter.
  std::stable_sort(want.begin(), want.end(),
                   [](const dec_t &a, const dec_t &b) { return dec_compare(a, b) < 0; });
  const Rows got = run("select v from k order by v");
  // Guards the loop, which uses one index for both lists.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    dec_t g{};
    ASSERT_EQ(dec_from_text(got[i][0], g), 0) << got[i][0];
    EXPECT_EQ(dec_compare(g, want[i]), 0)
        << i << ": " << got[i][0] << " where " << dec_to_text(want[i]) << " belongs";
  }
  // Every pair compares as decimals do.
  for (std::size_t i = 0; i < values.size(); i += 3)
    for (std::size_t j = 0; j < values.size(); j += 2) {
      // The steps of 3 and 2 take 9 left and 13 right values, 117 pairs, each costing one query.
      dec_t a{}, b{};
      dec_from_text(values[i], a);
      dec_from_text(values[j], b);
      const std::string want_lt = dec_compare(a, b) < 0 ? "1" : "0";
      // Selecting by value can find more than one row: 1e2 also finds the row stored as 100.
      // Against one larger value the count is then 2.
      const Rows r = run("select count(*) from k x, k y where x.v = '" + values[i] +
                         "' and y.v = '" + values[j] + "' and x.v < y.v");
      // For that reason the count is reduced to zero or not zero before it is compared with the
      // expected answer.
      EXPECT_EQ(r[0][0] != "0" ? "1" : "0", want_lt) << values[i] << " < " << values[j];
    }
}

TEST_F(WideDecimals, NarrowDecimalsKeepPlainComparisons) {
  // A DECIMAL of at most 15 digits holds REAL values only; its comparisons
  // and ordering stay plain SQLite ones that an index can serve.
  const Translation t = tr("select id from d where n > 1 order by n");
  ASSERT_EQ(t.sqlite.size(), 1u);
  // A call to ifx_deckey around the column would keep SQLite from using an ordinary index on n for
  // the condition or the order.
  EXPECT_EQ(t.sqlite[0].find("ifx_deckey"), std::string::npos) << t.sqlite[0];
  const Translation e = tr("select id from d where w = ?");
  // w is a wide column, but its TEXT is canonical, so equal numbers are stored alike and equality
  // can do without the key. Ordering comparisons can't, because text order isn't numeric order.
  EXPECT_EQ(e.sqlite[0].find("ifx_deckey"), std::string::npos)
      << "equality with a parameter keeps the index";
}

}  // namespace
}  // namespace esql::sql::test
