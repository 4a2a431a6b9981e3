// The unload format both ways: fields written, read back, and records as
// other tools write them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/zsql/unload_format.h"

namespace zsql {
namespace {

struct FileCloser {
  // unique_ptr does not call its deleter for a null pointer, so fclose is never given one.
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File file_with(const std::string &content) {
  File f(std::tmpfile());
  std::fwrite(content.data(), 1, content.size(), f.get());
  // The stream was just written; C requires repositioning before it may be read, and the reader
  // has to start at the first byte.
  std::rewind(f.get());
  return f;
}

FieldText text(const std::string &t) { return {t, false}; }
// NULL and the empty text both carry an empty string; the flag alone tells them apart.
FieldText null() { return {"", true}; }

// If lines is given, it receives the reader's line number for each record, in step with the rows
// returned.
std::vector<RowText> read_all(const std::string &content, char delimiter = '|',
                              std::vector<std::int64_t> *lines = nullptr) {
  File f = file_with(content);
  UnloadReader reader(f.get(), delimiter);
  std::vector<RowText> rows;
  RowText row;
  while (reader.next(row)) {
    rows.push_back(row);
    if (lines) lines->push_back(reader.line());
  }
  // next() returning false ends the loop without giving a reason, so a read failure has to be
  // ruled out separately.
  EXPECT_FALSE(reader.failed());
  return rows;
}

bool same(const RowText &a, const RowText &b) {
  if (a.size() != b.size()) return false;
  // The text of a NULL field is ignored: two NULLs are equal whatever their strings hold, and NULL
  // never equals an empty text.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].null != b[i].null || (!a[i].null && a[i].text != b[i].text)) return false;
  return true;
}

std::string show(const RowText &r) {
  std::string s = "[";
  for (const auto &f : r) s += f.null ? std::string("NULL,") : "'" + f.text + "',";
  return s + "]";
}

// The append functions put the delimiter after each field, the last one included, so a single
// field x becomes "x|" and the line break.
std::string write_row(const RowText &row, char delimiter) {
  std::string out;
  for (const FieldText &f : row) {
    if (f.null)
      append_unload_null(out, delimiter);
    else
      append_unload_field(out, f.text, delimiter);
  }
  return out + "\n";
}

TEST(UnloadFormatTest, FieldsAreWrittenAsInformixToolsWriteThem) {
  struct Case {
    RowText row;
    char delimiter;
    const char *line;
  };
  // NULL is nothing between two delimiters, so the empty text needs a mark of its own, a backslash
  // and a blank, while a real blank is written bare. A delimiter, backslash or line break inside a
  // value gets a backslash in front. With ',' as delimiter the '|' is an ordinary character and
  // stays bare.
  const Case cases[] = {
      {{text("102"), text("Mike"), text("12/24/2020")}, '|', "102|Mike|12/24/2020|\n"},
      {{text("1"), null(), text("x")}, '|', "1||x|\n"},
      {{text(""), text(" ")}, '|', "\\ | |\n"},
      {{text("a|b"), text("c\\d")}, '|', "a\\|b|c\\\\d|\n"},
      {{text("two\nlines")}, '|', "two\\\nlines|\n"},
      {{text("a|b,c")}, ',', "a|b\\,c,\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(write_row(c.row, c.delimiter), c.line) << c.line;
}

TEST(UnloadFormatTest, WrittenRowsReadBackUnchanged) {
  // These values resemble the format's own marks. A backslash followed by a blank, for instance,
  // is what an empty text looks like in the file, so its backslash has to be doubled on writing to
  // come back as two characters.
  const std::vector<RowText> rows = {
      {text("1"), text("plain"), null()},
      {text(""), text("\\"), text("|||")},
      {text("line\nbreak\n"), text("trailing \\"), text(" ")},
      {null(), null(), null()},
      {text("\\ "), text("| "), text("x\\|y")},
  };
  for (char delimiter : {'|', ',', '\t', ';'}) {
    std::string content;
    for (const RowText &r : rows) content += write_row(r, delimiter);
    const auto back = read_all(content, delimiter);
    // Has to be an ASSERT, because the loop below indexes back by the positions of rows.
    ASSERT_EQ(back.size(), rows.size()) << content;
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_TRUE(same(back[i], rows[i]))
          << "delimiter " << delimiter << ": " << show(back[i]) << " != " << show(rows[i]);
  }
}

TEST(UnloadFormatTest, ReaderTakesRecordsAsOtherToolsLeaveThem) {
  std::vector<std::int64_t> lines;
  // No final delimiter, no final line break, blank lines between records,
  // and a record whose value spans two lines.
  const auto rows = read_all("1|a\n\n2|b|\n3|multi\\\nline|\n4|last", '|', &lines);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(same(rows[0], {text("1"), text("a")})) << show(rows[0]);
  EXPECT_TRUE(same(rows[1], {text("2"), text("b")})) << show(rows[1]);
  EXPECT_TRUE(same(rows[2], {text("3"), text("multi\nline")})) << show(rows[2]);
  EXPECT_TRUE(same(rows[3], {text("4"), text("last")})) << show(rows[3]);
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 3, 4, 6}));
}

TEST(UnloadFormatTest, LongValuesCrossTheReadBuffer) {
  const std::string big(200000, 'x');
  std::string content;
  // Each record takes 200005 characters in the file, so the escaped '|' falls at offsets 200000,
  // 400005 and 600010, a different place in the stream each time.
  for (int i = 0; i < 3; ++i) content += write_row({text(big + "|" + std::to_string(i))}, '|');
  const auto rows = read_all(content);
  ASSERT_EQ(rows.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i][0].text, big + "|" + std::to_string(i));
}

TEST(UnloadFormatTest, DelimitersThatWouldCarryMeaningAreRefused) {
  for (char c : {'|', ',', ';', '\t', '#'}) EXPECT_TRUE(valid_delimiter(c)) << c;
  // A line break ends a record, a backslash escapes, and a blank after a backslash marks the empty
  // text. Digits and hexadecimal letters are refused too, in either case.
  for (char c : {'\n', '\\', ' ', '0', '9', 'a', 'F'}) EXPECT_FALSE(valid_delimiter(c)) << c;
}

}  // namespace
}  // namespace zsql
