// CHAR values are stored without trailing blanks but behave as a server's
// blank-padded values wherever the padding shows: concatenation, MATCHES,
// LIKE, substrings; comparisons and LENGTH ignore it; VARCHAR keeps its own
// blanks.
#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

// Three rows cover the cases that padding depends on: a value shorter than its column, one that
// fills it, and an empty one, with a NULL in w. SetUp() stores them, values() evaluates an
// expression for all three in id order, and the pattern and comparison tests instead list the ids
// that a condition selects. The VARCHAR column v runs alongside as the contrast, since it must be
// neither padded nor stripped.
class CharPadding : public SqlFixture {
 protected:
  // The base SetUp has to come first, since run() needs the database it prepares.
  void SetUp() override {
    SqlFixture::SetUp();
    run("create table p (id int, c char(5), n nchar(4), v varchar(10), w char(5))");
    run("insert into p values (1, 'abc', 'xy', 'abc  ', 'ab*  ')");
    run("insert into p values (2, 'abcde', 'wxyz', 'abc', NULL)");
    run("insert into p values (3, '', '', '', '')");
  }

  // The values of one expression for rows 1, 2 and 3.
  Rows values(const std::string &expr) { return run("select " + expr + " from p order by id"); }
};

TEST_F(CharPadding, ConcatenationSeesThePaddedValue) {
  struct Case {
    const char *expr;
    // One entry per row. 'abc' in a char(5) counts as "abc  ", so adding x gives "abc  x", and the
    // empty value becomes five blanks. The padding survives upper(), nvl() and substrings: nvl(w,
    // 'z') for the NULL row gives "z    ". LENGTH still answers 3 for row 1.
    Rows want;
  } cases[] = {
      {"c || 'x'", {{"abc  x"}, {"abcdex"}, {"     x"}}},
      {"'<' || c || '>'", {{"<abc  >"}, {"<abcde>"}, {"<     >"}}},
      {"n || c", {{"xy  abc  "}, {"wxyzabcde"}, {"         "}}},
      {"v || 'x'", {{"abc  x"}, {"abcx"}, {"x"}}},
      {"c[1,4] || '|'", {{"abc |"}, {"abcd|"}, {"    |"}}},
      {"c[4,5] || '|'", {{"  |"}, {"de|"}, {"  |"}}},
      {"c[5] || '|'", {{" |"}, {"e|"}, {" |"}}},
      {"upper(c) || '|'", {{"ABC  |"}, {"ABCDE|"}, {"     |"}}},
      {"nvl(w, 'z') || '|'", {{"ab*  |"}, {"z    |"}, {"     |"}}},
      {"substr(c, 3, 3) || '|'", {{"c  |"}, {"cde|"}, {"   |"}}},
      {"substring(c from 4) || '|'", {{"  |"}, {"de|"}, {"  |"}}},
      {"length(c || '')", {{"3"}, {"5"}, {"0"}}},
      {"length(c), length(v)", {{"3", "3"}, {"5", "3"}, {"0", "0"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(values(c.expr), c.want);
  }
}

TEST_F(CharPadding, PatternsMatchThePaddedValue) {
  struct Case {
    const char *where;
    // A pattern without the blanks still matches a CHAR, so c matches 'abc' finds row 1, but v,
    // holding "abc  ", does not match it. With w as the pattern, "ab*  " demands two final blanks,
    // so 'ab*' fails.
    Rows want;  // ids
  } cases[] = {
      {"c matches 'abc *'", {{"1"}}},
      {"c matches 'abc  '", {{"1"}}},
      {"c matches 'abc'", {{"1"}}},
      {"c matches 'abc?'", {}},
      {"c matches 'abc?"
       "?'",
       {{"1"}, {"2"}}},
      {"c matches '*[ ]'", {{"1"}, {"3"}}},
      {"c matches '     '", {{"3"}}},
      {"c like 'abc %'", {{"1"}}},
      {"c like 'abc__'", {{"1"}, {"2"}}},
      {"c like 'abc'", {{"1"}}},
      {"c not like 'abc %'", {{"2"}, {"3"}}},
      {"n matches 'xy  '", {{"1"}}},
      {"c matches 'a*' escape '!'", {{"1"}, {"2"}}},
      // VARCHAR keeps the blanks it was given and gets no others.
      {"v matches 'abc  '", {{"1"}}},
      {"v matches 'abc *'", {{"1"}}},
      {"v like 'abc %'", {{"1"}}},
      {"v matches 'abc'", {{"2"}}},
      // A CHAR column as the pattern is padded too.
      {"'ab*  ' matches w", {{"1"}}},
      {"'ab*' matches w", {}},
      {"c[4,5] matches '  '", {{"1"}, {"3"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(run(std::string("select id from p where ") + c.where + " order by id"), c.want);
  }
}

TEST_F(CharPadding, ComparisonsIgnoreTrailingBlanks) {
  // Only trailing blanks are ignored. c || 'x' is "abc  x", where the blanks lie inside the value,
  // so it differs from 'abcx'. c = v skips row 2, which compares 'abcde' with 'abc'.
  struct Case {
    const char *where;
    Rows want;
  } cases[] = {
      {"c = 'abc'", {{"1"}}},           {"c = 'abc    '", {{"1"}}},
      {"c || '' = 'abc'", {{"1"}}},     {"c[1,4] = 'abc'", {{"1"}}},
      {"c[4,5] = ''", {{"1"}, {"3"}}},  {"upper(c) = 'ABC  '", {{"1"}}},
      {"v = 'abc'", {{"1"}, {"2"}}},    {"c = v", {{"1"}, {"3"}}},
      {"c || 'x' = 'abc  x'", {{"1"}}}, {"c || 'x' = 'abcx'", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(run(std::string("select id from p where ") + c.where + " order by id"), c.want);
  }
  // A bound value has to follow the same rule as a literal, although its blanks are unknown when
  // the text is translated.
  EXPECT_EQ(run("select id from p where upper(c) = ? order by id", {"ABC  "}), (Rows{{"1"}}));
}

TEST_F(CharPadding, StoredValuesStayUnpaddedAndNullStaysNull) {
  // The same kind of padded expression goes into both types: the VARCHAR keeps the one blank of
  // "abc ", while the CHAR drops its two and stores "abc".
  run("update p set v = c[1,4] || '', w = c || '' where id = 1");
  EXPECT_EQ(run("select v, w from p where id = 1"), (Rows{{"abc ", "abc"}}));
  run("insert into p (id) values (4)");
  // Padding must not turn a missing value into five blanks, which would make the pattern '*'
  // match.
  EXPECT_EQ(run("select c || 'x', c matches '*', c[1,2] from p where id = 4"),
            (Rows{{"NULL", "NULL", "NULL"}}));
}

}  // namespace
}  // namespace esql::sql::test
