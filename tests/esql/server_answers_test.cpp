// Everyday statements through the C entry points, answered as an Informix
// server answers them: character values cut to their column or refused in
// an ANSI database, substring targets, correlated subqueries, one-row
// subqueries, exact DECIMAL arithmetic, described types that hold every
// branch.
#include <sqlite3.h>

#include "session.h"

namespace esql_test {
namespace {

// Each test calls make() itself, since the logging mode decides which answers are right; only the
// test of unique nulls builds its own databases.
class ServerAnswersTest : public ServerTest {
 protected:
  // The rows of u are uneven on purpose: id 1 has one, id 2 has two and id 3 has none. The
  // subquery and outer join tests count on this, so changing a row here changes their expected
  // strings.
  void make(const std::string &mode) {
    connect_and_create("answers", mode);
    exec("create table t (id int, c char(5), v varchar(5), d decimal(6,2))");
    exec("create table u (id int, z int)");
    exec("insert into t values (1, 'one', 'one', 0.10)");
    exec("insert into t values (2, 'two', 'two', 0.20)");
    exec("insert into t values (3, 'three', 'three', 0.30)");
    exec("insert into u values (1, 10)");
    exec("insert into u values (2, 20)");
    exec("insert into u values (2, 21)");
    // An ANSI database is in a transaction without any BEGIN WORK, so the rows must be committed
    // before a test provokes errors. The other modes have no open transaction here.
    if (mode == "ansi") exec("commit work");
  }
  // Hands the code back instead of judging it, so a test can expect a failure such as -284.
  int run(const std::string &sql) { return sqli_exec_immed(sql.c_str()); }
};

TEST_F(ServerAnswersTest, LongCharacterValuesAreCutToTheColumn) {
  make("");
  ASSERT_EQ(run("insert into t (id, c, v) values (4, 'abcdefgh', 'abcdefgh')"), 0);
  // c arrives as 'one  xyz' and is cut back to 'one  ', while the unpadded v becomes 'onexyz' and
  // keeps 'onexy'.
  ASSERT_EQ(run("insert into t (id, c, v) select 5, c || 'xyz', v || 'xyz' from t where id = 1"),
            0);
  // A CHAR(5) is blank-padded to five characters before it is extended.
  ASSERT_EQ(run("update t set c = c || 'zzzz', v = 'ABCDEFGH' where id = 2"), 0);
  // length() leaves trailing blanks out, hence 3 for rows 2 and 5 although the column is five
  // wide.
  EXPECT_EQ(query("select id, c, v, length(c) from t where id in (2, 4, 5) order by id"),
            "2|two|ABCDE|3;4|abcde|abcde|5;5|one|onexy|3");
  EXPECT_EQ(query("select id from t where c = 'abcde'"), "4");
}

TEST_F(ServerAnswersTest, LongCharacterValuesAreRefusedInAnAnsiDatabase) {
  make("ansi");
  // One statement for each way a value reaches a column: VALUES, INSERT ... SELECT and UPDATE. The
  // second is too long by a single character ('onexyz' in five).
  for (const char *sql : {"insert into t (id, c) values (4, 'abcdefgh')",
                          "insert into t (id, v) select 5, v || 'xyz' from t where id = 1",
                          "update t set c = c || 'zzzz' where id = 2"})
    EXPECT_EQ(run(sql), -1279) << sql;
  // A refused statement leaves nothing behind: no row 4 or 5, and row 2 still holds 'two'.
  EXPECT_EQ(query("select id, c from t order by id"), "1|one;2|two;3|three");
}

TEST_F(ServerAnswersTest, SubstringTargetsReplaceCharacters) {
  make("log");
  // Positions count from 1 and both ends are included: 'hr' in 'three' gives way to 'RO'.
  ASSERT_EQ(run("update t set c[2,3] = 'RO' where id = 3"), 0) << sqlcode();
  // The stored value is 'two  ', so writing position 5 leaves the blank at position 4 in place.
  ASSERT_EQ(run("update t set c[5] = 'S' where id = 2"), 0) << sqlcode();
  EXPECT_EQ(query("select c from t where id in (2, 3) order by id"), "two S;tROee");
}

TEST_F(ServerAnswersTest, CorrelatedSubqueriesSeeTheOuterRow) {
  make("log");
  // The count is taken anew for each row of t; id 3 has no match and gets 0, not null.
  ASSERT_EQ(run("update t set d = (select count(*) from u where u.id = t.id)"), 0);
  EXPECT_EQ(query("select id, d from t order by id"), "1|1;2|2;3|0");
  ASSERT_EQ(run("delete from t where not exists (select 1 from u where u.id = t.id)"), 0);
  EXPECT_EQ(fnsqlca()->sqlerrd[2], 1);
  // For id 1 the subquery keeps z > 10, which leaves only ids of 2, so row 1 fails. For id 2 it
  // keeps z > 20, the row with 21, and 2 is found.
  EXPECT_EQ(query("select id from t where id in (select id from u where z > t.id * 10)"), "2");
  EXPECT_EQ(query("select id from t order by id"), "1;2");
}

TEST_F(ServerAnswersTest, AValueSubqueryOfMoreThanOneRowFails) {
  make("log");
  EXPECT_EQ(query("select (select z from u) from t"), "error -284/0");
  EXPECT_EQ(query("select id from t where id > (select id from u)"), "error -284/0");
  // z < 21 leaves id 2 with the single value 20, so the subquery is legal again. No row at all, as
  // for id 3, is null and not an error.
  EXPECT_EQ(query("select id, (select z from u where u.id = t.id and z < 21) from t order by 1"),
            "1|10;2|20;3|<null>");
  EXPECT_EQ(run("update t set id = (select id from u)"), -284);
}

TEST_F(ServerAnswersTest, DecimalArithmeticAndComparisonAreExact) {
  make("log");
  exec("create table s (a decimal(6,2), b decimal(6,2), c decimal(6,2), m money(8,2))");
  exec("insert into s values (0.10, 0.20, 0.30, 0.10)");
  // In binary floating point 0.1 + 0.2 is not equal to 0.3, so this count would be 0.
  EXPECT_EQ(query("select count(*) from s where a + b = c"), "1");
  EXPECT_EQ(query("select count(*) from s where c - a - b = 0 and m + m + m = c"), "1");
  // The filter must keep all three rows; losing one to rounding would change the sum of 0.6.
  EXPECT_EQ(query("select sum(d), avg(d) from t where d + 0.1 - 0.1 = d"), "0.6|0.2");
  exec("update s set a = a + b");
  EXPECT_EQ(query("select count(*) from s where a = c"), "1");
}

TEST_F(ServerAnswersTest, ConditionalDdl) {
  make("log");
  // The order matters: each repeated statement meets the state its predecessor left. The second
  // CREATE of ti and of tv differs in its column, yet succeeds because the name is taken.
  for (const char *sql :
       {"create table if not exists t (x int)", "create index if not exists ti on t (id)",
        "create index if not exists ti on t (c)",
        "create view if not exists tv as select id from t",
        "create view if not exists tv as select c from t", "drop view if exists tv",
        "drop view if exists tv", "drop index if exists ti", "drop index if exists ti",
        "drop table if exists nosuch"})
    EXPECT_EQ(run(sql), 0) << sql << ": " << sqlcode();
  // Three rows show that the CREATE TABLE with another column left the existing t alone.
  EXPECT_EQ(query("select count(*) from t"), "3");
  EXPECT_EQ(run("drop table if exists t"), 0);
  EXPECT_EQ(run("select * from t"), -206);
}

TEST_F(ServerAnswersTest, ASecondNullInAUniqueColumnIsADuplicate) {
  for (const char *mode : {"", "log"}) {
    SCOPED_TRACE(*mode ? "logged" : "not logged");
    // Ends the connection of the previous pass before the next database is made.
    sqlexit();
    connect_and_create(*mode ? "logged" : "plain", mode);
    exec("create table k (id int, a int unique)");
    exec("insert into k values (1, null)");
    // SQLite's own unique indexes accept many nulls, so this rule has to come from the runtime.
    // The SQL code depends on logging, the ISAM code does not.
    EXPECT_EQ(run("insert into k values (2, null)"), *mode ? -268 : -239);
    EXPECT_EQ(isam(), -100);
    exec("insert into k values (3, 3)");
    EXPECT_EQ(run("update k set a = null where id = 3"), *mode ? -268 : -239);
    EXPECT_EQ(query("select id, a from k order by id"), "1|<null>;3|3");
  }
}

TEST_F(ServerAnswersTest, UpdateStatisticsFillsNrows) {
  make("log");
  // Three rows are already in t: inserting does not move nrows, only UPDATE STATISTICS does.
  EXPECT_EQ(query("select nrows from systables where tabname = 't'"), "0");
  exec("update statistics for table t");
  EXPECT_EQ(query("select tabname, nrows from systables where tabname in ('t', 'u') order by 1"),
            "t|3;u|0");
  exec("update statistics");
  EXPECT_EQ(query("select nrows from systables where tabname = 'u'"), "3");
}

TEST_F(ServerAnswersTest, SysconstraintsIsInTheCatalogOfNewAndOlderDatabases) {
  make("log");
  exec("create table p (k int primary key, n int not null)");
  const char *list =
      "select c.constrtype, c.idxname from sysconstraints c, systables t where c.tabid = t.tabid "
      "and t.tabname = 'p' order by c.constrid";
  EXPECT_EQ(query(list), "P|p_p;N|<null>");
  // A database file made before the table was part of the catalog.
  exec("close database");
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/srv/answers.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "drop table sysconstraints", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  exec("database answers");
  // The table is back but empty: the constraints of p are not reconstructed, while those created
  // from now on are recorded.
  EXPECT_EQ(query("select count(*) from sysconstraints"), "0");
  exec("create table q (k int unique)");
  EXPECT_EQ(query("select constrtype from sysconstraints"), "U");
}

// A program sizes its buffers from DESCRIBE: every branch of DECODE, CASE
// and NVL must fit.
TEST_F(ServerAnswersTest, ABufferSizedFromTheDescriptionHoldsEveryBranch) {
  make("log");
  const char *sql =
      "select decode(id, 1, 'o', 2, 'two', 'other'), case when id = 1 then 'a' else 'longer' end, "
      "nvl(c, 'a long default') from t order by id";
  ifx_cursor_t *st = sqli_prep(1, "dec_s", sql, nullptr, nullptr, -1, 1, 0);
  ASSERT_NE(st, nullptr) << sqlcode();
  ifx_sqlda_t *desc = nullptr;
  ASSERT_EQ(sqli_describe_stmt(1, st, &desc, 0), SQ_SELECT);
  ASSERT_EQ(desc->sqld, 3);
  std::vector<std::vector<char>> bufs;
  for (int i = 0; i < desc->sqld; ++i) {
    ifx_sqlvar_t &v = desc->sqlvar[i];
    EXPECT_EQ(v.sqltype, SQLCHAR) << i;
    bufs.emplace_back(static_cast<std::size_t>(v.sqllen) + 1);
    v.sqllen += 1;  // room for the terminator, as a program allocates it
    // Growing bufs moves the inner vectors without moving their characters, so pointers stored
    // earlier stay valid.
    v.sqldata = bufs.back().data();
  }
  // The longest branch plus the terminator: 'other' is 5 + 1, 'longer' 6 + 1, and 'a long default'
  // 14 + 1, although c itself is only five wide.
  EXPECT_EQ(desc->sqlvar[0].sqllen, 6);
  EXPECT_EQ(desc->sqlvar[1].sqllen, 7);
  EXPECT_EQ(desc->sqlvar[2].sqllen, 15);
  ifx_cursor_t *cur = sqli_curs_locate(1, "dec_c", 0);
  ASSERT_EQ(sqli_curs_decl_dynm(1, cur, "dec_c", st, 0, 0), 0);
  ASSERT_EQ(sqli_curs_open(1, cur, nullptr, nullptr, nullptr, 0, 0), 0);
  std::string rows;
  // An error ends the loop just as the last row does; the comparison of rows below then catches
  // it.
  while (sqli_curs_fetch(1, cur, nullptr, desc, nullptr, nullptr) == 0) {
    EXPECT_EQ(fnsqlca()->sqlwarn.sqlwarn1, ' ') << "a value was cut";
    for (auto &b : bufs) rows += std::string(b.data()) + "|";
    rows += ";";
  }
  EXPECT_EQ(rows,
            "o    |a     |one           |;two  |longer|two           |;other|longer|three         "
            "|;");
  sqli_curs_close(1, cur);
  ifx_free_sqlda(desc);
}

TEST_F(ServerAnswersTest, FunctionsCastsAndNullOrdering) {
  make("log");
  exec("insert into t (id) values (4)");
  // A start of 0 acts like 1 in substr, and char_length counts the padding that length() ignores,
  // so it gives 5 for 'one'.
  EXPECT_EQ(query("select substr(v, 0, 2), substring(v from 2 for 2), char_length(c), "
                  "initcap(v), lpad(v, 5, '-'), rpad(v, 4, '.'), hex(id), nullif(id, 1) "
                  "from t where id = 1"),
            "on|ne|5|One|--one|one.|0x00000001|<null>");
  EXPECT_EQ(query("select trim(leading 't' from v), trim(trailing 'e' from v), trim(both 't' "
                  "from 'tot') from t where id = 3"),
            "hree|thr|o");
  // The cast drops the fraction of 0.30, and id::char(3) is padded to '3  ' before the bar is
  // appended.
  EXPECT_EQ(query("select cast(d as integer), id::char(3) || '|', cast('2' as smallint) + 1 "
                  "from t where id = 3"),
            "0|3  ||3");
  // Row 4 was inserted without c and is the only null, so it alone shows where nulls are placed.
  EXPECT_EQ(query("select id from t order by c nulls last, id"), "1;3;2;4");
  EXPECT_EQ(query("select id from t order by c desc nulls first"), "4;2;3;1");
}

TEST_F(ServerAnswersTest, InformixOuterJoinsNestAndKeepEveryDominantRow) {
  make("log");
  exec("create table w (z int, note char(4))");
  exec("insert into w values (20, 'x')");
  // w hangs on u and u on t. A u row without a partner in w stays with a null note (10 and 21),
  // and id 3 loses both.
  EXPECT_EQ(query("select t.id, u.z, w.note from t, outer (u, outer w) "
                  "where t.id = u.id and u.z = w.z order by 1, 2"),
            "1|10|<null>;2|20|x;2|21|<null>;3|<null>|<null>");
  // t.id > 1 restricts the dominant table and removes row 1. u.z > 20 only limits which u rows
  // match, so id 3 stays with a null.
  EXPECT_EQ(query("select t.id, u.z from t, outer u where (t.id = u.id and t.id > 1) "
                  "and u.z > 20 order by 1"),
            "2|21;3|<null>");
}

TEST_F(ServerAnswersTest, PlainMistakesAreRefused) {
  make("log");
  exec("create view g (id, n) as select id, count(*) from u group by id");
  // The /0 expected below means that no ISAM error accompanies these codes.
  struct Case {
    const char *sql;
    int code;
  } cases[] = {
      {"select id from t union select id from u order by id", -309},
      {"select id, count(*) from t", -294},
      {"select distinct c from t order by id", -309},
      {"select sum(c) from t", -1260},
      {"select t.id from t, outer u, outer g where t.id = u.id and u.id = g.id", -201},
      {"select rowid, n from g", -205},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(query(c.sql), "error " + std::to_string(c.code) + "/0") << c.sql;
    EXPECT_NE(message(c.code).find('\n'), std::string::npos) << c.code;
  }
}

}  // namespace
}  // namespace esql_test
