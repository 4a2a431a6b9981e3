// The edit mode's commands, and the type names and CREATE statements made
// from the catalog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ifxApi.h"
#include "tools/zsql/ddl.h"
#include "tools/zsql/edit_command.h"
#include "tools/zsql/query_rows.h"

namespace zsql {
namespace {

// Checks the text conversions behind the edit mode and the schema output: an edit line becomes a
// command with a row number and column values, a catalog type code and length become a type name,
// a table description becomes CREATE statements, and a DBDATE setting decides how a date is
// written. The inputs are built in the tests, with type codes and qualifier macros from the client
// header, so no connection is opened.
TEST(EditCommandTest, CommandsAndTheirValues) {
  // The quoted name holds a blank, a comma and a doubled quote, so cutting the line at blanks or
  // commas would break it.
  EditParse p = parse_edit("set 3 name='O''Brien, Pat' qty=5 note=null memo='null'");
  ASSERT_TRUE(p.command) << p.error;
  EXPECT_EQ(p.command->kind, EditKind::Set);
  EXPECT_EQ(p.command->row, 3);
  ASSERT_EQ(p.command->values.size(), 4u);
  EXPECT_EQ(p.command->values[0].column, "name");
  EXPECT_EQ(p.command->values[0].value, "O'Brien, Pat");
  EXPECT_EQ(p.command->values[1].value, "5");
  // Unquoted null sets the flag instead of being stored as text.
  EXPECT_TRUE(p.command->values[2].null);
  EXPECT_FALSE(p.command->values[3].null);  // a quoted 'null' is the text
  EXPECT_EQ(p.command->values[3].value, "null");

  // Blanks around the equals sign are allowed, and '' is an empty string, which must stay distinct
  // from null. Leaving the value out altogether is an error, as the next test shows.
  p = parse_edit("insert a = '' b=x");
  ASSERT_TRUE(p.command) << p.error;
  EXPECT_EQ(p.command->kind, EditKind::Insert);
  ASSERT_EQ(p.command->values.size(), 2u);
  EXPECT_EQ(p.command->values[0].value, "");
  EXPECT_FALSE(p.command->values[0].null);

  p = parse_edit("show 10 5");
  ASSERT_TRUE(p.command);
  EXPECT_EQ(p.command->row, 10);
  EXPECT_EQ(p.command->count, 5);
  for (const char *line : {"apply", "cancel;", "pending", "quit", "help"})
    EXPECT_TRUE(parse_edit(line).command) << line;
}

TEST(EditCommandTest, MistakesAreNamed) {
  struct Case {
    const char *line;
    const char *error_part;
  };
  // Row numbers start at 1, so 0 gets the same message as the word x.
  const Case cases[] = {
      {"set x a=1", "needs a row number"}, {"set 0 a=1", "needs a row number"},
      {"set 2", "needs a value"},          {"set 2 a", "COLUMN=VALUE"},
      {"set 2 a='open", "unclosed quote"}, {"insert a=", "a value must follow"},
      {"delete", "one row number"},        {"delete 1 2", "one row number"},
      {"apply now", "takes no arguments"}, {"frobnicate", "unknown edit command"},
      {"show x", "row numbers"},
  };
  for (const Case &c : cases) {
    const EditParse p = parse_edit(c.line);
    EXPECT_FALSE(p.command) << c.line;
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.line << ": " << p.error;
  }
}

TEST(DdlTest, ColumnTypesReadFromTheCatalog) {
  struct Case {
    int coltype;
    int collength;
    const char *text;
  };
  // Lengths pack two numbers as high * 256 + low. For decimal these are precision and scale: 8 *
  // 256 + 2 = 2050 gives (8,2), and a scale of 255 means none was declared. For varchar the high
  // part is the reserved size, left out when zero, and the low part the maximum. The nvarchar
  // length 33023 arrives as -32513, so only its low 16 bits may be used. An interval's leading
  // digits are printed when they differ from the default: 3 for day is shown, 4 for year is not.
  const Case cases[] = {
      {SQLCHAR, 15, "char(15)"},
      {SQLCHAR | SQLNONULL, 1, "char(1) not null"},
      {SQLSERIAL | SQLNONULL, 4, "serial not null"},
      {SQLDECIMAL, 8 * 256 + 2, "decimal(8,2)"},
      {SQLDECIMAL, 16 * 256 + 255, "decimal(16)"},
      {SQLMONEY, 8 * 256 + 2, "money(8,2)"},
      {SQLVCHAR, 30, "varchar(30)"},
      {SQLVCHAR, 10 * 256 + 200, "varchar(200,10)"},
      {SQLNVCHAR, 128 * 256 + 255 - 65536, "nvarchar(255,128)"},  // read as a negative SMALLINT
      {SQLDTIME, TU_DTENCODE(TU_YEAR, TU_SECOND), "datetime year to second"},
      {SQLDTIME, TU_DTENCODE(TU_HOUR, TU_F3), "datetime hour to fraction(3)"},
      {SQLINTERVAL, TU_IENCODE(3, TU_DAY, TU_SECOND), "interval day(3) to second"},
      {SQLINTERVAL, TU_IENCODE(4, TU_YEAR, TU_MONTH), "interval year to month"},
      {SQLDATE, 4, "date"},
      {SQLTEXT, 56, "text"},
  };
  for (const Case &c : cases) EXPECT_EQ(column_type_text(c.coltype, c.collength), c.text) << c.text;
}

TEST(DdlTest, CreateStatementWithItsIndexes) {
  // Index parts are column positions counted from 1, and a negative one means descending: -3 is
  // the third column, note, in descending order. The flag before them makes the index unique.
  const std::string ddl = create_table_ddl(
      "items",
      {{"order_num", SQLINT | SQLNONULL, 4}, {"item_num", SQLSMINT, 2}, {"note", SQLVCHAR, 40}},
      {{"p_items", true, {1, 2}}, {"ix_note", false, {-3}}});
  EXPECT_EQ(ddl,
            "create table items\n"
            "  (\n"
            "    order_num integer not null,\n"
            "    item_num smallint,\n"
            "    note varchar(40)\n"
            "  );\n"
            "create unique index p_items on items (order_num, item_num);\n"
            "create index ix_note on items (note desc);\n");
}

TEST(DateStyleTest, DbdateChoosesOrderAndSeparator) {
  struct Case {
    const char *dbdate;
    const char *text;
  };
  // An unset or unreadable setting falls back to month, day, year with slashes. A final 0 means no
  // separator, and the year is written with four digits even under Y2.
  const Case cases[] = {{nullptr, "05/20/2026"}, {"MDY4/", "05/20/2026"},
                        {"DMY4-", "20-05-2026"}, {"Y4MD.", "2026.05.20"},
                        {"Y2MD0", "20260520"},   {"garbage", "05/20/2026"}};
  // The first row's dbdate is null, so the label substitutes a word instead of streaming a null
  // pointer.
  for (const Case &c : cases)
    EXPECT_EQ(date_text(2026, 5, 20, parse_dbdate(c.dbdate)), c.text)
        << (c.dbdate ? c.dbdate : "(unset)");
}

}  // namespace
}  // namespace zsql
