// Informix SQL as applications write it, run through the C entry points:
// results and described types, referential constraints, SET EXPLAIN output,
// the optimizer's estimates and the translation cache.
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "esql/internal/connection_p.h"
#include "session.h"

namespace esql_test {
namespace {

// SetUp gives each test the same three customers and three orders, and the expected strings and
// sums in this file are worked out from exactly these rows. A row added or changed here shifts
// many of them.
class DialectTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    connect_and_create("dialect", "log");
    exec(
        "create table customer (customer_num serial not null, fname char(15), lname char(15), "
        "company char(20), zipcode char(5), primary key (customer_num))");
    exec(
        "create table orders (order_num serial, order_date date, customer_num integer "
        "references customer (customer_num), ship_charge money(6,2), paid_date date)");
    // A 0 in the serial column asks for the next number, so the customers become 1, 2 and 3 in
    // insert order; the tests address them by these numbers.
    exec("insert into customer values (0, 'Ludwig', 'Pauli', 'All Sports Supplies', '94086')");
    exec("insert into customer values (0, 'Carole', 'Sadler', 'Sports Spot', '94117')");
    exec("insert into customer values (0, 'Philip', 'Currie', 'Phil''s Sports', '94303')");
    // Customer 1 has two orders, customer 2 has one and customer 3 has none. The outer join, the
    // HAVING case and the deletable parent all depend on this spread, and of the orders only
    // number 2 has a null paid_date.
    exec("insert into orders values (0, '05/20/1998', 1, 10.80, '06/03/1998')");
    exec("insert into orders values (0, '05/21/1998', 2, 13.20, null)");
    exec("insert into orders values (0, '05/22/1998', 1, 6.30, '06/14/1998')");
  }
};

struct QueryCase {
  const char *name;
  const char *sql;
  const char *rows;  // as query() renders them
  int first_type;    // described type of the first column
};

// Named in the test's title by its name; gtest would print the raw bytes.
void PrintTo(const QueryCase &c, std::ostream *os) { *os << c.name; }

class DialectQueryTest : public DialectTest, public ::testing::WithParamInterface<QueryCase> {};

// The statement goes through two paths: query() runs it and renders the rows as text, then a
// separate prepare and describe give the column type without a fetch.
TEST_P(DialectQueryTest, GivesTheServersRowsAndTypes) {
  const QueryCase &c = GetParam();
  EXPECT_EQ(query(c.sql), c.rows) << c.sql;
  ifx_cursor_t *st = sqli_prep(1, "d", c.sql, nullptr, nullptr, -1, 1, 0);
  ASSERT_NE(st, nullptr) << sqlcode();
  ifx_sqlda_t *desc = nullptr;
  ASSERT_EQ(sqli_describe_stmt(1, st, &desc, 0), SQ_SELECT);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->sqlvar[0].sqltype, c.first_type);
  ifx_free_sqlda(desc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectQueryTest,
    ::testing::Values(
        QueryCase{"matches",
                  "select lname from customer where company matches '*Sports*' order by 1",
                  "Currie;Pauli;Sadler", SQLCHAR},
        QueryCase{"matches_class",
                  "select fname from customer where fname matches '[CP]*' order by fname",
                  "Carole;Philip", SQLCHAR},
        QueryCase{"substring", "select zipcode[1,3], lname[2] from customer where customer_num = 2",
                  "941|a", SQLCHAR},
        QueryCase{"first_n", "select first 2 customer_num from customer order by customer_num desc",
                  "3;2", SQLSERIAL},
        QueryCase{"skip_first", "select skip 1 first 1 customer_num from customer order by 1", "2",
                  SQLSERIAL},
        QueryCase{"count_star", "select count(*) from orders where paid_date is null", "1",
                  SQLDECIMAL},
        QueryCase{"outer_join",
                  "select c.customer_num, o.order_num from customer c, outer orders o "
                  "where c.customer_num = o.customer_num and c.customer_num = 3",
                  "3|<null>", SQLSERIAL},
        QueryCase{"group_having",
                  "select customer_num, sum(ship_charge) from orders group by customer_num "
                  "having count(*) > 1",
                  "1|17.1", SQLINT},
        QueryCase{"date_functions",
                  "select year(order_date), month(order_date), day(order_date) from orders where "
                  "order_num = 2",
                  "1998|5|21", SQLSMINT},
        QueryCase{"mdy_compare",
                  "select order_num from orders where order_date > mdy(5, 20, 1998) order by 1",
                  "2;3", SQLSERIAL},
        QueryCase{"nvl_decode",
                  "select nvl(paid_date, '01/01/2000'), decode(customer_num, 1, 'one', 'other') "
                  "from orders where order_num = 2",
                  "01/01/2000|other", SQLDATE},
        QueryCase{"concat_trim",
                  "select trim(fname) || ' ' || trim(lname) from customer where customer_num = 1",
                  "Ludwig Pauli", SQLVCHAR},
        QueryCase{"char_padding_compare",
                  "select customer_num from customer where lname = 'Pauli   '", "1", SQLSERIAL},
        QueryCase{"in_subquery",
                  "select lname from customer where customer_num in (select customer_num from "
                  "orders) order by 1",
                  "Pauli;Sadler", SQLCHAR},
        QueryCase{"union",
                  "select customer_num from customer union select order_num from orders order by 1",
                  "1;2;3", SQLSERIAL}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// One statement that must break the foreign key, with the SQL code it returns and the second code
// that isam() gives.
struct ConstraintCase {
  const char *name;
  const char *sql;
  int code;
  int isam;
};

// Named in the test's title by its name; gtest would print the raw bytes.
void PrintTo(const ConstraintCase &c, std::ostream *os) { *os << c.name; }

class ReferenceTest : public DialectTest, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(ReferenceTest, ViolationGivesTheServersCodes) {
  const ConstraintCase &c = GetParam();
  EXPECT_EQ(sqli_exec_immed(c.sql), c.code) << c.sql;
  EXPECT_EQ(isam(), c.isam);
  // Nothing changed.
  EXPECT_EQ(query("select count(*), sum(customer_num) from orders"), "3|4");
  // The keys 1 + 2 + 3 give 6. Had parent 1 been deleted this would read 2|5, and had key 2 become
  // 7 it would read 3|11. For orders the untouched sum is 1 + 2 + 1 = 4.
  EXPECT_EQ(query("select count(*), sum(customer_num) from customer"), "3|6");
}

// The two child-side cases name customer 9, who does not exist, and give -691 with -111. The two
// parent-side cases touch customers 1 and 2, who have orders, and give -692 with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceTest,
    ::testing::Values(
        ConstraintCase{"insert_missing_parent",
                       "insert into orders (order_num, customer_num) values (0, 9)", -691, -111},
        ConstraintCase{"update_child_to_missing",
                       "update orders set customer_num = 9 where order_num = 1", -691, -111},
        ConstraintCase{"delete_referenced_parent", "delete from customer where customer_num = 1",
                       -692, 0},
        ConstraintCase{"update_referenced_parent",
                       "update customer set customer_num = 7 where customer_num = 2", -692, 0}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// Counterpart of delete_referenced_parent: no order names customer 3, so the same kind of delete
// goes through and two customers remain.
TEST_F(DialectTest, UnreferencedParentMayGo) {
  exec("delete from customer where customer_num = 3");
  EXPECT_EQ(query("select count(*) from customer"), "2");
}

// Gives the whole file as one string. A file that cannot be opened gives an empty string, so a
// missing plan file shows up as a failed search in the callers.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(DialectTest, ExplainAppendsEachPlanWhileOn) {
  exec("create index ix_zip on customer (zipcode)");
  std::string file = dir_ + "/plans.out";
  // Naming a file is enough to start the output; no separate set explain on follows.
  exec("set explain file to '" + file + "'");
  const std::string by_zip = "select lname from customer where zipcode = '94117'";
  EXPECT_EQ(query(by_zip), "Sadler");
  exec("update orders set paid_date = today where order_num = 2");
  exec("set explain off");
  EXPECT_EQ(query("select count(*) from orders"), "3");
  std::string plan = read_file(file);
  EXPECT_NE(plan.find("QUERY:\n------\n" + by_zip + "\n"), std::string::npos) << plan;
  EXPECT_NE(plan.find("1) SEARCH customer USING INDEX ix_zip"), std::string::npos) << plan;
  EXPECT_NE(plan.find("update orders set paid_date = today where order_num = 2"),
            std::string::npos);
  EXPECT_EQ(plan.find("select count(*) from orders"), std::string::npos);  // after OFF
  // Two queries, each with both estimates.
  std::size_t queries = 0, costs = 0, rows = 0;
  for (std::size_t at = 0; (at = plan.find("QUERY:", at)) != std::string::npos; ++at) ++queries;
  for (std::size_t at = 0; (at = plan.find("Estimated Cost: ", at)) != std::string::npos; ++at)
    ++costs;
  for (std::size_t at = 0;
       (at = plan.find("Estimated # of Rows Returned: ", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(queries, 2u);
  EXPECT_EQ(costs, 2u);
  EXPECT_EQ(rows, 2u);
}

TEST_F(DialectTest, ExplainOnWritesSqexplainOutInTheCurrentDirectory) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  exec("set explain on");
  std::string result = query("select fname from customer where customer_num = 1");
  exec("set explain off");
  // The working directory belongs to the whole process, so it is restored before the results are
  // checked; the plan is then read through dir_.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(result, "Ludwig");
  std::string plan = read_file(dir_ + "/sqexplain.out");
  EXPECT_NE(plan.find("select fname from customer where customer_num = 1"), std::string::npos)
      << plan;
}

TEST_F(DialectTest, EstimatesFollowTheTableAndThePlan) {
  for (int i = 0; i < 40; ++i) exec("insert into customer (customer_num, lname) values (0, 'x')");
  const int rows = 43;
  ASSERT_NE(sqli_prep(1, "all", "select * from customer", nullptr, nullptr, -1, 1, 0), nullptr);
  EXPECT_EQ(fnsqlca()->sqlerrd[0], rows);
  int full_cost = fnsqlca()->sqlerrd[3];
  EXPECT_GE(full_cost, rows);
  ASSERT_NE(sqli_prep(1, "one", "select * from customer where customer_num = 5", nullptr, nullptr,
                      -1, 1, 0),
            nullptr);
  // An equality on the primary key can match one row at most, so the estimate falls to 1 and the
  // cost below that of the full read.
  EXPECT_EQ(fnsqlca()->sqlerrd[0], 1);
  EXPECT_LT(fnsqlca()->sqlerrd[3], full_cost);
  ASSERT_NE(
      sqli_prep(1, "del", "delete from customer where lname = 'x'", nullptr, nullptr, -1, 1, 0),
      nullptr);
  // lname has no index, so the estimate is all 43 rows although 40 hold 'x'. The delete is
  // prepared but not run, which is why the cursor below still finds 43.
  EXPECT_EQ(fnsqlca()->sqlerrd[0], rows);
  // OPEN reports them again.
  OpenCursor cur("c_all", "select * from customer");
  ASSERT_EQ(cur.open_rc(), 0);
  EXPECT_EQ(fnsqlca()->sqlerrd[0], rows);
  EXPECT_EQ(fnsqlca()->sqlerrd[3], full_cost);
}

// Table sizes are kept between prepares: they must follow rows this
// connection and another one add, and a new index.
TEST_F(DialectTest, EstimatesOfNewTextsFollowChangesToTheTable) {
  // Prepares the text and returns its estimated rows. Each call in this test passes a different
  // text, because a repeated one may be served from the translation cache. EXPECT is used since a
  // lambda returning a value cannot hold an ASSERT.
  auto rows_of = [](const std::string &text) {
    EXPECT_NE(sqli_prep(1, "est", text.c_str(), nullptr, nullptr, -1, 1, 0), nullptr) << text;
    return fnsqlca()->sqlerrd[0];
  };
  EXPECT_EQ(rows_of("select * from customer"), 3);
  for (int i = 0; i < 20; ++i) exec("insert into customer (customer_num, lname) values (0, 'x')");
  EXPECT_EQ(rows_of("select fname from customer"), 23);
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open(esql::current_connection()->database().path().c_str(), &other), SQLITE_OK);
  // The serials have reached 23, so the new keys run from 24 to 40 without a clash: 17 rows,
  // making 40 in all.
  EXPECT_EQ(
      sqlite3_exec(other,
                   "WITH RECURSIVE n(x) AS (SELECT 24 UNION ALL SELECT x + 1 FROM n WHERE x < "
                   "40) INSERT INTO customer (customer_num, lname) SELECT x, 'y' FROM n",
                   nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(other);
  sqlite3_close(other);
  EXPECT_EQ(rows_of("select company from customer"), 40);
  exec("create index ix_zip on customer (zipcode)");
  // No row has the zipcode '1', so 4 is an estimate and not a count: a tenth of the 40 rows.
  EXPECT_EQ(rows_of("select lname from customer where zipcode = '1'"), 4);
  exec("drop index ix_zip");
  // A unique index holds one NULL at most: every row gets a zipcode first.
  exec("update customer set zipcode = customer_num");
  // The customer numbers just copied are distinct, so the unique index can be built.
  exec("create unique index ix_zip on customer (zipcode)");
  EXPECT_EQ(rows_of("select lname from customer where zipcode = '2'"), 1);
}

TEST_F(DialectTest, SameTextIsTranslatedOnce) {
  esql::Database &db = esql::current_connection()->database();
  const char *text = "select lname from customer where customer_num = ?";
  // The fixture has run statements on this database already, so only differences from this figure
  // are compared.
  uint64_t before = db.translations();
  ASSERT_NE(sqli_prep(1, "s1", text, nullptr, nullptr, -1, 1, 0), nullptr);
  ASSERT_NE(sqli_prep(1, "s2", text, nullptr, nullptr, -1, 1, 0), nullptr);
  EXPECT_EQ(db.translations(), before + 1);
  ASSERT_NE(sqli_prep(1, "s3", "select fname from customer", nullptr, nullptr, -1, 1, 0), nullptr);
  EXPECT_EQ(db.translations(), before + 2);
  exec("create table extra (a integer)");  // the catalog moved: translated anew
  // Taken after the create table, so whatever that statement adds is left out of the comparison.
  uint64_t after_ddl = db.translations();
  ASSERT_NE(sqli_prep(1, "s4", text, nullptr, nullptr, -1, 1, 0), nullptr);
  // This text was already translated for s1, and the catalog change is what makes it count again.
  EXPECT_EQ(db.translations(), after_ddl + 1);
}

TEST_F(DialectTest, IsolationLevelsAreAccepted) {
  for (const char *level :
       {"set isolation to dirty read", "set isolation to committed read",
        "set isolation to cursor stability", "set isolation to repeatable read"}) {
    ifx_cursor_t *st = sqli_prep(1, "iso", level, nullptr, nullptr, -1, 1, 0);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(sqli_describe_stmt(1, st, nullptr, 0), SQ_ISOLATE);
    exec(level);
  }
  // The levels are set in turn, so the last one in the list is the one left in force.
  EXPECT_EQ(esql::current_connection()->database().isolation(),
            esql::sql::Isolation::RepeatableRead);
}

}  // namespace
}  // namespace esql_test
