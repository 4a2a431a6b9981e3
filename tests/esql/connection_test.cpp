// Connections, servers, databases and transactions through the C entry
// points.
#include <atomic>
#include <chrono>
#include <thread>

#include "session.h"

namespace esql_test {
namespace {

using ConnectionTest = ServerTest;

// Joins the eight sqlwarn characters into one string, so a single comparison covers them. An unset
// flag stays in as a space, which is why the expected strings have inner and trailing blanks.
std::string warnings() {
  const auto &w = fnsqlca()->sqlwarn;
  return {w.sqlwarn0, w.sqlwarn1, w.sqlwarn2, w.sqlwarn3,
          w.sqlwarn4, w.sqlwarn5, w.sqlwarn6, w.sqlwarn7};
}

// A newly opened connection becomes the current one. Closing the current one leaves none current,
// although "second" is still open, so the last close has to name it.
TEST_F(ConnectionTest, ConnectNamesTheCurrentConnection) {
  EXPECT_EQ(ifx_getcur_conn_name(), nullptr);
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "first", nullptr, 0), 0);
  ASSERT_STREQ(ifx_getcur_conn_name(), "first");
  ASSERT_EQ(sqli_connect_open(1, 0, "@othersrv", "second", nullptr, 0), 0);
  EXPECT_STREQ(ifx_getcur_conn_name(), "second");
  ASSERT_EQ(sqli_connect_set(0, "first", 0), 0);
  EXPECT_STREQ(ifx_getcur_conn_name(), "first");
  ASSERT_EQ(sqli_connect_close(0, "first", 0, 0), 0);
  EXPECT_EQ(ifx_getcur_conn_name(), nullptr);
  ASSERT_EQ(sqli_connect_close(0, "second", 0, 0), 0);
}

TEST_F(ConnectionTest, ConnectionErrorsCarryTheirCodes) {
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "dup", nullptr, 0), 0);
  struct Case {
    const char *what;
    // Lambdas without captures convert to this plain function pointer, so each call sits in the
    // table and runs only when the loop reaches it, after "dup" has been opened.
    int (*call)();
    int code;
  } cases[] = {
      {"name in use", [] { return sqli_connect_open(1, 0, "@testsrv", "dup", nullptr, 0); }, -1802},
      {"unknown connection", [] { return sqli_connect_set(0, "nosuch", 0); }, -1803},
      {"disconnect unknown", [] { return sqli_connect_close(0, "nosuch", 0, 0); }, -1803},
      {"dormant not current", [] { return sqli_connect_set(0, "nosuch2", 1); }, -1803},
      {"network server", [] { return sqli_connect_open(1, 0, "@netsrv", "n", nullptr, 0); }, -908},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.call(), c.code) << c.what;
    EXPECT_EQ(sqlcode(), c.code) << c.what;
    EXPECT_NE(message(c.code).find('\n'), std::string::npos) << c.what;
  }
  // With "other" opened last, "dup" is open but not current: parking it gives -1813, not the -1803
  // of an unknown name. Parking "other" succeeds and leaves the thread without a current
  // connection.
  ASSERT_EQ(sqli_connect_open(1, 0, "@othersrv", "other", nullptr, 0), 0);
  EXPECT_EQ(sqli_connect_set(0, "dup", 1), -1813);  // dormant: only the current one
  EXPECT_EQ(sqli_connect_set(0, "other", 1), 0);
  EXPECT_EQ(ifx_getcur_conn_name(), nullptr);
}

TEST_F(ConnectionTest, ServerFoundThroughDbpathWithoutSqlhosts) {
  put("INFORMIXSQLHOSTS=");
  put("DBPATH=" + dir_ + "/other");
  ASSERT_EQ(sqli_connect_open(1, 0, "@anything", "c", nullptr, 0), 0);
  ASSERT_EQ(sqli_exec_immed("create database viadbpath"), 0) << sqlcode();
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/other/viadbpath.db"));
  put("DBPATH=");
}

// The first and fourth flags are W in all four modes. The second is W with any kind of log, the
// third only in ANSI mode, so "logged" and "buffered" look the same here.
TEST_F(ConnectionTest, DatabaseFlagsTellTheLoggingMode) {
  struct Case {
    const char *db;
    const char *mode;
    const char *flags;
  } cases[] = {
      {"plain", "", "W  W    "},
      {"logged", "log", "WW W    "},
      {"buffered", "buffered", "WW W    "},
      {"ansidb", "ansi", "WWWW    "},
  };
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0), 0);
  for (const Case &c : cases) {
    std::string sql = std::string("create database ") + c.db;
    if (std::string(c.mode) == "log") sql += " with log";
    if (std::string(c.mode) == "buffered") sql += " with buffered log";
    if (std::string(c.mode) == "ansi") sql += " with log mode ansi";
    ASSERT_EQ(sqli_exec_immed(sql.c_str()), 0) << c.db << " " << sqlcode();
    EXPECT_EQ(warnings(), c.flags) << "after create " << c.db;
    // Closing and opening again checks that the flags come from the database itself and not just
    // from the CREATE statement that made it.
    ASSERT_EQ(sqli_db_close(), 0);
    ASSERT_EQ(sqli_db_open(c.db, 0), 0) << c.db;
    EXPECT_EQ(warnings(), c.flags) << "after open " << c.db;
    ASSERT_EQ(sqli_db_close(), 0);
  }
}

TEST_F(ConnectionTest, DatabaseNamesThatLeaveTheDirectoryAreRefused) {
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0), 0);
  // The expected -354 differs from the -329 of a missing database, so the test sees that the name
  // was refused, not merely that no such file was found.
  for (const char *name : {"../escape", "a/b", "..", "/etc/passwd", "", "x y"}) {
    EXPECT_EQ(sqli_db_open(name, 0), -354) << name;
    EXPECT_NE(message(-354).find(name), std::string::npos) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/escape.db"));
  // The connection is still usable.
  ASSERT_EQ(sqli_exec_immed("create database fine"), 0);
}

TEST_F(ConnectionTest, OpeningAMissingDatabaseFails) {
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0), 0);
  EXPECT_EQ(sqli_db_open("missing", 0), -329);
  EXPECT_EQ(isam(), -111);
  // The failed open leaves the connection without a current database, so a statement and a close
  // both answer -349.
  EXPECT_EQ(sqli_exec_immed("create table t (a integer)"), -349);
  EXPECT_EQ(sqli_db_close(), -349);
}

TEST_F(ConnectionTest, CreateExistingAndDropDatabase) {
  connect_and_create("shop");
  EXPECT_EQ(sqli_exec_immed("create database shop"), -330);
  exec("close database");
  exec("drop database shop");
  // The drop must also remove SQLite's -wal and -shm files, or a later database of the same name
  // would start beside a stale log.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/srv/shop.db"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/srv/shop.db-wal"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/srv/shop.db-shm"));
  EXPECT_EQ(sqli_exec_immed("database shop"), -329);
}

// The log stays between opens, so an open creates no file; closing moves
// everything into the database file and empties the log.
TEST_F(ConnectionTest, ClosedDatabaseKeepsAnEmptyLogAndItsRows) {
  connect_and_create("kept", "log");
  exec("create table t (a integer)");
  exec("insert into t values (42)");
  const std::string file = dir_ + "/srv/kept.db";
  // The insert must still be in the log at this point; otherwise the size of 0 after the close
  // would prove nothing.
  EXPECT_GT(std::filesystem::file_size(file + "-wal"), 0u);
  exec("close database");
  ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
  EXPECT_EQ(std::filesystem::file_size(file + "-wal"), 0u);
  EXPECT_TRUE(std::filesystem::exists(file + "-shm"));
  // The rows are in the database file itself: a copy of it alone has them.
  std::filesystem::copy_file(file, dir_ + "/srv/copy.db");
  exec("database copy");
  EXPECT_EQ(query("select a from t"), "42");
}

TEST_F(ConnectionTest, ImplicitConnectionFromDatabaseStatement) {
  // No connection is opened first: the statement makes one itself, and the CREATE TABLE below runs
  // on it.
  ASSERT_EQ(sqli_exec_immed("create database implicitdb"), 0) << sqlcode();
  EXPECT_NE(ifx_getcur_conn_name(), nullptr);
  exec("create table t (a integer)");
}

TEST_F(ConnectionTest, ExclusiveOpenKeepsOthersOut) {
  connect_and_create("excl");
  exec("close database");
  ASSERT_EQ(sqli_db_open("excl", 1), 0);
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "second", nullptr, 0), 0);
  EXPECT_EQ(sqli_db_open("excl", 0), -329);
  // The exclusive hold ends when con1, the connection that took it, closes its database. The same
  // open from "second", refused with -329 above, then succeeds.
  ASSERT_EQ(sqli_connect_set(0, "con1", 0), 0);
  exec("close database");
  ASSERT_EQ(sqli_connect_set(0, "second", 0), 0);
  EXPECT_EQ(sqli_db_open("excl", 0), 0);
}

// ---- Transactions ------------------------------------------------------------

struct TxCase {
  // Empty means a database without logging.
  const char *mode;
  int begin;         // result of BEGIN WORK
  int commit_alone;  // COMMIT without BEGIN
  // Read only where a transaction can be rolled back, so its value in the unlogged case has no
  // effect.
  bool rollback_undoes;
};

// Named in the test's title by its mode; gtest would print the raw bytes.
void PrintTo(const TxCase &c, std::ostream *os) { *os << c.mode; }

class TransactionTest : public ServerTest, public ::testing::WithParamInterface<TxCase> {};

// Returns the row count, or a negative number that tells which step failed: -1000 plus the code
// for the prepare, -2000 plus the code for the execute. A prepare refused with -349 would give
// -1349. In ANSI mode the select also starts a transaction, which callers have to reckon with.
int count_rows() {
  ifx_cursor_t *s = sqli_prep(1, "cnt", "select count(*) from t", nullptr, nullptr, -1, 1, 0);
  if (s == nullptr) return -1000 + sqlcode();
  // Starts at -1, so an execute that reports success but delivers no value cannot pass for an
  // empty table.
  int32_t n = -1;
  ifx_sqlvar_t var{};
  ifx_sqlda_t out{};
  describe_int_output(out, var, n);
  int rc = sqli_exec(1, s, nullptr, nullptr, nullptr, &out, nullptr, nullptr, 0);
  sqli_curs_free(1, s);
  return rc == 0 ? n : -2000 + rc;
}

TEST_P(TransactionTest, FollowsTheServerRules) {
  const TxCase &c = GetParam();
  connect_and_create("txdb", c.mode);
  exec("create table t (a integer)");
  // CREATE TABLE has left a transaction open in ANSI mode. Without this commit the next COMMIT
  // would end that one instead of running alone, and the test would not reach the case it is
  // after.
  if (std::string(c.mode) == "ansi") exec("commit work");
  EXPECT_EQ(sqli_exec_immed("commit work"), c.commit_alone);
  EXPECT_EQ(sqli_trans_begin(), c.begin);
  exec("insert into t values (1)");
  // The logged, buffered and ANSI modes go this way; only the unlogged database, where BEGIN gives
  // -256, takes the other branch.
  if (c.begin == 0 || std::string(c.mode) == "ansi") {
    EXPECT_EQ(sqli_trans_rollback(), 0);
    EXPECT_EQ(count_rows(), c.rollback_undoes ? 0 : 1);
    if (c.begin == 0) {
      // ANSI: the count above started a transaction; BEGIN is allowed only
      // at a transaction's start.
      if (std::string(c.mode) == "ansi") {
        EXPECT_EQ(sqli_trans_begin(), -535);
        ASSERT_EQ(sqli_trans_commit(), 0);
      }
      ASSERT_EQ(sqli_trans_begin(), 0);
    }
    exec("insert into t values (2)");
    EXPECT_EQ(sqli_trans_commit(), 0);
    // Row 1 was rolled back and row 2 committed, so one row is left.
    EXPECT_EQ(count_rows(), 1);
  } else {
    EXPECT_EQ(sqli_trans_rollback(), -256);
    EXPECT_EQ(sqli_trans_commit(), -256);
    EXPECT_EQ(count_rows(), 1);  // no transaction: the insert stays
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TransactionTest,
                         ::testing::Values(TxCase{"", -256, -256, false},
                                           TxCase{"log", 0, -255, true},
                                           TxCase{"buffered", 0, -255, true},
                                           TxCase{"ansi", 0, 0, true}),
                         [](const ::testing::TestParamInfo<TxCase> &tp) {
                           // gtest does not accept an empty test name, so the unlogged mode gets a
                           // word of its own.
                           std::string m = tp.param.mode;
                           return m.empty() ? std::string("unlogged") : m;
                         });

TEST_F(ConnectionTest, BeginTwiceIsAlreadyInTransaction) {
  connect_and_create("tx2", "log");
  ASSERT_EQ(sqli_trans_begin(), 0);
  // The refused BEGIN leaves the first transaction open: the next COMMIT still succeeds, and only
  // the one after it finds nothing to end and gives -255.
  EXPECT_EQ(sqli_trans_begin(), -535);
  EXPECT_EQ(sqli_trans_commit(), 0);
  EXPECT_EQ(sqli_trans_commit(), -255);
}

// Both databases have a table t, with one row in "left" and two in "right_db", so the count tells
// which database a statement reached after each switch.
TEST_F(ConnectionTest, TwoConnectionsOnTwoDatabasesSideBySide) {
  connect_and_create("left", "log", "a");
  exec("create table t (a integer)");
  exec("insert into t values (1)");
  ASSERT_EQ(sqli_connect_open(1, 0, "@othersrv", "b", nullptr, 0), 0);
  exec("create database right_db");
  exec("create table t (a integer)");
  exec("insert into t values (1)");
  exec("insert into t values (2)");
  EXPECT_EQ(count_rows(), 2);
  ASSERT_EQ(sqli_connect_set(0, "a", 0), 0);
  EXPECT_EQ(count_rows(), 1);
  ASSERT_EQ(sqli_connect_set(0, "b", 0), 0);
  EXPECT_EQ(count_rows(), 2);
}

TEST_F(ConnectionTest, MultithreadedConnectionActiveElsewhereIsRetried) {
  ASSERT_EQ(sqli_mt_connect(1, 0, "@testsrv", "shared", nullptr, 0), 0);
  // A plain int is enough, because each thread is joined before the value is read or the next
  // thread writes it.
  int other = 0;
  std::thread t([&] { other = sqli_connect_set(0, "shared", 0); });
  t.join();
  // The main thread still has "shared" as its current connection, so another thread cannot take
  // it. Once it is parked, the same call succeeds.
  EXPECT_EQ(other, -1802);
  ASSERT_EQ(sqli_connect_set(0, "shared", 1), 0);  // park it
  std::thread t2([&] {
    other = sqli_connect_set(0, "shared", 0);
    // The second thread parks the connection before it ends; otherwise it would still be active
    // there when the main thread disconnects it.
    if (other == 0) other = sqli_connect_set(0, "shared", 1);
  });
  t2.join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(sqli_mt_disconnect(0, "shared"), 0);
}

TEST_F(ConnectionTest, LongStatementIsInterruptedBySqlbreak) {
  connect_and_create("slow");
  exec("create table n (a integer)");
  // Eight copies of 40 rows joined without a condition give 40^8, about 6.5 trillion combinations,
  // so the count below cannot finish before a break reaches it.
  for (int i = 0; i < 40; ++i) exec("insert into n values (" + std::to_string(i) + ")");
  EXPECT_EQ(sqldone(), 0);
  std::atomic<bool> done{false};
  // Written by the worker before it sets done, and read only after the join.
  int rc = 0;
  std::thread worker([&] {
    rc = sqli_exec_immed("select count(*) from n a, n b, n c, n d, n e, n f, n g, n h");
    done = true;
  });
  // Keep breaking until the worker has stopped: the request may not have
  // started at the first break.
  while (!done) {
    sqlbreak();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  EXPECT_EQ(rc, -213);
  // The last break may come after the statement has already stopped. The connection must still run
  // the next one.
  exec("create table after_break (a integer)");
}

}  // namespace
}  // namespace esql_test
