// DDL and the catalog: the declared Informix type of every column, temporary
// tables, ALTER TABLE, views, indexes, and the reader's invalidation.
#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

using Catalog = SqlFixture;

// These tests run DDL and then compare three views of the result: the rows of syscolumns,
// systables and sysindexes, the column types that a translation describes, and the values SQLite
// holds. Permanent tables must agree in all three, while temporary ones must be missing from the
// catalog and still be described correctly. The last tests go below SQL, to the catalog reader's
// generation count and cached tables, and to the translated text itself.
TEST_F(Catalog, SixteenTypesAsSyscolumnsRecordsThem) {
  run("create table \"me\".all_types (c1 char(10), c2 nchar(5) not null, c3 varchar(20, 4), c4 "
      "nvarchar(30), "
      "c5 smallint, c6 integer, c7 int, c8 serial(5), c9 float, c10 double precision, c11 "
      "smallfloat, c12 real, "
      "c13 decimal(16,2), c14 dec(8), c15 numeric(6,3), c16 money, c17 money(9), c18 date, "
      "c19 datetime year to second, c20 datetime hour to fraction(3), c21 interval day(3) to "
      "second, "
      "c22 interval year to month, c23 byte, c24 text, c25 char, c26 decimal)");
  // The entries stand in declaration order, so entry i must have column number i + 1 and the loop
  // can compare by position.
  struct Want {
    const char *col;
    int coltype;
    // VARCHAR packs its minimum and maximum: varchar(20, 4) is 4 * 256 + 20 = 1044. DATETIME and
    // INTERVAL pack digits * 256 + first unit * 16 + last unit: year to second has 14 digits, so
    // 14 * 256 + 0 * 16 + 10 = 3594, and day(3) to second has 9, so 9 * 256 + 4 * 16 + 10 = 2378.
    int collength;
  } want[] = {
      {"c1", SQLCHAR, 10},
      {"c2", SQLNCHAR + SQLNONULL, 5},
      {"c3", SQLVCHAR, 4 * 256 + 20},
      {"c4", SQLNVCHAR, 30},
      {"c5", SQLSMINT, 2},
      {"c6", SQLINT, 4},
      {"c7", SQLINT, 4},
      {"c8", SQLSERIAL + SQLNONULL, 4},
      {"c9", SQLFLOAT, 8},
      {"c10", SQLFLOAT, 8},
      {"c11", SQLSMFLOAT, 4},
      {"c12", SQLSMFLOAT, 4},
      {"c13", SQLDECIMAL, 16 * 256 + 2},
      {"c14", SQLDECIMAL, 8 * 256 + 255},
      {"c15", SQLDECIMAL, 6 * 256 + 3},
      {"c16", SQLMONEY, 16 * 256 + 2},
      {"c17", SQLMONEY, 9 * 256 + 2},
      {"c18", SQLDATE, 4},
      {"c19", SQLDTIME, 3594},
      {"c20", SQLDTIME, TU_DTENCODE(TU_HOUR, TU_F3)},
      {"c21", SQLINTERVAL, 2378},
      {"c22", SQLINTERVAL, TU_IENCODE(4, TU_YEAR, TU_MONTH)},
      {"c23", SQLBYTES, 56},
      {"c24", SQLTEXT, 56},
      {"c25", SQLCHAR, 1},
      {"c26", SQLDECIMAL, 16 * 256 + 255},
  };
  const Rows rows =
      run("select c.colname, c.coltype, c.collength, c.colno from syscolumns c, systables t "
          "where c.tabid = t.tabid and t.tabname = 'all_types' order by c.colno");
  // Stops the test on a length mismatch, because the loop indexes want by the row number.
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], want[i].col);
    EXPECT_EQ(rows[i][1], std::to_string(want[i].coltype)) << want[i].col;
    EXPECT_EQ(rows[i][2], std::to_string(want[i].collength)) << want[i].col;
    EXPECT_EQ(rows[i][3], std::to_string(i + 1));
  }
  // tabid >= 100 is selected as a value and gives "1" when true: a user's table is numbered from
  // 100 up, above the system tables.
  const Rows t =
      run("select owner, tabtype, ncols, tabid >= 100 from systables where tabname = 'all_types'");
  EXPECT_EQ(t, (Rows{{"me", "T", std::to_string(std::size(want)), "1"}}));
  // DESCRIBE reads the same catalog, without the not-null flag.
  const Translation d = tr("select c2, c8, c21, c3 from all_types");
  EXPECT_EQ(d.columns[0].sqltype, SQLNCHAR);
  // The not-null fact moves out of the type code into its own field: c2 is SQLNCHAR + SQLNONULL in
  // the catalog but plain SQLNCHAR here.
  EXPECT_FALSE(d.columns[0].nullable);
  EXPECT_EQ(d.columns[1].sqltype, SQLSERIAL);
  EXPECT_EQ(d.columns[2].sqllen, 2378);
  // Only the maximum length is described for a VARCHAR: 1044 in the catalog, 20 here. The interval
  // above keeps its packed qualifier.
  EXPECT_EQ(d.columns[3].sqllen, 20);
}

// Inserts one literal of each kind and looks at what is kept: day number, unchanged datetime text,
// interval count, stripped CHAR and rounded DECIMAL.
TEST_F(Catalog, StoredFormsOfLiterals) {
  run("create table v (d date, t datetime year to minute, i interval hour to minute, c char(8), m "
      "decimal(6,2))");
  // The interval is held in units of 1/100000 second: 10:30 is 630 minutes, and 630 * 60 * 100000
  // = 3780000000, beyond 32 bits, hence the LL in the expectation. 12.345 rounds to two places as
  // 12.35.
  run("insert into v values ('02/29/2024', '2024-02-29 13:05', '10:30', 'ab   ', '12.345')");
  EXPECT_EQ(
      run("select d, t, i, c, m from v"),
      (Rows{{"45350", "2024-02-29 13:05", std::to_string(630LL * 60 * 100000), "ab", "12.35"}}));
  // Bypasses the translator to see SQLite's own storage classes; the text results above can't tell
  // an integer from a string of digits.
  esql::StmtHandle handle =
      esql::prepare_stmt(db_, "SELECT typeof(d), typeof(m), typeof(i) FROM v");
  sqlite3_stmt *st = handle.get();
  ASSERT_NE(st, nullptr) << sqlite3_errmsg(db_);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "integer");
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), "real");
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)), "integer");
  // Changes how later date literals are read, not what is stored, so the row inserted in
  // month-first form is found by a year-first literal.
  settings.dbdate = "Y4MD-";
  EXPECT_EQ(run("select count(*) from v where d = '2024-02-29'"), (Rows{{"1"}}));
  // 2023 is no leap year, so the literal is refused while translating, before a row is compared.
  EXPECT_EQ(error_of("select count(*) from v where d = '2023-02-29'").sqlcode, -1206);
}

TEST_F(Catalog, TemporaryTablesKeepTheirTypesApart) {
  run("create table base (a int not null, b char(4))");
  run("insert into base values (1, 'x')");
  run("insert into base values (2, 'y')");
  // "with no log" must be accepted. Since the catalog gets no row, the DATE type of d has to be
  // remembered elsewhere for the next line to describe it.
  run("create temp table tmp (k serial, d date) with no log");
  EXPECT_EQ(tr("select * from tmp").columns.at(1).sqltype, SQLDATE);
  run("insert into tmp (d) values (today)");
  run("insert into tmp (d) values (today)");
  EXPECT_EQ(run("select k from tmp order by k"), (Rows{{"1"}, {"2"}}));
  // The temporary table takes its types from the select list: a and b from the columns of base,
  // and the third column its name from the alias. Only row 2 passes a > 1, and 2 * 2 gives the 4.
  run("select a, b, a * 2 twice from base where a > 1 into temp picked with no log");
  const Translation t = tr("select * from picked");
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[0].sqltype, SQLINT);
  EXPECT_EQ(t.columns[1].sqltype, SQLCHAR);
  EXPECT_EQ(t.columns[2].name, "twice");
  EXPECT_EQ(run("select * from picked"), (Rows{{"2", "y", "4"}}));
  EXPECT_EQ(run("select count(*) from systables where tabname in ('tmp', 'picked')"),
            (Rows{{"0"}}));
  run("drop table picked");
  // Dropping must also forget the remembered types, or the translation would still accept the
  // name.
  EXPECT_EQ(error_of("select * from picked").sqlcode, -206);
}

TEST_F(Catalog, AlterViewsIndexesAndDrops) {
  run("create table a (x int, y char(2), z date)");
  run("insert into a values (1, 'p', NULL)");
  // The table already holds a row, so the NOT NULL column needs its default: the old row gets 7.
  run("alter table a add (w smallint default 7 not null), drop y");
  EXPECT_EQ(run("select * from a"), (Rows{{"1", "NULL", "7"}}));
  const Translation t = tr("select * from a");
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[2].name, "w");
  // Dropping y closes the gap and the added column comes last, matching the order of "select *".
  EXPECT_EQ(
      run("select colname, colno from syscolumns where tabid = (select tabid from systables where "
          "tabname = 'a') order by colno"),
      (Rows{{"x", "1"}, {"z", "2"}, {"w", "3"}}));
  // The view names its own columns, and the second is an expression: integer plus smallint is
  // described as SQLINT, and 1 + 7 gives 8.
  run("create view va (n, plus) as select x, x + w from a");
  const Translation v = tr("select * from va");
  ASSERT_EQ(v.columns.size(), 2u);
  EXPECT_EQ(v.columns[1].sqltype, SQLINT);
  EXPECT_EQ(run("select plus from va"), (Rows{{"8"}}));
  EXPECT_EQ(run("select tabtype from systables where tabname = 'va'"), (Rows{{"V"}}));
  run("create unique index ix on a (x desc)");
  EXPECT_EQ(run("select idxtype, part1 from sysindexes where idxname = 'ix'"), (Rows{{"U", "1"}}));
  // The name exists but isn't a view, so it is reported as not found and the table stays for the
  // later drops.
  EXPECT_EQ(error_of("drop view a").sqlcode, -206);
  run("drop view va");
  run("drop index ix");
  run("drop table a");
  // The limit leaves out the system tables' own columns. Nothing at or above it may remain once
  // the view and the table are gone.
  EXPECT_EQ(run("select count(*) from syscolumns where tabid >= 100"), (Rows{{"0"}}));
  EXPECT_EQ(run("select count(*) from sysindexes"), (Rows{{"0"}}));
}

TEST_F(Catalog, ReaderSeesChangesFromAnyStatement) {
  const uint64_t g0 = catalog_->generation();
  // Looking the table up before it exists matters: a reader that remembered the miss would still
  // return nullptr after the CREATE.
  EXPECT_EQ(catalog_->table("late"), nullptr);
  run("create table late (a int)");
  EXPECT_NE(catalog_->generation(), g0);
  ASSERT_NE(catalog_->table("late"), nullptr);
  EXPECT_EQ(catalog_->table("late")->columns.size(), 1u);
  // The flag belongs to the translation result: set for DDL, clear for a plain select.
  EXPECT_TRUE(tr("create table late2 (a int)").changes_catalog);
  EXPECT_FALSE(tr("select a from late").changes_catalog);
}

// Translates one text twice and compares the whole list of SQLite statements, so anything that
// varies between calls, such as a generated name, would fail here.
TEST_F(Catalog, TranslationIsDeterministic) {
  run("create table d (a int, b varchar(10))");
  const char *text =
      "select first 3 a, b || 'x' from d where a in (?, 2) and b matches ? order by 1";
  const Translation one = tr(text), two = tr(text);
  EXPECT_EQ(one.sqlite, two.sqlite);
  ASSERT_EQ(one.params.size(), 2u);
  // The parameter takes its type from the column it is compared with, here the integer a.
  EXPECT_EQ(one.params[0].sqltype, SQLINT);
  // The table is empty, so this shows only that the translated text runs with both values bound.
  EXPECT_EQ(run(text, {"2", "*"}), Rows{});
}

}  // namespace
}  // namespace esql::sql::test
