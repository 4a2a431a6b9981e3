// Everyday statements answered as an Informix server answers them: values
// cut to their column (or refused in ANSI mode), substring targets,
// correlated subqueries, one-row subqueries, exact DECIMAL arithmetic.
#include <cstdlib>

#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

// Runs statements for their result or their server error code, with each test or derived fixture
// making its own tables. Failures reach code_of() by two routes: an Error thrown by translation,
// or an SQLite failure whose message may begin with a server code. Both become one number, so a
// test need not know which side refused the statement. A statement that succeeds has really been
// run, and its changes stay for the rest of the test.
class ServerAnswers : public SqlFixture {
 protected:
  // The server code a statement fails with (from the translation or from a
  // function while it runs), 0 when it runs.
  int code_of(const std::string &text) {
    try {
      run(text);
    } catch (const Error &e) {
      return e.sqlcode;
    } catch (const SqliteFailure &f) {
      // A message from an SQL function begins with the server code, which atoi reads with its
      // sign. SQLite's own messages begin with words, such as "UNIQUE constraint failed", and give
      // 0, so the extended code is used for them.
      const int code = std::atoi(f.message.c_str());
      return code ? code : f.extended_code;  // SQLite's own, a constraint
    }
    return 0;
  }
};

// Runs the same test with settings.ansi off and on. The four character types in t are all five
// wide, so one long value shows the same cut in each.
class CharacterLengths : public ServerAnswers, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Set before anything is translated, so the tables are also created and filled in the mode
    // under test.
    settings.ansi = GetParam();
    ServerAnswers::SetUp();
    run("create table t (id int, c char(5), v varchar(5), n nchar(5), nv nvarchar(5, 1))");
    run("create table src (long_text varchar(20), d date)");
    run("insert into src values ('abcdefghij', '01/02/2003')");
    // The short row with id 1 is what the UPDATE case changes, and the cleanup between cases has
    // to keep it.
    run("insert into t values (1, 'ab', 'ab', 'ab', 'ab')");
  }
};

// Every way a value reaches a character column: a literal, an expression, a
// column of another table, INSERT ... SELECT, UPDATE.
TEST_P(CharacterLengths, LongValuesAreCutOrRefusedInAnsiMode) {
  // Each statement tries to leave a row with id 2. The UPDATE has to stay last: its cleanup
  // empties the table, and a later case of its kind would find no row to change.
  const char *statements[] = {
      "insert into t values (2, 'abcdefgh', 'abcdefgh', 'abcdefgh', 'abcdefgh')",
      "insert into t values (2, 'abc' || 'defgh', 'abc' || 'defgh', 'abcde' || 'fgh', "
      "'abcde' || 'fgh')",
      "insert into t select 2, long_text, long_text, long_text, long_text from src",
      "update t set id = 2, c = (select long_text from src), v = 'abcdefgh', "
      "n = 'abcd' || 'efgh', nv = (select long_text from src)",
  };
  for (const char *sql : statements) {
    SCOPED_TRACE(sql);
    run("delete from t where id = 2");
    if (GetParam()) {
      // In ANSI mode the whole statement is refused, and the count below shows that no shortened
      // row was left behind.
      EXPECT_EQ(code_of(sql), -1279);
      EXPECT_EQ(run("select count(*) from t where id = 2"), (Rows{{"0"}}));
      continue;
    }
    // The checks below read the row this statement writes, so there is no point in going on
    // without it.
    ASSERT_EQ(code_of(sql), 0);
    EXPECT_EQ(run("select c, v, n, nv, length(c), length(v) from t where id = 2"),
              (Rows{{"abcde", "abcde", "abcde", "abcde", "5", "5"}}));
    // Searching for the short text shows that the stored value itself was cut, not just the text
    // handed back.
    EXPECT_EQ(run("select count(*) from t where c = 'abcde' and v = 'abcde' and n = 'abcde'"),
              (Rows{{"1"}}));
    // Moves the row back to id 1 and then removes it because its c is no longer 'ab'. After an
    // insert case the original 'ab' row survives this; after the UPDATE case that row was itself
    // the changed one, so nothing remains.
    run("update t set id = 1 where id = 2");
    run("delete from t where id = 1 and c <> 'ab'");
  }
  // Values that fit are kept as given, a CHAR without its trailing blanks;
  // a date becomes its DBDATE text.
  run("delete from t");
  // Each value fits its column, so ANSI mode accepts this row too. The CHAR loses its blanks,
  // while the VARCHAR keeps both of them.
  ASSERT_EQ(code_of("insert into t values (3, 'ab   ', 'ab  ', 'abcde', 'a')"), 0);
  // The date turns into the ten characters 01/02/2003, too long for either column: cut to '01/02'
  // in one mode, refused in the other.
  ASSERT_EQ(code_of("insert into t (id, c, v) select 4, d, d from src"), GetParam() ? -1279 : 0);
  EXPECT_EQ(run("select c, v, n, nv from t where id = 3"), (Rows{{"ab", "ab  ", "abcde", "a"}}));
  if (!GetParam()) {
    EXPECT_EQ(run("select c, v from t where id = 4"), (Rows{{"01/02", "01/02"}}));
  }
}

// The lambda supplies the readable suffixes; without it the two runs would be named 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, CharacterLengths, ::testing::Values(false, true),
                         [](const auto &p) { return p.param ? "ansi" : "not_ansi"; });

TEST_F(ServerAnswers, SubstringTargetsReplaceTheirCharacters) {
  run("create table t (id int, c char(6), v varchar(8))");
  run("insert into t values (1, 'abcdef', 'abcdef')");
  run("insert into t values (2, 'ab', 'ab')");
  // The cases build on each other and must keep their order. Row 1 goes from 'abcdef' to 'aROdef',
  // then 'aXOdef' because a single position takes only the X of 'XYZ'. Next 'q' is padded to fill
  // positions 5 and 6, giving 'aXOdq' once the trailing blank is dropped. In row 2 the gap at
  // position 3 is filled with a blank before 'zz'.
  struct Case {
    const char *sql;
    const char *id;
    const char *want;
  } cases[] = {
      {"update t set c[2,3] = 'RO' where id = 1", "1", "aROdef"},
      {"update t set c[2] = 'XYZ' where id = 1", "1", "aXOdef"},
      {"update t set c[5,6] = 'q' where id = 1", "1", "aXOdq"},
      {"update t set c[4,5] = 'zz' where id = 2", "2", "ab zz"},
      {"update t set c[1,2] = 'A' || 'B', v[2,3] = 'YY' where id = 1", "1", "ABOdq"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    run(c.sql);
    EXPECT_EQ(run(std::string("select c from t where id = ") + c.id), (Rows{{c.want}}));
  }
  // The last case sets a part of two columns in one UPDATE; the loop looked only at c, so v is
  // checked here.
  EXPECT_EQ(run("select v from t where id = 1"), (Rows{{"aYYdef"}}));
  // The refused targets start at 0, run backwards, pass the end of a CHAR(6), or take a part of an
  // INT.
  for (const char *bad : {"update t set c[0,2] = 'x'", "update t set c[3,2] = 'x'",
                          "update t set c[6,7] = 'x'", "update t set id[1] = 1"})
    EXPECT_EQ(code_of(bad), -201) << bad;
}

// The rows of u are chosen so that t.x = 1 has one match, 2 has two and 3 has none. One, many and
// no subquery rows are thus met by the same outer table.
class Correlated : public ServerAnswers {
 protected:
  void SetUp() override {
    ServerAnswers::SetUp();
    run("create table t (x int, y int, name char(10))");
    run("create table u (x int, z int)");
    for (const char *r : {"1, 10, 'one'", "2, 20, 'two'", "3, 30, 'three'"})
      run(std::string("insert into t values (") + r + ")");
    for (const char *r : {"1, 100", "2, 200", "2, 201"})
      run(std::string("insert into u values (") + r + ")");
  }
};

// The subquery sees the row of the statement around it, in every kind of
// statement and with every kind of test; a subquery over the same table
// under another name still reaches the outer row.
TEST_F(Correlated, SubqueriesSeeTheOuterRow) {
  // Changes stay in place from case to case, so the order matters. The delete removes x = 3, the
  // next update sets y to the counts 1 and 2, and the one after sets both to 0. The final delete
  // then compares 0 with count + 1, which is 2 and 3, and so empties the table. An unqualified x
  // inside a subquery means the column of u, the nearer table.
  struct Case {
    const char *change;  // run first, then the query checks what it did
    const char *query;
    Rows want;
  } cases[] = {
      {"",
       "select x from t where exists (select 1 from u where u.x = t.x) order by x",
       {{"1"}, {"2"}}},
      {"", "select x from t where x in (select x from u where u.z > t.y * 10) order by x", {{"2"}}},
      {"",
       "select x, (select max(z) from u where u.x = t.x) from t order by x",
       {{"1", "100"}, {"2", "201"}, {"3", "NULL"}}},
      {"",
       "select x from t where y < (select min(z) from u where x = t.x) order by 1",
       {{"1"}, {"2"}}},
      {"",
       "select x from t a where exists (select 1 from t b where b.x = a.x + 1) order by 1",
       {{"1"}, {"2"}}},
      {"", "select x from t where exists (select 1 from t t2 where t2.x = t.x + 2)", {{"1"}}},
      {"delete from t where not exists (select 1 from u where u.x = t.x)",
       "select x from t order by x",
       {{"1"}, {"2"}}},
      {"update t set y = (select count(*) from u where u.x = t.x)",
       "select x, y from t order by x",
       {{"1", "1"}, {"2", "2"}}},
      {"update t set y = 0 where x in (select x from u where z = t.x * 100)",
       "select x, y from t order by x",
       {{"1", "0"}, {"2", "0"}}},
      {"delete from t where y < (select count(*) from u where u.x = t.x) + 1",
       "select x from t order by x",
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.change) + " / " + c.query);
    // The plain queries have an empty change and leave the table alone.
    if (*c.change) run(c.change);
    EXPECT_EQ(run(c.query), c.want);
  }
}

TEST_F(Correlated, AValueSubqueryOfMoreThanOneRowIsRefused) {
  // SQLite by itself would take the first row of such a subquery, so the refusal has to come from
  // the translation or its functions. In the third statement only the outer row x = 2 has two
  // matches, and that one row is enough to fail it.
  for (const char *sql :
       {"select (select x from u) from t", "select x from t where x > (select x from u)",
        "select x from t where x = (select x from u where u.x = t.x)",
        "update t set y = (select z from u where u.x = 2)"})
    EXPECT_EQ(code_of(sql), -284) << sql;
  // The extra filter drops 201 and leaves a single row for x = 2, so the query is allowed. No row
  // at all is no error either: x = 3 gets NULL.
  EXPECT_EQ(run("select x, (select z from u where u.x = t.x and z < 201) from t order by 1"),
            (Rows{{"1", "100"}, {"2", "200"}, {"3", "NULL"}}));
  // The subquery is limited by its WHERE, not by its select list: one row of u has z = 100, so it
  // gives a single 10, which matches y in the first row of t.
  EXPECT_EQ(run("select count(*) from t where y = (select 10 from u where z = 100)"),
            (Rows{{"1"}}));
}

// DECIMAL and MONEY arithmetic runs in decimal arithmetic at every
// precision, so sums, differences and comparisons are exact.
TEST_F(ServerAnswers, DecimalArithmeticIsExact) {
  // In binary floating point 0.1 + 0.2 is not equal to 0.3, so the first comparisons would miss
  // rows if a double were involved. Column w holds 21 significant digits, more than a double can
  // keep.
  run("create table d (a decimal(6,2), b decimal(6,2), c decimal(6,2), m money(8,2), "
      "w decimal(30,10), i int)");
  run("insert into d values (0.10, 0.20, 0.30, 0.10, 0.1, 3)");
  run("insert into d values (1.10, 2.20, 3.30, 2.20, 12345678901234567890.1, 7)");
  // Worked values: 1.10 * 1.05 is 1.155, which rounds to 1.16 and truncates to 1.1. Dividing two
  // integers keeps the fraction, so 3 / 4 is 0.75 where SQLite's own division would give 0. The
  // quotient 1 / 3 stops after 32 digits.
  struct Case {
    const char *sql;
    Rows want;
  } cases[] = {
      {"select count(*) from d where a + b = c", {{"2"}}},
      {"select count(*) from d where c - b = a", {{"2"}}},
      {"select count(*) from d where a + m = c - b + m", {{"2"}}},
      {"select count(*) from d where a * 3 = c", {{"2"}}},
      {"select count(*) from d where c / 3 = a", {{"2"}}},
      {"select a + b from d where i = 3", {{"0.3"}}},
      {"select sum(a) + sum(b) - sum(c) from d", {{"0.0"}}},
      {"select sum(a + b) from d", {{"3.6"}}},
      {"select avg(a) from d", {{"0.6"}}},
      {"select w + 0.2 from d order by 1", {{"0.3"}, {"12345678901234567890.3"}}},
      {"select w * 10 from d where w > 1", {{"123456789012345678901"}}},
      {"select 1 / 3 from d where i = 3", {{"0.33333333333333333333333333333333"}}},
      {"select i / 4 from d order by 1", {{"0.75"}, {"1.75"}}},
      {"select -w, abs(-w) from d where w > 1",
       {{"-12345678901234567890.1", "12345678901234567890.1"}}},
      {"select round(w, 0), trunc(w * 3, 0) from d where w > 1",
       {{"12345678901234567890", "37037036703703703670"}}},
      {"select round(a * 1.05, 2), trunc(a * 1.05, 1) from d where i = 7", {{"1.16", "1.1"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(run(c.sql), c.want);
  }
  // A result stored into a column is fitted to its scale.
  run("update d set a = a * 1.005, m = m / 3");
  // Storing rounds to the scale of two: 0.1005 becomes 0.10, shown as 0.1, and 1.1055 becomes
  // 1.11. The MONEY values 0.0333 and 0.7333 become 0.03 and 0.73.
  EXPECT_EQ(run("select a, m from d order by a"), (Rows{{"0.1", "0.03"}, {"1.11", "0.73"}}));
  EXPECT_EQ(code_of("select a / 0 from d"), -1202);
}

}  // namespace
}  // namespace esql::sql::test

namespace esql::sql::test {
namespace {

TEST_F(ServerAnswers, IfExistsAndIfNotExistsMakeDdlConditional) {
  // The cases form one sequence: each object is created twice and later dropped, and the repeat
  // must succeed quietly. The second CREATE often differs from the first, since an existing object
  // is not compared with the new definition. The index and the view are dropped before the table
  // they depend on.
  struct Case {
    const char *sql;
    int code;  // the answer without the IF clause, or 0
  } cases[] = {
      {"create table if not exists t (a int unique)", 0},
      {"create table if not exists t (a char(3))", 0},
      {"create view if not exists v as select a from t", 0},
      {"create view if not exists v as select 1 x from t", 0},
      {"create index if not exists i on t (a)", 0},
      {"create unique index if not exists i on t (a)", 0},
      {"create temp table if not exists tt (a int)", 0},
      {"create temp table if not exists tt (b int)", 0},
      {"drop index if exists i", 0},
      {"drop index if exists i", 0},
      {"drop view if exists v", 0},
      {"drop view if exists v", 0},
      {"drop table if exists t", 0},
      {"drop table if exists t", 0},
      {"drop table if exists tt", 0},
      {"drop table if exists nosuch", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(code_of(c.sql), c.code) << c.sql;
  // The catalog must agree with the drops: no entry may remain for the tables or the view.
  EXPECT_EQ(run("select count(*) from systables where tabname in ('t', 'v', 'tt')"), (Rows{{"0"}}));
  // The IF clause decides only whether the object is there.
  run("create table if not exists t (a int)");
  // Without the IF clause the same statement fails, because t exists again.
  EXPECT_EQ(code_of("create table t (a int)"), -310);
  EXPECT_EQ(code_of("drop view if exists t"), 0);  // a table, not a view
  // This query works only if t survived the DROP VIEW above.
  EXPECT_EQ(run("select count(*) from t"), (Rows{{"0"}}));
  EXPECT_EQ(code_of("drop index nosuch"), -319);
  // The clause does not make the table name optional, so this is a syntax error.
  EXPECT_EQ(code_of("create table if not exists (a int)"), -201);
}

// A unique index in SQLite accepts any number of NULL keys, while these tests expect a second
// equal key with NULL to be refused, for a column constraint and for a two-column index alike.
TEST_F(ServerAnswers, AUniqueKeyHoldsOneNull) {
  run("create table t (id int, a int unique, b char(3), c int)");
  run("create unique index ibc on t (b, c)");
  run("insert into t values (1, null, null, 1)");
  // The first insert repeats the NULL in a; its (b, c) pair is new. The second has a new a but
  // repeats the pair (NULL, 1) of row 1.
  for (const char *sql :
       {"insert into t values (2, null, 'x', 2)", "insert into t values (3, 3, null, 1)"})
    EXPECT_NE(code_of(sql), 0) << sql;
  run("insert into t values (4, 4, null, 2)");  // another key: (NULL, 2)
  run("insert into t values (5, 5, 'x', 1)");
  // The rule holds for UPDATE as well: row 1 already has the one NULL allowed in a.
  EXPECT_NE(code_of("update t set a = null where id = 5"), 0);
  // Rows 1, 4 and 5 remain; the refused statements added nothing.
  EXPECT_EQ(run("select count(*) from t"), (Rows{{"3"}}));
  // The rule for (b, c) goes away with its index. The insert below repeats (NULL, 1), and run()
  // would throw if it were still refused.
  run("drop index ibc");
  run("insert into t values (6, 6, null, 1)");
}

TEST_F(ServerAnswers, UpdateStatisticsCountsTheRows) {
  run("create table t (a int)");
  run("create table u (a int)");
  for (int i = 0; i < 3; ++i) run("insert into t values (1)");
  run("insert into u values (1)");
  run("update statistics for table t");
  // The count is a stored figure, not a live one: u already has a row but shows 0.0 because only t
  // was counted.
  EXPECT_EQ(run("select tabname, nrows from systables where tabname in ('t', 'u') order by 1"),
            (Rows{{"t", "3.0"}, {"u", "0.0"}}));
  // Without a table name all tables are counted, so u now catches up.
  run("update statistics medium");
  EXPECT_EQ(run("select nrows from systables where tabname = 'u'"), (Rows{{"1.0"}}));
  EXPECT_EQ(code_of("update statistics for table nosuch"), -206);
}

TEST_F(ServerAnswers, SysconstraintsListsTheConstraints) {
  // Table p has one constraint of each kind, and r refers to p once from a column and once from a
  // table clause. Both forms must be listed as R.
  run("create table p (k int primary key, n char(5) not null, u int unique, "
      "c int check (c > 0))");
  run("create table r (k int references p, m int, foreign key (m) references p (k))");
  // The order is by constrid, not by position in the CREATE TABLE: the NOT NULL of n is written
  // second but comes last for p. Only the primary key and the unique constraint name an index.
  EXPECT_EQ(run("select t.tabname, c.constrtype, c.idxname from sysconstraints c, systables t "
                "where c.tabid = t.tabid order by c.constrid"),
            (Rows{{"p", "P", "p_p"},
                  {"p", "U", "u_p_1"},
                  {"p", "C", "NULL"},
                  {"p", "N", "NULL"},
                  {"r", "R", "NULL"},
                  {"r", "R", "NULL"}}));
  run("drop table r");
  // Dropping r takes its two entries along, leaving the four of p.
  EXPECT_EQ(run("select count(*) from sysconstraints"), (Rows{{"4"}}));
  // The catalog table is itself described in syscolumns, so a program can look up its columns like
  // those of a user table.
  EXPECT_EQ(
      run("select colname from syscolumns where tabid = (select tabid from systables where "
          "tabname = 'sysconstraints') order by colno"),
      (Rows{{"constrid"}, {"constrname"}, {"owner"}, {"tabid"}, {"constrtype"}, {"idxname"}}));
}

}  // namespace
}  // namespace esql::sql::test

namespace esql::sql::test {
namespace {

// Row 1 has a value in each column and row 2 has the NULLs. The text 'ab' is shorter than its
// CHAR(6), which lets the tests tell functions that count padding from those that ignore it.
class Functions : public ServerAnswers {
 protected:
  void SetUp() override {
    ServerAnswers::SetUp();
    run("create table f (id int, c char(6), v varchar(20), n int, d decimal(8,2), s smallint)");
    run("insert into f values (1, 'ab', 'hello world', 255, 1.25, 2)");
    run("insert into f values (2, NULL, 'x  ', -1, NULL, NULL)");
  }
};

TEST_F(Functions, StringFunctionsAnswerAsAServer) {
  // The padding of c shows in char_length, octet_length, || and rpad, which see six characters,
  // while length sees two. A start of 0 in substr means the same as 1. Padding functions also cut:
  // lpad(v, 4) keeps the first four characters. In rpad(v, 14, 'ab') three places are free, so the
  // fill is 'aba'. The date is a day number here too.
  struct Case {
    const char *expr;
    const char *want;  // for row 1
  } cases[] = {
      {"substr(v, 0, 3)", "hel"},
      {"substr(v, 1, 3)", "hel"},
      {"substr(v, 7)", "world"},
      {"substring(v from 7 for 3)", "wor"},
      {"char_length(c)", "6"},
      {"character_length(v)", "11"},
      {"octet_length(c)", "6"},
      {"length(c)", "2"},
      {"trim(leading 'h' from v)", "ello world"},
      {"trim(trailing 'd' from v)", "hello worl"},
      {"trim(both 'h' from 'hah')", "a"},
      {"trim(leading from '  a  ')", "a  "},
      {"trim('  a  ')", "a"},
      {"'[' || trim(leading from c) || ']'", "[ab    ]"},
      {"lpad(v, 13, '*')", "**hello world"},
      {"lpad(v, 4)", "hell"},
      {"rpad(v, 14, 'ab')", "hello worldaba"},
      {"rpad(c, 8, '.')", "ab    .."},
      {"initcap('hELLO wORLD 2nd-time')", "Hello World 2nd-Time"},
      {"nullif(n, 255)", "NULL"},
      {"nullif(n, 1)", "255"},
      {"hex(n)", "0x000000FF"},
      {"hex(-1)", "0xFFFFFFFF"},
      {"cast(d as integer)", "1"},
      {"cast(n as char(2))", "25"},
      {"cast('12.345' as decimal(5,2))", "12.35"},
      {"n::char(5) || '|'", "255  |"},
      {"'01/02/2003'::date", "37622"},
      {"cast(null as integer)", "NULL"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(run(std::string("select ") + c.expr + " from f where id = 1"), (Rows{{c.want}}));
  }
  // Row 1 holds 'hello world', which is no date, so the failure depends on the data; the next
  // statement fails for its target type.
  EXPECT_EQ(code_of("select cast(v as date) from f"), -1218);
  EXPECT_EQ(code_of("select cast(n as byte) from f"), -1260);
}

// The described type of DECODE, CASE and NVL holds every branch, so a
// buffer sized from it never cuts a result.
TEST_F(Functions, ConditionalsAreDescribedToHoldEveryBranch) {
  // Character branches take the longest length. Numeric ones must keep both the whole digits and
  // the scale: an INT needs ten digits and 1.5 one decimal, so the result is DECIMAL(11,1), or 11
  // * 256 + 1 = 2817. A FLOAT branch makes the result FLOAT, and a NULL branch adds nothing. The
  // substring functions are described with the full length of their source, whatever part is asked
  // for.
  struct Case {
    const char *expr;
    int16_t type;
    int32_t len;
  } cases[] = {
      {"decode(n, 1, 'o', 2, 'two', 'other')", SQLCHAR, 5},
      {"decode(n, 1, c, v)", SQLVCHAR, 20},
      {"decode(n, 1, s, n)", SQLINT, 4},
      {"decode(n, 1, s, d)", SQLDECIMAL, 8 * 256 + 2},
      {"decode(n, 1, n, 2, 1.5)", SQLDECIMAL, 11 * 256 + 1},
      {"decode(n, 1, d, 2.0e0)", SQLFLOAT, 8},
      {"case when n = 1 then 'a' when n = 2 then 'three' end", SQLCHAR, 5},
      {"case n when 1 then null else 'xy' end", SQLCHAR, 2},
      {"case when n > 0 then s else d end", SQLDECIMAL, 8 * 256 + 2},
      {"nvl(c, 'a much longer text')", SQLCHAR, 18},
      {"nvl(s, n)", SQLINT, 4},
      {"substring(c from 2 for 2)", SQLCHAR, 6},
      {"cast(n as varchar(20))", SQLVCHAR, 20},
      {"n::decimal(6,1)", SQLDECIMAL, 6 * 256 + 1},
      {"decode(n, 1, v, cast(c as char(300)))", SQLCHAR, 300},
      {"substr(cast(c as char(300)), 2)", SQLCHAR, 300},
      {"trim(v)", SQLVCHAR, 20},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    const Translation t = tr(std::string("select ") + c.expr + " from f");
    ASSERT_EQ(t.columns.size(), 1u);
    EXPECT_EQ(t.columns[0].sqltype, c.type);
    EXPECT_EQ(t.columns[0].sqllen, c.len);
  }
  // The first branch is one character long and the second row returns three, so a length taken
  // from the first branch alone would show up here.
  EXPECT_EQ(run("select decode(id, 1, 'o', 2, 'two', 'other') from f order by id"),
            (Rows{{"o"}, {"two"}}));
}

TEST_F(Functions, OrderByPlacesNullsFirstOrLast) {
  // NULL sorts below other values by default: first when ascending, last when descending. NULLS
  // FIRST or LAST overrides that in either direction, also when the column is named by its label
  // x.
  struct Case {
    const char *order;
    Rows want;
  } cases[] = {
      {"order by d", {{"2"}, {"1"}}},
      {"order by d nulls last", {{"1"}, {"2"}}},
      {"order by d desc nulls first", {{"2"}, {"1"}}},
      {"order by d desc", {{"1"}, {"2"}}},
      {"order by x nulls last", {{"1"}, {"2"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.order);
    // The cases list only the ids. The query also returns d, so each of the two possible orders is
    // expanded into its full rows before comparing.
    EXPECT_EQ(run(std::string("select id, d x from f ") + c.order),
              (c.want == Rows{{"2"}, {"1"}} ? Rows{{"2", "NULL"}, {"1", "1.25"}}
                                            : Rows{{"1", "1.25"}, {"2", "NULL"}}));
  }
  // After a UNION the sort column is given by position, and the NULLS clause must still be
  // accepted there.
  EXPECT_EQ(run("select id from f union select 3 from f order by 1 desc nulls last"),
            (Rows{{"3"}, {"2"}, {"1"}}));
  // NULLS needs FIRST or LAST after it.
  EXPECT_EQ(code_of("select id from f order by id nulls"), -201);
}

}  // namespace
}  // namespace esql::sql::test

namespace esql::sql::test {
namespace {

// Each level has a row without a partner: customer 3 has no order and order 11 has no item. A
// wrong join type therefore loses a row or fills a column that should be NULL.
class OuterJoins : public ServerAnswers {
 protected:
  void SetUp() override {
    ServerAnswers::SetUp();
    run("create table c (id int, name char(5))");
    run("create table o (id int, cid int)");
    run("create table i (oid int, qty int)");
    for (const char *r : {"1, 'ann'", "2, 'bob'", "3, 'cid'"})
      run(std::string("insert into c values (") + r + ")");
    for (const char *r : {"10, 1", "11, 1", "20, 2"})
      run(std::string("insert into o values (") + r + ")");
    for (const char *r : {"10, 5", "20, 7"}) run(std::string("insert into i values (") + r + ")");
  }
};

TEST_F(OuterJoins, FollowTheServersRules) {
  // In the nested case with qty > 6, order 10 has an item with quantity 5. The filter removes only
  // the item, so the order stays with NULL. In the group (o, i) order 11 has no item and
  // disappears, yet customer 1 still appears through order 10.
  struct Case {
    const char *sql;
    Rows want;
  } cases[] = {
      // Every dominant row appears; a filter on the subservient table only
      // nulls its columns.
      {"select c.id, o.id from c, outer o where c.id = o.cid and o.id > 10 order by 1, 2",
       {{"1", "11"}, {"2", "20"}, {"3", "NULL"}}},
      // A filter on the dominant table filters, in parentheses too.
      {"select c.id, o.id from c, outer o where (c.id = o.cid and c.id < 3) order by 1, 2",
       {{"1", "10"}, {"1", "11"}, {"2", "20"}}},
      {"select c.id, o.id from c, outer o where c.name = 'bob' and (c.id = o.cid)", {{"2", "20"}}},
      // Nested: items outer to orders, orders outer to customers.
      {"select c.id, o.id, i.qty from c, outer (o, outer i) "
       "where c.id = o.cid and o.id = i.oid order by 1, 2",
       {{"1", "10", "5"}, {"1", "11", "NULL"}, {"2", "20", "7"}, {"3", "NULL", "NULL"}}},
      {"select c.id, o.id, i.qty from c, outer (o, outer i) "
       "where c.id = o.cid and o.id = i.oid and i.qty > 6 order by 1, 2",
       {{"1", "10", "NULL"}, {"1", "11", "NULL"}, {"2", "20", "7"}, {"3", "NULL", "NULL"}}},
      // A group joined together: orders without items leave the customer
      // without orders.
      {"select c.id, o.id from c, outer (o, i) where c.id = o.cid and o.id = i.oid "
       "order by 1, 2",
       {{"1", "10"}, {"2", "20"}, {"3", "NULL"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(run(c.sql), c.want);
  }
  // An outer group that holds nothing but another outer has no table to lead the join.
  EXPECT_EQ(code_of("select * from c, outer (outer o)"), -201);
}

// Plain mistakes a server refuses rather than answer with rows.
TEST_F(OuterJoins, MistakesAreRefusedWithTheServersCodes) {
  // Rows of a grouped view match no single row of o, so the view has no rowid to offer; the two
  // -205 cases rely on this.
  run("create view g (cid, n) as select cid, count(*) from o group by cid");
  // The -294 cases select a column that is neither grouped nor aggregated, and the -309 cases sort
  // by something the result does not carry. The -201 case joins two outer tables to each other,
  // while the list below allows the same tables when each is joined to c.
  struct Case {
    const char *sql;
    int code;
  } cases[] = {
      {"select id from c union select id from o order by id", -309},
      {"select id, count(*) from c", -294},
      {"select cid, id, count(*) from o group by cid", -294},
      {"select distinct name from c order by id", -309},
      {"select sum(name) from c", -1260},
      {"select avg(name) from c", -1260},
      {"select c.id from c, outer o, outer i where c.id = o.cid and o.id = i.oid", -201},
      {"select rowid from g", -205},
      {"select g.rowid, n from g", -205},
  };
  // The accepted statements further down are close variants of these, so a check made too strict
  // fails there. Only their code is compared, not their rows.
  for (const auto &c : cases) EXPECT_EQ(code_of(c.sql), c.code) << c.sql;
  // What stays allowed.
  for (const char *sql :
       {"select id x from c union select id from o order by x",
        "select id from c union select id from o order by 1",
        "select cid, count(*) from o group by cid", "select cid, count(*) from o group by 1",
        "select cid + 1, count(*) from o group by cid", "select 1, count(*) from o",
        "select distinct name from c order by name", "select distinct name n from c order by n",
        "select sum(id) from c",
        "select c.id from c, outer o, outer i where c.id = o.cid and c.id = i.oid",
        "select rowid from c"})
    EXPECT_EQ(code_of(sql), 0) << sql;
}

}  // namespace
}  // namespace esql::sql::test
