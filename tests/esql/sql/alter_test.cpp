// ALTER TABLE MODIFY, RENAME TABLE and RENAME COLUMN: data converted or the
// statement refused with nothing changed, the catalog kept right, and the
// tables, views, indexes and keys around them still working.
#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

// Each test creates its tables through run(), changes them with one ALTER or RENAME, then reads
// the rows, the catalog and the described types back, so a change that reaches only one of these
// places shows up. column_type() supplies the catalog side, and failure_of() folds the two
// exception kinds into one string that a table of cases can hold. Refusals raised while
// translating are checked with error_of(), which gives the code and the name in sqlerrm. Tests
// that loop over cases reuse the table name m and must drop it before the next round.
class Alter : public SqlFixture {
 protected:
  // The catalog's type of a column: coltype, collength.
  Row column_type(const std::string &table, const std::string &col) {
    // Both names are pasted into the SQL unescaped, so callers pass plain names without quotes.
    // The join through tabid is needed because syscolumns holds no table name.
    const Rows r = run(
        "select c.coltype, c.collength from syscolumns c, systables t where c.tabid = t.tabid and "
        "t.tabname = '" +
        table + "' and c.colname = '" + col + "'");
    // A column the catalog doesn't know gives an empty Row, so the caller's comparison fails
    // cleanly instead of indexing an empty result.
    return r.empty() ? Row{} : r[0];
  }
  // The code a failing run reports: the translation's, else the SQL
  // function's (its message), else SQLite's extended code.
  std::string failure_of(const std::string &text) {
    // The two handlers keep the sources apart: a translation error yields its bare sqlcode, such
    // as "-217", while a failure at run time is told apart by its message.
    try {
      run(text);
    } catch (const Error &e) {
      return std::to_string(e.sqlcode);
    } catch (const SqliteFailure &f) {
      // rfind with position 0 tests for a prefix only. A message "-1279" is returned whole, so it
      // must hold nothing but the code to equal the expected text; a NOT NULL violation becomes
      // "sqlite 1299".
      return f.message.rfind("-1", 0) == 0 ? f.message
                                           : "sqlite " + std::to_string(f.extended_code);
    }
    return "no failure";
  }
};

// Every case goes through the same steps: create m with the old type, insert the values, modify
// the column, then compare the data, the catalog entry and the described type.
TEST_F(Alter, ModifyConvertsTheData) {
  struct Case {
    const char *from;
    std::vector<const char *> values;
    const char *to;
    // The value as syscolumns holds it, so a NOT NULL column has SQLNONULL or-ed in.
    int16_t coltype;
    // For DECIMAL this is precision * 256 + scale: decimal(5,2) gives 5 * 256 + 2 = 1282. DATETIME
    // uses the TU_DTENCODE qualifier, and the character and integer types use a plain length.
    int32_t collength;
    // A fraction is cut off on the way to int, so 1.75 becomes 1 and -2.5 becomes -2. Going to
    // char writes out the declared scale, so -0.5 from decimal(8,2) arrives as "-0.50". A date is
    // read back as its day number, 44188 for 12/24/2020.
    Rows want;  // the values after, in id order
  } cases[] = {
      {"char(10)", {"'abc'", "'12'"}, "char(3)", SQLCHAR, 3, {{"abc"}, {"12"}}},
      {"char(10)", {"'42'", "' 7'", "NULL"}, "int", SQLINT, 4, {{"42"}, {"7"}, {"NULL"}}},
      {"int", {"5", "-3"}, "decimal(5,2)", SQLDECIMAL, 5 * 256 + 2, {{"5.0"}, {"-3.0"}}},
      {"decimal(8,2)", {"1.25", "-0.5"}, "char(6)", SQLCHAR, 6, {{"1.25"}, {"-0.50"}}},
      {"decimal(8,2)", {"1.75", "-2.5"}, "int", SQLINT, 4, {{"1"}, {"-2"}}},
      {"float", {"2.5"}, "decimal(20,2)", SQLDECIMAL, 20 * 256 + 2, {{"2.5"}}},
      {"decimal(8,2)", {"123456.78"}, "decimal(20,4)", SQLDECIMAL, 20 * 256 + 4, {{"123456.78"}}},
      {"char(30)",
       {"'12345678901234567.5'"},
       "decimal(20,2)",
       SQLDECIMAL,
       20 * 256 + 2,
       {{"12345678901234567.5"}}},
      {"date", {"'12/24/2020'"}, "char(10)", SQLCHAR, 10, {{"12/24/2020"}}},
      {"char(10)", {"'12/24/2020'"}, "date", SQLDATE, 4, {{"44188"}}},
      {"datetime year to minute",
       {"'2024-03-05 10:20'"},
       "datetime year to day",
       SQLDTIME,
       TU_DTENCODE(TU_YEAR, TU_DAY),
       {{"2024-03-05"}}},
      {"date",
       {"'12/24/2020'"},
       "datetime year to day",
       SQLDTIME,
       TU_DTENCODE(TU_YEAR, TU_DAY),
       {{"2020-12-24"}}},
      {"interval hour to minute", {"'10:30'"}, "char(8)", SQLCHAR, 8, {{"10:30"}}},
      {"varchar(10)", {"'ab  '"}, "char(5)", SQLCHAR, 5, {{"ab"}}},
      {"char(5)", {"'ab'"}, "varchar(5)", SQLVCHAR, 5, {{"ab"}}},
      {"smallint", {"7"}, "int not null", SQLINT | SQLNONULL, 4, {{"7"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    run(std::string("create table m (id serial, c ") + c.from + ")");
    // The serial column numbers the rows in insertion order, which lets the later "order by id"
    // line up with the want list.
    for (const char *v : c.values) run(std::string("insert into m (c) values (") + v + ")");
    // Catching inside the loop turns an exception into a failure of this case alone, and the drop
    // below still runs, so the next case can create m again.
    try {
      Translation t;
      run(std::string("alter table m modify (c ") + c.to + ")", {}, &t);
      EXPECT_EQ(t.statement_type, SQ_ALTER);
      EXPECT_EQ(run("select c from m order by id"), c.want);
      EXPECT_EQ(column_type("m", "c"),
                (Row{std::to_string(c.coltype), std::to_string(c.collength)}));
      const Translation d = tr("select c from m");
      // Translation reports the bare type, so the mask removes the not-null flag: SQLINT |
      // SQLNONULL is compared as SQLINT.
      EXPECT_EQ(d.columns.at(0).sqltype, c.coltype & SQLTYPE);
    } catch (const Error &e) {
      ADD_FAILURE() << e.what();
    } catch (const SqliteFailure &f) {
      ADD_FAILURE() << f.message;
    }
    run("drop table m");
  }
}

// The digits are chosen so that text and number order differ: as text '10' < '100' < '9' gives ids
// 1, 3, 2, while as numbers 9 < 10 < 100 gives 2, 1, 3.
TEST_F(Alter, ModifyTakesTheNewTypesRules) {
  run("create table m (id int, c char(10), n char(4))");
  run("insert into m values (1, '10', 'a')");
  run("insert into m values (2, '9', 'b')");
  run("insert into m values (3, '100', 'a')");
  run("create index mc on m (c)");
  // Two columns change in one statement, and the second also gains a default and NOT NULL, which
  // the inserts below probe one at a time.
  run("alter table m modify (c int, n varchar(4) default 'zz' not null)");
  // Numbers now order as numbers, through the rebuilt index too.
  EXPECT_EQ(run("select id from m order by c"), (Rows{{"2"}, {"1"}, {"3"}}));
  EXPECT_EQ(run("select id from m where c > 9 order by id"), (Rows{{"1"}, {"3"}}));
  // Leaving n out is what brings the default into play; an explicit NULL is refused further down
  // instead.
  run("insert into m (id, c) values (4, 5)");
  EXPECT_EQ(run("select n from m where id = 4"), (Rows{{"zz"}})) << "the new default";
  run("insert into m (id, c, n) values (5, 5, 'q  ')");
  EXPECT_EQ(run("select n || '|' from m where id = 5"), (Rows{{"q  |"}}))
      << "VARCHAR keeps its blanks";
  EXPECT_EQ(failure_of("insert into m (id, c, n) values (6, 1, NULL)"),
            "sqlite " + std::to_string(SQLITE_CONSTRAINT_NOTNULL));
  EXPECT_EQ(run("select count(*) from sysindexes where idxname = 'mc'"), (Rows{{"1"}}));
  esql::StmtHandle handle = esql::prepare_stmt(db_, "PRAGMA integrity_check");
  sqlite3_stmt *st = handle.get();
  ASSERT_NE(st, nullptr) << sqlite3_errmsg(db_);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
}

// The values overflow in different ways: 40000 is above 32767, 3000000000 is above 2147483647, and
// 123456.78 needs six integer digits where decimal(5,2) leaves three. The two -1260 cases hold
// only NULL, so there the pair of types is refused, whatever the data.
TEST_F(Alter, ModifyRefusesDataThatDoesNotFit) {
  struct Case {
    const char *from;
    const char *value;
    const char *to;
    std::string failure;
  } cases[] = {
      {"char(10)", "'abcdef'", "char(3)", "-1279"},
      {"varchar(10)", "'abcdef'", "varchar(5)", "-1279"},
      {"char(10)", "'x1'", "int", "-1213"},
      {"int", "40000", "smallint", "-1214"},
      {"decimal(12,0)", "3000000000", "int", "-1215"},
      {"decimal(8,2)", "123456.78", "decimal(5,2)", "-1226"},
      {"char(10)", "'13/45/2020'", "date", "-1205"},
      {"int", "NULL", "int not null", "sqlite " + std::to_string(SQLITE_CONSTRAINT_NOTNULL)},
      {"byte", "NULL", "int", "-1260"},
      {"date", "NULL", "interval day to day", "-1260"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    run(std::string("create table m (id int, c ") + c.from + ")");
    run(std::string("insert into m values (1, ") + c.value + ")");
    // Data, catalog type and schema text are all captured before the attempt, since a half-done
    // change could leave any one of them altered while the others still look right.
    const Rows before = run("select c from m");
    const Row type = column_type("m", "c");
    const std::string schema = catalog_->table_sql("m", false);
    EXPECT_EQ(failure_of(std::string("alter table m modify (c ") + c.to + ")"), c.failure);
    EXPECT_EQ(run("select c from m"), before);
    EXPECT_EQ(column_type("m", "c"), type);
    EXPECT_EQ(catalog_->table_sql("m", false), schema);
    // The insert shows that the table is still usable and that no constraint of the refused type
    // stayed behind: after the failed "int not null" a NULL must still go in.
    run("insert into m values (2, NULL)");
    run("drop table m");
  }
  // The column kept its old rules after the refusal: CHAR comparisons
  // still ignore trailing blanks.
  run("create table m (c char(10))");
  run("insert into m values ('abcdef')");
  EXPECT_EQ(failure_of("alter table m modify (c char(3))"), "-1279");
  EXPECT_EQ(run("select count(*) from m where c = 'abcdef   '"), (Rows{{"1"}}));
  // An unknown column is found while translating, so error_of() gets the code and no data is
  // touched.
  EXPECT_EQ(error_of("alter table m modify (nosuch int)").sqlcode, -217);
}

// Covers what hangs on a modified column: the parent's primary key and unique constraint, a child
// table's reference, and a view.
TEST_F(Alter, ModifyKeepsRowsKeysViewsAndReferences) {
  // SQLite leaves foreign keys unenforced unless this is set, and the cascade and refusal checks
  // below depend on it.
  exec("PRAGMA foreign_keys = ON");
  run("create table p (id int primary key, name char(10) unique)");
  run("create table ch (pid int references p (id) on delete cascade, note char(4))");
  run("create view pv (n) as select name from p");
  run("insert into p values (1, 'one')");
  run("insert into p values (2, 'two')");
  run("insert into ch values (1, 'a')");
  run("insert into ch values (2, 'b')");
  // Taken before the change so that it can show that each row keeps its rowid as well as its data.
  const Rows rowids = run("select rowid, name from p order by id");
  run("alter table p modify (id decimal(10), name char(20))");
  EXPECT_EQ(run("select rowid, name from p order by id"), rowids);
  // With foreign keys on, SQLite's DROP TABLE first deletes the table's rows, and "on delete
  // cascade" would carry that into ch. Two remaining children show that modifying the parent set
  // off no cascade.
  EXPECT_EQ(run("select count(*) from ch"), (Rows{{"2"}}));
  EXPECT_EQ(run("select n from pv order by n"), (Rows{{"one"}, {"two"}}));
  // decimal(10) is declared without a scale, which is recorded as 255: 10 * 256 + 255 = 2815. NOT
  // NULL is not repeated in the MODIFY, yet the flag must be there.
  EXPECT_EQ(column_type("p", "id"),
            (Row{std::to_string(SQLDECIMAL | SQLNONULL), std::to_string(10 * 256 + 255)}))
      << "a key column stays NOT NULL";
  EXPECT_EQ(failure_of("insert into p values (3, 'one')"),
            "sqlite " + std::to_string(SQLITE_CONSTRAINT_UNIQUE));
  EXPECT_EQ(failure_of("insert into ch values (9, 'c')"),
            "sqlite " + std::to_string(SQLITE_CONSTRAINT_FOREIGNKEY));
  // The parent id is now a decimal while ch.pid is still an int, so this also checks that the two
  // types match as key values.
  run("delete from p where id = 1");
  EXPECT_EQ(run("select pid from ch"), (Rows{{"2"}})) << "the reference still cascades";
  // MODIFY before ADD and DROP in one statement.
  run("alter table ch modify (note varchar(8)), add (extra int), drop pid");
  // Column numbers close up after the drop: pid was 1 and note 2, and afterwards note is 1 and the
  // added extra is 2.
  EXPECT_EQ(
      run("select colname, coltype, colno from syscolumns where tabid = (select tabid from "
          "systables where "
          "tabname = 'ch') order by colno"),
      (Rows{{"note", std::to_string(SQLVCHAR), "1"}, {"extra", std::to_string(SQLINT), "2"}}));
}

// Inserting 0 into a SERIAL column asks for the next number, so each "values (0, ...)" reveals
// where the counter stands after the MODIFY before it.
TEST_F(Alter, ModifyMovesSerialCounters) {
  run("create table s (n int, v int)");
  run("insert into s values (5, 1)");
  run("insert into s values (9, 2)");
  run("alter table s modify (n serial)");
  run("insert into s values (0, 3)");
  EXPECT_EQ(run("select n from s where v = 3"), (Rows{{"10"}}))
      << "the counter starts past the largest value";
  // An explicit start takes effect although the column already is a SERIAL with 10 as its largest
  // value, so the next row gets 100.
  run("alter table s modify (n serial(100))");
  run("insert into s values (0, 4)");
  EXPECT_EQ(run("select n from s where v = 4"), (Rows{{"100"}}));
  run("alter table s modify (n int)");
  run("insert into s values (0, 5)");
  EXPECT_EQ(run("select n from s where v = 5"), (Rows{{"0"}})) << "no SERIAL, no counter";
  // The counter row is looked up by table name, directly on the connection. One left behind could
  // hand an old count to a later use of that name.
  esql::StmtHandle handle =
      esql::prepare_stmt(db_, "SELECT count(*) FROM zk_serial WHERE tabname = 's'");
  sqlite3_stmt *st = handle.get();
  ASSERT_NE(st, nullptr) << sqlite3_errmsg(db_);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the counter row is gone";
}

// A temporary table has no syscolumns row, so the new type is checked through the described column
// and not with column_type().
TEST_F(Alter, ModifyOnATemporaryTable) {
  run("create temp table t (a char(8), b int)");
  run("insert into t values ('17', 1)");
  try {
    run("alter table t modify (a int)");
  } catch (const SqliteFailure &f) {
    FAIL() << f.message;
  }
  EXPECT_EQ(tr("select a from t").columns.at(0).sqltype, SQLINT);
  EXPECT_EQ(run("select a + 1 from t"), (Rows{{"18"}}));
}

// Checks a rename on a permanent and on a temporary table, then the names that must be refused.
TEST_F(Alter, RenameTable) {
  run("create table old (id serial, name char(8))");
  run("create index oldname on old (name)");
  run("create view ov (i) as select id from old");
  run("insert into old values (0, 'a')");
  // Columns and indexes are tied to the table by tabid, so an unchanged tabid keeps their catalog
  // rows attached without rewriting them.
  const Rows tabid = run("select tabid from systables where tabname = 'old'");
  Translation t;
  run("rename table old to fresh", {}, &t);
  EXPECT_EQ(t.statement_type, SQ_RENTAB);
  EXPECT_TRUE(t.changes_catalog);
  EXPECT_EQ(run("select tabid from systables where tabname = 'fresh'"), tabid);
  EXPECT_EQ(run("select count(*) from systables where tabname = 'old'"), (Rows{{"0"}}));
  EXPECT_EQ(run("select count(*) from syscolumns where tabid = " + tabid[0][0]), (Rows{{"2"}}));
  EXPECT_EQ(run("select idxname from sysindexes where tabid = " + tabid[0][0]),
            (Rows{{"oldname"}}));
  // The counter is kept under the table's name, so it has to move with the rename. If it didn't,
  // this row would not get 2.
  run("insert into fresh values (0, 'b')");
  EXPECT_EQ(run("select id, name from fresh order by id"), (Rows{{"1", "a"}, {"2", "b"}}))
      << "the serial goes on";
  // The view was written against the old name and must go on reading the renamed table, including
  // the row added since.
  EXPECT_EQ(run("select i from ov order by i"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(error_of("select * from old").sqlcode, -206);

  run("create temp table tt (k serial, v int)");
  run("insert into tt values (0, 1)");
  run("rename table tt to tt2");
  run("insert into tt2 values (0, 2)");
  // Temporary tables have counters too: the second 0, inserted under the new name, yields 2.
  EXPECT_EQ(run("select k from tt2 order by k"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(tr("select * from tt2").columns.size(), 2u);

  struct Case {
    const char *text;
    int code;
    // The name expected in sqlerrm: the missing source for -206 and the occupied target for -310.
    // There tt2 is a temporary table, so the check for a free name has to look beyond the catalog.
    const char *errm;
  } errors[] = {
      {"rename table nosuch to other", -206, "nosuch"},
      {"rename table fresh to tt2", -310, "tt2"},
      {"rename table ov to ov2", -201, "ov"},
      {"rename table systables to mine", -201, "systables"},
  };
  for (const auto &c : errors) {
    SCOPED_TRACE(c.text);
    const Error e = error_of(c.text);
    EXPECT_EQ(e.sqlcode, c.code);
    EXPECT_EQ(e.sqlerrm, c.errm);
  }
}

// The serial primary key and an indexed column are both renamed, so the counter, the constraint,
// the index and the view each have to follow.
TEST_F(Alter, RenameColumn) {
  run("create table r (id serial, name char(8), primary key (id))");
  run("create index rname on r (name)");
  run("create view rv (n) as select name from r");
  run("insert into r values (0, 'a')");
  Translation t;
  run("rename column r.name to label", {}, &t);
  EXPECT_EQ(t.statement_type, SQ_RENCOL);
  // The owner-qualified form names the same table. Here the column is also the serial and the
  // primary key.
  run("rename column me.r.id to num");
  EXPECT_EQ(run("select colname, colno from syscolumns where tabid = (select tabid from systables "
                "where tabname = "
                "'r') order by colno"),
            (Rows{{"num", "1"}, {"label", "2"}}));
  // num is left out, so its value can come only from the counter, now reached through the new
  // column name.
  run("insert into r (label) values ('b')");
  EXPECT_EQ(run("select num, label from r order by num"), (Rows{{"1", "a"}, {"2", "b"}}))
      << "the serial follows";
  EXPECT_EQ(run("select n from rv order by n"), (Rows{{"a"}, {"b"}}));
  // part1 holds a column number, not a name, so it is still 2 for the second column.
  EXPECT_EQ(run("select part1 from sysindexes where idxname = 'rname'"), (Rows{{"2"}}));
  EXPECT_EQ(failure_of("insert into r values (1, 'c')"),
            "sqlite " + std::to_string(SQLITE_CONSTRAINT_PRIMARYKEY));

  run("create temp table rt (a int)");
  run("rename column rt.a to b");
  EXPECT_EQ(tr("select b from rt").columns.at(0).name, "b");

  struct Case {
    const char *text;
    int code;
    // The last case gives no table for the column, which is a syntax error without a name to
    // report, so sqlerrm is empty.
    const char *errm;
  } errors[] = {
      {"rename column nosuch.a to b", -206, "nosuch"},
      {"rename column r.nosuch to b", -217, "nosuch"},
      {"rename column r.num to label", -328, "label"},
      {"rename column r to b", -201, ""},
  };
  for (const auto &c : errors) {
    SCOPED_TRACE(c.text);
    const Error e = error_of(c.text);
    EXPECT_EQ(e.sqlcode, c.code);
    EXPECT_EQ(e.sqlerrm, c.errm);
  }
}

// Temporary tables stay out of the database's catalog, and so do their
// indexes; the index names still share the name space of every index.
TEST_F(Alter, TemporaryIndexesWorkOutsideTheCatalog) {
  run("create temp table tx (a int, b char(4))");
  run("create unique index tix on tx (a)");
  run("insert into tx values (1, 'x')");
  // The refusal shows that the index really exists in SQLite, since the catalog queries that
  // follow find no trace of it.
  EXPECT_EQ(failure_of("insert into tx values (1, 'y')"),
            "sqlite " + std::to_string(SQLITE_CONSTRAINT_UNIQUE));
  EXPECT_EQ(run("select count(*) from sysindexes where idxname = 'tix'"), (Rows{{"0"}}));
  EXPECT_EQ(run("select count(*) from systables where tabname = 'tx'"), (Rows{{"0"}}));
  // The column differs from the first index, so only the name can clash. The check can't rely on
  // sysindexes, which has no row for tix.
  EXPECT_EQ(error_of("create index tix on tx (b)").sqlcode, -316);
  run("drop index tix");
  // This is the row refused earlier; it goes in now because the unique index is gone.
  run("insert into tx values (1, 'y')");
  EXPECT_EQ(run("select count(*) from tx"), (Rows{{"2"}}));
}

}  // namespace
}  // namespace esql::sql::test
