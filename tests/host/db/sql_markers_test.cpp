// Marker scanning of SQL text: which colons are parameter markers.
#include "host/db/internal/sql_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the SQL to scan, the text expected after rewriting, and the expected names in order of
// occurrence with repeats kept.
struct MarkerCase {
  const char *label;
  const char *sql;
  const char *text;
  std::vector<std::string> names;
};

// Named in the test's title by its label; gtest would print the raw bytes.
void PrintTo(const MarkerCase &c, std::ostream *os) { *os << c.label; }

class SqlMarkers : public ::testing::TestWithParam<MarkerCase> {};

// Both results are needed: the text shows where markers were replaced, but each becomes the same
// question mark, so only the names show what was read there.
TEST_P(SqlMarkers, RewritesOnlyRealMarkers) {
  const MarkerCase &c = GetParam();
  const host::internal::ScannedSql out = host::internal::ScanSqlMarkers(c.sql);
  EXPECT_EQ(out.text, c.text);
  EXPECT_EQ(out.names, c.names);
}

// Quoted text and the three comment forms are copied unchanged, and an unterminated one runs to
// the end of the input. What stands before the colon matters: ":2" after a space is a marker,
// while "12:30" and "stores:customer" are not. A double colon is a cast, so ":a::integer" gives
// one name. A question mark already in the text is kept without a name, so that case has two
// question marks but only "b" in the list.
const MarkerCase kCases[] = {
    {"two_markers",
     "select * from t where a = :a and b = :b",
     "select * from t where a = ? and b = ?",
     {"a", "b"}},
    {"repeated_name",
     "update t set x = :v where y = :v",
     "update t set x = ? where y = ?",
     {"v", "v"}},
    {"no_space", "values(:id,:name)", "values(?,?)", {"id", "name"}},
    {"single_quoted", "select ':a' from t where b = :b", "select ':a' from t where b = ?", {"b"}},
    {"doubled_quote",
     "select 'it''s :x' from t where c = :c",
     "select 'it''s :x' from t where c = ?",
     {"c"}},
    {"double_quoted", "select \"x:y\" from t where z=:z", "select \"x:y\" from t where z=?", {"z"}},
    {"line_comment",
     "select a -- where a = :a\nfrom t where b = :b",
     "select a -- where a = :a\nfrom t where b = ?",
     {"b"}},
    {"block_comment",
     "select /* :a */ a from t where b = :b",
     "select /* :a */ a from t where b = ?",
     {"b"}},
    {"brace_comment", "select { :a } a from t", "select { :a } a from t", {}},
    {"cast",
     "select a::integer from t where b = :b",
     "select a::integer from t where b = ?",
     {"b"}},
    {"marker_then_cast", "select :a::integer", "select ?::integer", {"a"}},
    {"comment_ends_at_newline", "-- :x\nselect :y", "-- :x\nselect ?", {"y"}},
    {"database_qualifier", "select * from stores:customer", "select * from stores:customer", {}},
    {"time_literal",
     "select datetime(12:30) hour to minute from t",
     "select datetime(12:30) hour to minute from t",
     {}},
    {"quoted_name", "where d = :\"order date\"", "where d = ?", {"order date"}},
    {"lone_colon", "select a : b", "select a : b", {}},
    {"colon_at_end", "select :", "select :", {}},
    {"unterminated_literal", "select 'abc :x", "select 'abc :x", {}},
    {"unterminated_comment", "select /* :x", "select /* :x", {}},
    {"underscore_digits", "where a = :p_1 and b = :2", "where a = ? and b = ?", {"p_1", "2"}},
    {"question_mark_kept", "where a = ? and b = :b", "where a = ? and b = ?", {"b"}},
    {"empty", "", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SqlMarkers, ::testing::ValuesIn(kCases),
                         [](const auto &p) { return std::string(p.param.label); });

}  // namespace
