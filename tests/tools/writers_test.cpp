// The result writers, each fed the same small result, read back from a
// pipe the way a user's terminal or script would see it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/zsql/output.h"
#include "tools/zsql/result_writer.h"

namespace zsql {
namespace {

// Runs Feed against a writer of format F writing into a pipe, and returns
// what came out.
template <typename FeedFn>
std::string written(Format f, FeedFn feed) {
  // The whole result is written before anything is read, all on one thread. It therefore has to
  // fit into the pipe (64 KB by default on Linux), or the write would block for good.
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  {
    // The inner scope destroys the writer and then the Output while the pipe is still open, so
    // anything they write on destruction is also captured.
    Output out(fds[1]);
    auto writer = make_writer(f, out);
    feed(*writer);
  }
  ::close(fds[1]);
  // read() reports the end only after the write end is closed, which is why the close comes before
  // this loop.
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return text;
}

const std::vector<Column> kColumns = {
    {"id", ColumnKind::Number}, {"name", ColumnKind::Text}, {"price", ColumnKind::Number}};

std::vector<RowText> sample_rows() {
  return {
      {{"1", false}, {"Pauli", false}, {"250.00", false}},
      {{"22", false}, {"", true}, {"19.80", false}},
      {{"333", false}, {"say \"hi\", twice\nthen stop", false}, {"", true}},
  };
}

// Writers expect this order: begin() once with the columns, row() for each record, end() once. The
// row count and the closing bracket can only come from end().
void feed_sample(ResultWriter &w) {
  w.begin(kColumns);
  for (const auto &r : sample_rows()) w.row(r);
  w.end();
}

TEST(WritersTest, EachFormatWritesTheSameResult) {
  struct Case {
    Format format;
    const char *expected;
  };
  // The table shows the line break in the last name as a backslash and an n, which keeps the row
  // on one line and makes the value 26 characters wide, hence the 28 dashes with a blank on each
  // side. CSV keeps the real line break inside quotes. NULL is blank in the table, empty in CSV
  // and null in JSON.
  const Case cases[] = {
      {Format::Table,
       " id | name                       |  price\n"
       "----+----------------------------+-------\n"
       "  1 | Pauli                      | 250.00\n"
       " 22 |                            |  19.80\n"
       "333 | say \"hi\", twice\\nthen stop |\n"
       "(3 rows)\n"},
      {Format::Csv,
       "id,name,price\n"
       "1,Pauli,250.00\n"
       "22,,19.80\n"
       "333,\"say \"\"hi\"\", twice\nthen stop\",\n"},
      {Format::Json,
       "[\n"
       "{\"id\":1,\"name\":\"Pauli\",\"price\":250.00},\n"
       "{\"id\":22,\"name\":null,\"price\":19.80},\n"
       "{\"id\":333,\"name\":\"say \\\"hi\\\", twice\\nthen stop\",\"price\":null}\n"
       "]\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(written(c.format, feed_sample), c.expected) << format_name(c.format);
}

TEST(WritersTest, AnEmptyResultStillShowsItsShape) {
  // Without rows the column names alone set the table widths, and JSON closes its bracket on the
  // same line.
  const auto empty = [](ResultWriter &w) {
    w.begin(kColumns);
    w.end();
  };
  EXPECT_EQ(written(Format::Table, empty), "id | name | price\n---+------+------\n(0 rows)\n");
  EXPECT_EQ(written(Format::Csv, empty), "id,name,price\n");
  EXPECT_EQ(written(Format::Json, empty), "[]\n");
}

TEST(WritersTest, JsonQuotesWhatIsNoJsonNumberEvenInANumberColumn) {
  const auto one = [](const std::string &v) {
    // The inner lambda copies v, so it does not depend on the temporary string made from c.value.
    return [v](ResultWriter &w) {
      w.begin({{"n", ColumnKind::Number}});
      w.row({{v, false}});
      w.end();
    };
  };
  struct Case {
    const char *value;
    const char *json;
  };
  // JSON allows no leading zero, no leading blank, no bare trailing point, and neither inf nor
  // nan. Such values are quoted, and so is an empty text, which is not the same as null.
  const Case cases[] = {{"-1.5e+20", "-1.5e+20"}, {"0.25", "0.25"},   {"inf", "\"inf\""},
                        {"nan", "\"nan\""},       {"007", "\"007\""}, {" 1", "\" 1\""},
                        {"1.", "\"1.\""},         {"", "\"\""}};
  for (const Case &c : cases)
    EXPECT_EQ(written(Format::Json, one(c.value)), std::string("[\n{\"n\":") + c.json + "}\n]\n")
        << c.value;
}

TEST(WritersTest, TableRowsAfterTheSampleKeepTheirWholeValue) {
  const auto many = [](ResultWriter &w) {
    w.begin({{"v", ColumnKind::Text}});
    // These rows use up the sample, so the column is two wide when the long value arrives. It must
    // run past that width uncut. The expected 101 rows also tie kTableSample to 100.
    for (int i = 0; i < kTableSample; ++i) w.row({{"ab", false}});
    w.row({{"a much longer value", false}});
    w.end();
  };
  const std::string out = written(Format::Table, many);
  EXPECT_NE(out.find("\na much longer value\n"), std::string::npos) << out;
  EXPECT_NE(out.find("(101 rows)"), std::string::npos);
}

TEST(WritersTest, FormatNamesParseBothWays) {
  for (Format f : {Format::Table, Format::Csv, Format::Json})
    EXPECT_EQ(parse_format(format_name(f)), f);
  // Parsing ignores case here, though format_name is only checked to round-trip.
  EXPECT_EQ(parse_format("CSV"), Format::Csv);
  EXPECT_FALSE(parse_format("xml"));
}

}  // namespace
}  // namespace zsql
