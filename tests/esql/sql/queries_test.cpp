// Queries and changes run on SQLite: rows, DESCRIBE types and labels.
#include "client/ifxApi.h"
#include "fixture.h"

namespace esql::sql::test {
namespace {

// Builds a small customer and orders database through run(), so the data itself has already passed
// through translation and the SQL functions. The tests then either run a statement and compare its
// rows as text, or call tr() and look at the described columns, parameters and flags without
// running anything. The expected rows rest on this data: Ann has two orders, Bob has one, and Cid
// has none and NULL in the optional columns.
class Queries : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    run("create table customer (id serial, name char(20) not null, city varchar(30), since date, "
        "credit decimal(8,2), primary key (id))");
    run("create table orders (ono serial(100), cust int references customer (id), total "
        "money(10,2), "
        "placed datetime year to minute)");
    // An id of 0 asks for the next serial value, so the three customers become 1, 2 and 3. The
    // orders count from 100 in the same way.
    run("insert into customer (id, name, city, since, credit) values (0, 'Ann', 'Oslo', "
        "'12/24/2020', 10.5)");
    // The trailing blanks are deliberate: the name is a CHAR column, and the tests expect to read
    // plain 'Bob'.
    run("insert into customer (id, name, city, since, credit) values (0, 'Bob  ', 'Rome', "
        "'01/02/2021', 200)");
    run("insert into customer (id, name, city, since, credit) values (0, 'Cid', NULL, NULL, NULL)");
    run("insert into orders values (0, 1, 12.5, '2024-03-05 10:20')");
    run("insert into orders values (0, 1, 7.25, '2024-03-06 08:00')");
    run("insert into orders values (0, 2, 100, '2024-04-01 00:00')");
  }
};

TEST_F(Queries, RowsOfInformixSelects) {
  // Dates come back as day numbers: 12/24/2020 is 44188, so adding 7 gives 44195. An interval
  // comes back as a count of 1/100000 seconds: 4 days 10:20 is 382800 seconds, hence 38280000000.
  // In the ALL and ANY cases Cid drops out because a NULL credit compares as neither true nor
  // false.
  struct Case {
    const char *text;
    Rows want;
  } cases[] = {
      {"select name from customer where id = 2", {{"Bob"}}},
      {"select name from customer where name = 'Bob'", {{"Bob"}}},
      {"select name from customer where name = 'Bob      '", {{"Bob"}}},
      {"select id from customer where since = '12/24/2020'", {{"1"}}},
      {"select id from customer where since > '01/01/2021' or since is null order by 1",
       {{"2"}, {"3"}}},
      {"select first 2 id from customer order by id desc", {{"3"}, {"2"}}},
      {"select skip 1 first 1 id from customer order by id", {{"2"}}},
      {"select unique cust from orders order by cust", {{"1"}, {"2"}}},
      {"select c.name, o.total from customer c, outer orders o where c.id = o.cust and c.id > 1 "
       "order by c.id",
       {{"Bob", "100"}, {"Cid", "NULL"}}},
      {"select c.name, count(*) from customer c left outer join orders o on c.id = o.cust group by "
       "c.name "
       "having count(*) > 1",
       {{"Ann", "2"}}},
      {"select name from customer where id in (select cust from orders where total > 50)",
       {{"Bob"}}},
      {"select name from customer c where exists (select 1 from orders o where o.cust = c.id) "
       "order by name",
       {{"Ann"}, {"Bob"}}},
      {"select id from customer where id = 1 union select cust from orders where cust = 2 order by "
       "1",
       {{"1"}, {"2"}}},
      {"select name from customer where name matches 'B*' ", {{"Bob"}}},
      {"select name from customer where name matches '[A-B]?[a-z]' order by 1", {{"Ann"}, {"Bob"}}},
      {"select name from customer where name like 'a%'", {}},
      {"select name from customer where name like 'A_n'", {{"Ann"}}},
      {"select name[1,2] from customer where id = 3", {{"Ci"}}},
      {"select length(name), upper(name), lower(name) from customer where id = 2",
       {{"3", "BOB", "bob"}}},
      {"select nvl(city, 'none') from customer order by id", {{"Oslo"}, {"Rome"}, {"none"}}},
      {"select decode(id, 1, 'one', 2, 'two', 'many') from customer order by id",
       {{"one"}, {"two"}, {"many"}}},
      {"select day(since), month(since), year(since), weekday(since) from customer where id = 1",
       {{"24", "12", "2020", "4"}}},
      {"select mdy(12, 24, 2020) - since from customer where id = 2", {{"-9"}}},
      {"select since + 7 from customer where id = 1", {{"44195"}}},
      {"select trim(both 'x' from 'xxabxx'), trim('  ab  ') from customer where id = 1",
       {{"ab", "ab"}}},
      {"select mod(7, 3), abs(-4), round(2.456, 2), trunc(2.456, 1) from customer where id = 1",
       {{"1", "4", "2.46", "2.4"}}},
      {"select 7 / 2 from customer where id = 1", {{"3.5"}}},
      {"select ono from orders where placed = datetime(2024-03-06 08:00) year to minute",
       {{"101"}}},
      {"select ono from orders where placed between '2024-03-01 00:00' and '2024-03-31 23:59' "
       "order by 1",
       {{"100"}, {"101"}}},
      {"select extend(placed, year to day) from orders where ono = 100", {{"2024-03-05"}}},
      {"select placed + interval(1 02:00) day to minute from orders where ono = 100",
       {{"2024-03-06 12:20"}}},
      {"select placed - datetime(2024-03-01 00:00) year to minute from orders where ono = 100",
       {{std::to_string((4LL * 86400 + 10 * 3600 + 20 * 60) * 100000)}}},
      {"select count(*), sum(total), min(total), max(total) from orders",
       {{"3", "119.75", "7.25", "100"}}},
      {"select name from customer where id between 2 and 3 and city is not null", {{"Bob"}}},
      {"select id from customer where credit > all (select total from orders where cust = 1)",
       {{"2"}}},
      {"select id from customer where credit < any (select total from orders) order by id",
       {{"1"}}},
      {"select a.n from (select name n from customer where id = 1) a", {{"Ann"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Errors are caught per case, so one failing select does not hide the results of those after
    // it.
    try {
      EXPECT_EQ(run(c.text), c.want);
    } catch (const Error &e) {
      ADD_FAILURE() << e.what() << " at " << e.offset;
    } catch (const SqliteFailure &f) {
      ADD_FAILURE() << f.message;
    }
  }
}

TEST_F(Queries, DescribeTypesAndLabels) {
  // Only the translation is examined, so the types must come from the catalog and the expressions,
  // not from values in rows.
  const Translation t =
      tr("select id, name, city, since, credit, count(*), sum(credit), avg(id), max(since), 1, "
         "'x', id + 1, "
         "name as who, today, o.placed from customer, orders o where o.cust = customer.id "
         "group by id, name, city, since, credit, o.placed");
  // One entry for each item of the select list, in the same order. For decimals len packs
  // precision * 256 + scale: DECIMAL(8,2) gives 8 * 256 + 2 = 2050. A renamed column keeps the
  // type and nullability of its source, as "who" does from name, while id + 1 is described as
  // nullable although id is not.
  struct Want {
    int16_t type;
    int32_t len;
    const char *name;
    bool nullable;
  } want[] = {
      {SQLSERIAL, 4, "id", false},
      {SQLCHAR, 20, "name", false},
      {SQLVCHAR, 30, "city", true},
      {SQLDATE, 4, "since", true},
      {SQLDECIMAL, 8 * 256 + 2, "credit", true},
      {SQLDECIMAL, 15 * 256, "(count(*))", false},
      {SQLDECIMAL, 32 * 256 + 255, "(sum)", true},
      {SQLDECIMAL, 32 * 256 + 255, "(avg)", true},
      {SQLDATE, 4, "(max)", true},
      {SQLINT, 4, "(constant)", false},
      {SQLCHAR, 1, "(constant)", false},
      {SQLINT, 4, "(expression)", true},
      {SQLCHAR, 20, "who", false},
      {SQLDATE, 4, "(today)", false},
      {SQLDTIME, TU_DTENCODE(TU_YEAR, TU_MINUTE), "placed", true},
  };
  // The loop indexes want by the column number, so a different count has to stop the test here.
  ASSERT_EQ(t.columns.size(), std::size(want));
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.columns[i].sqltype, want[i].type);
    EXPECT_EQ(t.columns[i].sqllen, want[i].len);
    EXPECT_EQ(t.columns[i].name, want[i].name);
    EXPECT_EQ(t.columns[i].nullable, want[i].nullable);
  }
}

TEST_F(Queries, ParameterTypesFollowTheirColumns) {
  // Parameters are numbered as they appear in the text. The last one stands to the left of its
  // column, so the type has to be found from either side of the comparison.
  const Translation t =
      tr("select name from customer where since = ? and credit > ? and name matches ? and ? = id");
  ASSERT_EQ(t.params.size(), 4u);
  EXPECT_EQ(t.params[0].sqltype, SQLDATE);
  EXPECT_EQ(t.params[1].sqltype, SQLDECIMAL);
  EXPECT_EQ(t.params[1].sqllen, 8 * 256 + 2);
  EXPECT_EQ(t.params[2].sqltype, SQLCHAR);
  EXPECT_EQ(t.params[3].sqltype, SQLSERIAL);
  // With a column list on the left of SET, each ? takes its type from the column at the same
  // position. Nothing runs, so no row with rowid 5 is needed.
  const Translation u = tr("update customer set (name, city) = (?, ?) where rowid = 5;");
  ASSERT_EQ(u.params.size(), 2u);
  EXPECT_EQ(u.params[0].name, "name");
  EXPECT_EQ(u.params[0].sqllen, 20);
  EXPECT_EQ(u.params[1].sqltype, SQLVCHAR);
}

TEST_F(Queries, GeneratedStatementsOfTheTableComponent) {
  Translation t;
  // The steps from here on share one database and depend on each other. The star adds the five
  // customer columns to rowid, which makes six, with the name at index 2.
  Rows rows =
      run("select rowid, * from customer where city = 'Rome'  order by name for read only", {}, &t);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(t.columns.size(), 6u);
  EXPECT_EQ(t.columns[0].name, "rowid");
  EXPECT_TRUE(t.read_only);
  // Kept as text and pasted into the later statements to reach Bob's row again.
  const std::string rowid = rows[0][0];
  EXPECT_EQ(rows[0][2], "Bob");

  // The bound name has trailing blanks and is read back without them, so bound values are treated
  // like literals in a CHAR column.
  run("update customer set (name, city) = (?, ?) where rowid = " + rowid + ";",
      {"Robert   ", "Turin"}, &t);
  EXPECT_EQ(t.statement_type, SQ_UPDATE);
  EXPECT_EQ(run("select rowid, name, city from customer where id = 2"),
            (Rows{{rowid, "Robert", "Turin"}}));

  // run() binds "0" as an integer, which asks for the next serial value just as a literal 0 does.
  // Three customers exist, so the new id is 4.
  run("insert into customer (id, name, city, since, credit) values (?, ?, ?, ?, ?);",
      {"0", "Dan", "Bonn", "NULL", "NULL"}, &t);
  EXPECT_EQ(t.serial_column, "id");
  ASSERT_FALSE(t.serial_query.empty());
  // The row just added has the highest rowid, so this finds it without using the serial value
  // under test.
  const Rows last = run("select max(rowid) from customer");
  EXPECT_EQ(run("select id from customer where rowid = ?", {last[0][0]}), (Rows{{"4"}}));

  EXPECT_EQ(run("select count(*) from customer   for read only"), (Rows{{"4"}}));
  run("delete from customer where rowid = " + last[0][0]);
  EXPECT_EQ(run("select count(*) from customer"), (Rows{{"3"}}));

  // One column is selected, yet each row has two values; here both are the rowid of the same
  // table, so they must be equal.
  rows = run("select rowid from customer where rowid = " + rowid + " for update;", {}, &t);
  EXPECT_TRUE(t.for_update);
  EXPECT_EQ(t.for_update_table, "customer");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 2u) << "the locked table's rowid rides along";
  EXPECT_EQ(rows[0][1], rowid);
}

TEST_F(Queries, WhereCurrentOfTakesTheCursorsRowid) {
  // The cursor's rowid is not counted among the described parameters: params holds only the city,
  // although the statement needs a second value when it runs.
  const Translation t = tr("update customer set city = ? where current of c1");
  EXPECT_EQ(t.current_of, "c1");
  EXPECT_EQ(t.params.size(), 1u);
  const Rows r = run("select rowid from customer where id = 3");
  // The rowid is bound after the parameters written in the text, here as the second value. No
  // cursor is opened; the test supplies the rowid itself.
  run("update customer set city = ? where current of c1", {"Kiel", r[0][0]});
  // This text has no ? of its own, so the rowid is the first and only value.
  run("delete from customer where current of c9", {r[0][0]});
  // The delete removes the row that was just updated. An update that had also reached Ann or Bob
  // would leave 'Kiel' behind.
  EXPECT_EQ(run("select count(*) from customer where city = 'Kiel'"), (Rows{{"0"}}));
  EXPECT_EQ(run("select count(*) from customer"), (Rows{{"2"}}));
}

TEST_F(Queries, SerialCountersOnlyGoUp) {
  run("create table s (n serial, v int)");
  // Trace of the counter: 0 gives 1, a left out column gives 2, and an explicit 10 is stored and
  // raises the counter to 10. An explicit 5 is stored but does not lower it, so the next 0 gives
  // 11.
  run("insert into s values (0, 1)");
  run("insert into s (v) values (2)");
  run("insert into s values (10, 3)");
  run("insert into s values (5, 4)");
  run("insert into s values (0, 5)");
  EXPECT_EQ(run("select n from s order by v"), (Rows{{"1"}, {"2"}, {"10"}, {"5"}, {"11"}}));
  // The counter does not depend on the rows present: with the table empty the next value is 12,
  // not 1.
  run("delete from s");
  run("insert into s values (0, 6)");
  EXPECT_EQ(run("select n from s"), (Rows{{"12"}}));
  EXPECT_EQ(run("select min(ono) from orders"), (Rows{{"100"}})) << "SERIAL(100) starts at 100";
}

TEST_F(Queries, ConstraintsReachSqlite) {
  struct Case {
    const char *text;
    // The extended code names the kind of constraint; the primary code is SQLITE_CONSTRAINT for
    // all three cases.
    int code;
  } cases[] = {
      {"insert into customer (id, name) values (1, 'Dup')", SQLITE_CONSTRAINT_PRIMARYKEY},
      {"insert into customer (id, name) values (0, NULL)", SQLITE_CONSTRAINT_NOTNULL},
      {"update customer set name = NULL where id = 1", SQLITE_CONSTRAINT_NOTNULL},
  };
  for (const auto &c : cases) {
    try {
      // A refused statement is rolled back inside run(), so the next case meets the same rows.
      run(c.text);
      ADD_FAILURE() << c.text;
    } catch (const SqliteFailure &f) {
      EXPECT_EQ(f.extended_code, c.code) << c.text << ": " << f.message;
    }
  }
  run("create table u (a char(3) unique, b smallint check (b > 0))");
  run("insert into u values ('x', 1)");
  try {
    // Trailing blanks do not count in a CHAR column, so 'x  ' is the same key as the stored 'x'.
    run("insert into u values ('x  ', 2)");
    ADD_FAILURE() << "duplicate accepted";
  } catch (const SqliteFailure &f) {
    EXPECT_EQ(f.extended_code, SQLITE_CONSTRAINT_UNIQUE);
  }
  try {
    run("insert into u values ('y', 0)");
    ADD_FAILURE() << "check not applied";
  } catch (const SqliteFailure &f) {
    EXPECT_EQ(f.extended_code, SQLITE_CONSTRAINT_CHECK);
  }
  // These two are refused during translation, before SQLite sees them: 40000 is above the SMALLINT
  // limit of 32767, and 1234567.5 has seven digits before the point where DECIMAL(8,2) has room
  // for six.
  EXPECT_EQ(error_of("insert into u values ('z', 40000)").sqlcode, -1214);
  EXPECT_EQ(error_of("insert into customer (name, credit) values ('z', 1234567.5)").sqlcode, -1226);
}

TEST_F(Queries, CommentsAndQuotedTextsDoNotChangeAStatement) {
  const Rows plain = run("select name from customer where city = 'Oslo'");
  // The variants are compared with this result, so a wrong baseline must end the test rather than
  // let them all agree with it.
  ASSERT_EQ(plain, (Rows{{"Ann"}}));
  // Covers the three comment forms, double quotes around a text value, and upper case keywords and
  // names. The comments contain conditions and table names that would change the answer if they
  // were read as SQL.
  const char *variants[] = {
      "select name -- where city = 'Rome'\n from customer where city = 'Oslo'",
      "select name { from orders } from customer /* where 1 = 0 */ where city = 'Oslo';",
      "select name from customer where city = \"Oslo\"",
      "SELECT NAME FROM CUSTOMER WHERE CITY = 'Oslo'",
  };
  for (const char *v : variants) EXPECT_EQ(run(v), plain) << v;
  // Inside quotes, comment marks and the semicolon are data, and a doubled quote stands for a
  // single one.
  run("insert into customer (name, city) values ('O''Neil -- {x}', 'it''s; /* no */')");
  EXPECT_EQ(run("select city from customer where name = 'O''Neil -- {x}'"),
            (Rows{{"it's; /* no */"}}));
}

}  // namespace
}  // namespace esql::sql::test
