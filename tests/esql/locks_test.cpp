// Locks between connections: LOCK TABLE in both modes, FOR UPDATE row
// locks, SET LOCK MODE waits (ended by the lock's release, by the timeout or
// by sqlbreak) and SQLite's file lock, all through the C entry points.
#include <atomic>
#include <thread>

#include "esql/internal/connection_p.h"
#include "esql/internal/locks_p.h"
#include "session.h"

namespace esql_test {
namespace {

// Drives two connections, "a" and "b", to the same database and checks which statements of one the
// other's locks refuse, and with which codes. The first tests run in one thread: they switch the
// current connection back and forth, so a refusal comes back at once as an error. The waiting
// tests put "b" in a second thread with SET LOCK MODE, hold the lock in the test thread and watch
// a shared counter to learn that the other side is really blocked before they release it. Results
// come back from that thread through atomics, where 1 means the statement has not returned yet.
class LocksTest : public ServerTest {
 protected:
  // Connection "a" makes database `locks` of the given kind with tables t
  // and u; connection "b" opens it too.  "a" is current afterwards.
  void make(const std::string &mode) {
    // An empty mode gives a database without transactions, where a lock lasts until UNLOCK, a
    // cursor move or a close; "log" gives one where locks go with BEGIN WORK and its end. The rows
    // made here (t: 1 to 3 with n1 to n3, u: 1) are what the tests' expected strings count on.
    connect_and_create("locks", mode, "a");
    exec("create table t (id integer, name char(10))");
    exec("create table u (id integer)");
    exec("create view v (id) as select id from t");
    for (int i = 1; i <= 3; ++i)
      exec("insert into t values (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
    exec("insert into u values (1)");
    ASSERT_EQ(sqli_connect_open(1, 0, "locks@testsrv", "b", nullptr, 0), 0) << sqlcode();
    on("a");
  }
  void on(const char *name) { ASSERT_EQ(sqli_connect_set(0, name, 0), 0) << sqlcode(); }
  std::string path() const { return dir_ + "/srv/locks.db"; }
  // The code and ISAM code a statement ends with.
  static std::pair<int, int> outcome(const std::string &sql) {
    // ISAM is read only after a negative code, so a success compares as {0, 0}. A refused update,
    // for example, gives {-346, -107}.
    int rc = sqli_exec_immed(sql.c_str());
    return {rc, rc < 0 ? isam() : 0};
  }
};

// The first code names the kind of statement refused: -244 a read, -271 an insert, -346 an update,
// -240 a delete, -289 a LOCK TABLE. The lock behind it shows in the ISAM code, the same for each
// of them.
struct TableLockCase {
  const char *name;
  const char *lock;   // what "a" runs
  const char *other;  // what "b" then runs
  int code;           // 0, or the error "b" meets (ISAM -107)
};

// Named in the test's title by its name; gtest would print the raw bytes.
void PrintTo(const TableLockCase &c, std::ostream *os) { *os << c.name; }

// LocksTest already brings in gtest's Test class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class TableLockTest : public LocksTest, public ::testing::WithParamInterface<TableLockCase> {};

TEST_P(TableLockTest, OtherConnectionMeetsTheLock) {
  const TableLockCase &c = GetParam();
  make("");
  exec(c.lock);
  on("b");
  auto [rc, isam_code] = outcome(c.other);
  EXPECT_EQ(rc, c.code) << c.other;
  EXPECT_EQ(isam_code, c.code == 0 ? 0 : -107);
  // Nothing the refused statement did remains.
  if (c.code != 0) {
    // The check reads as "a", the holder, since under an exclusive lock "b" could not read t at
    // all.
    on("a");
    EXPECT_EQ(query("select id, name from t order by id"), "1|n1;2|n2;3|n3");
  }
}

// The first field becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. Two cases reach a lock indirectly: a view meets the lock of the table
// under it, and an update of t whose subquery reads the locked u ends with the read's code -244,
// not the update's -346.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLockTest,
    ::testing::Values(
        TableLockCase{"exclusive_read", "lock table t in exclusive mode", "select count(*) from t",
                      -244},
        TableLockCase{"exclusive_read_view", "lock table t in exclusive mode",
                      "select count(*) from v", -244},
        TableLockCase{"exclusive_insert", "lock table t in exclusive mode",
                      "insert into t values (9, 'x')", -271},
        TableLockCase{"exclusive_update", "lock table t in exclusive mode",
                      "update t set name = 'x'", -346},
        TableLockCase{"exclusive_delete", "lock table t in exclusive mode",
                      "delete from t where id = 1", -240},
        TableLockCase{"exclusive_lock_share", "lock table t in exclusive mode",
                      "lock table t in share mode", -289},
        TableLockCase{"exclusive_other_table", "lock table t in exclusive mode",
                      "update u set id = 2", 0},
        TableLockCase{"share_read", "lock table t in share mode", "select count(*) from t", 0},
        TableLockCase{"share_insert", "lock table t in share mode", "insert into t values (9, 'x')",
                      -271},
        TableLockCase{"share_update", "lock table t in share mode",
                      "update t set name = 'x' where id = 2", -346},
        TableLockCase{"share_delete", "lock table t in share mode", "delete from t", -240},
        TableLockCase{"share_lock_share", "lock table t in share mode",
                      "lock table t in share mode", 0},
        TableLockCase{"share_lock_exclusive", "lock table t in share mode",
                      "lock table t in exclusive mode", -289},
        TableLockCase{"subquery_read", "lock table u in exclusive mode",
                      "update t set name = 'x' where id in (select id from u)", -244}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(LocksTest, UnloggedTableLockLastsUntilUnlockOrClose) {
  make("");
  exec("lock table t in exclusive mode");
  exec("update t set name = 'mine' where id = 1");  // the holder itself may write
  on("b");
  EXPECT_EQ(sqli_exec_immed("update t set name = 'b' where id = 2"), -346);
  on("a");
  EXPECT_EQ(sqli_exec_immed("lock table t in share mode"),
            -289);  // a mode change needs UNLOCK first
  exec("unlock table t");
  on("b");
  exec("update t set name = 'b' where id = 2");
  exec("lock table t in share mode");
  on("a");
  EXPECT_EQ(sqli_exec_immed("delete from t where id = 3"), -240);
  on("b");
  // "b" never unlocks t: closing its database is what frees the share lock, and the same delete
  // that just met -240 then succeeds.
  ASSERT_EQ(sqli_db_close(), 0);
  on("a");
  exec("delete from t where id = 3");
  EXPECT_EQ(query("select id, name from t order by id"), "1|mine;2|b");
}

TEST_F(LocksTest, LoggedTableLockEndsWithTheTransaction) {
  make("log");
  EXPECT_EQ(sqli_exec_immed("lock table t in share mode"), -255);  // only inside a transaction
  for (const char *end : {"commit work", "rollback work"}) {
    exec("begin work");
    exec("lock table t in exclusive mode");
    // With a log, only the end of the transaction frees the lock. The refused UNLOCK must leave it
    // in place, which the read from "b" then shows.
    EXPECT_EQ(sqli_exec_immed("unlock table t"), -1800);
    on("b");
    EXPECT_EQ(sqli_exec_immed("select count(*) from t"), -244);
    on("a");
    exec(end);
    on("b");
    EXPECT_EQ(query("select count(*) from t"), "3") << end;
    on("a");
  }
}

TEST_F(LocksTest, CatalogTablesCannotBeLocked) {
  make("");
  EXPECT_EQ(sqli_exec_immed("lock table systables in exclusive mode"), -289);
}

TEST_F(LocksTest, ForUpdateRowLockedUntilTheCursorMovesOnOutsideATransaction) {
  make("");
  OpenCursor cur("fu", "select id from t order by id for update");
  ASSERT_EQ(cur.open_rc(), 0) << sqlcode();
  ASSERT_EQ(cur.fetch(), 0);
  ASSERT_EQ(cur.text(), "1");
  on("b");
  EXPECT_EQ(outcome("update t set name = 'b' where id = 1"), std::make_pair(-346, -107));
  EXPECT_EQ(outcome("delete from t where id = 1"), std::make_pair(-240, -107));
  EXPECT_EQ(outcome("delete from t"), std::make_pair(-240, -107));  // every row, the locked one too
  exec("update t set name = 'b' where id = 2");                     // another row is free
  {
    // The row lock is met by FETCH, which reaches the row, so that is the call whose code is
    // checked.
    OpenCursor other("fu_b", "select id from t where id = 1 for update");
    EXPECT_EQ(other.fetch(), -244);
    EXPECT_EQ(isam(), -107);
    other.close();
  }
  EXPECT_EQ(query("select count(*) from t"), "3");  // reading is not stopped
  on("a");
  ASSERT_EQ(cur.fetch(), 0);  // moves on to row 2: row 1 is free again
  on("b");
  exec("update t set name = 'b' where id = 1");
  // The fetch that freed row 1 locked row 2, so the two rows have changed places for "b".
  EXPECT_EQ(sqli_exec_immed("update t set name = 'c' where id = 2"), -346);
  on("a");
  ASSERT_EQ(cur.close(), 0);
  on("b");
  exec("update t set name = 'c' where id = 2");
  EXPECT_EQ(query("select name from t order by id"), "b;c;n3");
}

TEST_F(LocksTest, ForUpdateRowsStayLockedToTheEndOfTheTransaction) {
  make("log");
  exec("begin work");
  OpenCursor cur("fu", "select id from t order by id for update");
  ASSERT_EQ(cur.fetch(), 0);
  ASSERT_EQ(cur.fetch(), 0);  // rows 1 and 2 fetched
  ASSERT_EQ(cur.fetch(), 0);  // and 3, where it stands
  on("b");
  for (int id = 1; id <= 3; ++id)
    EXPECT_EQ(outcome("update t set name = 'b' where id = " + std::to_string(id)),
              std::make_pair(-346, -107));
  {
    OpenCursor other("fu_b", "select id from t where id = 1 for update");
    EXPECT_EQ(other.fetch(), -244);
  }
  EXPECT_EQ(query("select count(*) from t"), "3");  // reading is not stopped
  on("a");
  // The cursor stands on row 3, so that row gets 'a'. After the commit "b" changes row 1 and
  // nobody changes row 2, hence b;n2;a.
  exec("update t set name = 'a' where current of fu");
  exec("commit work");
  on("b");
  exec("update t set name = 'b' where id = 1");
  EXPECT_EQ(query("select name from t order by id"), "b;n2;a");
}

TEST_F(LocksTest, UncommittedChangesAreInvisibleToTheOtherConnection) {
  make("log");
  exec("begin work");
  exec("insert into t values (4, 'new')");
  exec("update u set id = 7");
  on("b");
  // "b" still counts the 3 committed rows and is not made to wait or refused: an open write
  // transaction does not stop readers.
  EXPECT_EQ(query("select count(*) from t"), "3");
  EXPECT_EQ(query("select id from u"), "1");
  on("a");
  exec("commit work");
  on("b");
  EXPECT_EQ(query("select count(*) from t"), "4");
  EXPECT_EQ(query("select id from u"), "7");
  on("a");
  exec("begin work");
  exec("delete from t where id = 4");
  exec("rollback work");
  on("b");
  EXPECT_EQ(query("select count(*) from t"), "4");
}

// ---- Waiting -------------------------------------------------------------------

// Connections made with the multithreaded entry points, so a second thread
// can wait on its own connection while the test thread holds the lock.
class LockWaitTest : public LocksTest {
 protected:
  // Makes its own smaller database instead of calling make(): t has one row and there is no u. It
  // has no log, so the tests can lock t without BEGIN WORK. The lock space is looked up by the
  // database file's path, so the database must exist under that name first.
  void SetUp() override {
    LocksTest::SetUp();
    ASSERT_EQ(sqli_mt_connect(1, 0, "@testsrv", "a", nullptr, 0), 0) << sqlcode();
    exec("create database locks");
    exec("create table t (id integer, name char(10))");
    exec("insert into t values (1, 'n1')");
    space_ = esql::LockSpace::of(path());
  }
  void TearDown() override {
    // The thread uses this fixture's members and the server, so it must end before either goes;
    // destroying a thread that is still joinable would also terminate the program.
    if (waiter_.joinable()) waiter_.join();
    space_.reset();
    LocksTest::TearDown();
  }
  // Runs `sql` on connection "b" in a thread after SET LOCK MODE `mode`.
  void start_waiter(const std::string &mode, const std::string &sql) {
    // mode and sql are captured by value because start_waiter returns while the thread still runs.
    // A failed connect stores -9999, a marker of this test, so that until_waiting stops. isam_ is
    // stored after rc_, so read it only after the join.
    waiter_ = std::thread([this, mode, sql] {
      if (sqli_mt_connect(1, 0, "locks@testsrv", "b", nullptr, 0) != 0) {
        rc_ = -9999;
        return;
      }
      sqli_exec_immed(mode.c_str());
      rc_ = sqli_exec_immed(sql.c_str());
      isam_ = isam();
      sqli_mt_disconnect(0, "b");
    });
  }
  // Returns when a request waits in the lock space or when the statement has already ended.
  // Callers therefore check that rc_ is still 1 to tell the two apart.
  void until_waiting() {
    while (space_->waiting() == 0 && rc_.load() == 1) std::this_thread::yield();
  }
  std::shared_ptr<esql::LockSpace> space_;
  std::thread waiter_;
  std::atomic<int> rc_{1};
  std::atomic<int> isam_{0};
};

TEST_F(LockWaitTest, WaitEndsWhenTheLockIsReleased) {
  exec("lock table t in exclusive mode");
  start_waiter("set lock mode to wait 300", "update t set name = 'b'");
  until_waiting();
  ASSERT_EQ(rc_.load(), 1) << "the update did not wait";
  exec("unlock table t");
  // The join returns soon after the unlock; the 300 seconds are only an upper limit.
  waiter_.join();
  EXPECT_EQ(rc_.load(), 0) << isam_.load();
  EXPECT_EQ(query("select name from t"), "b");
}

TEST_F(LockWaitTest, WaitForARowEndsWhenTheCursorCloses) {
  OpenCursor cur("fu", "select id from t for update");
  ASSERT_EQ(cur.fetch(), 0);
  start_waiter("set lock mode to wait", "delete from t where id = 1");
  until_waiting();
  ASSERT_EQ(rc_.load(), 1);
  ASSERT_EQ(cur.close(), 0);
  waiter_.join();
  EXPECT_EQ(rc_.load(), 0) << isam_.load();
  EXPECT_EQ(query("select count(*) from t"), "0");
}

TEST_F(LockWaitTest, WaitThatRunsOutGivesTheTimeout) {
  exec("lock table t in share mode");
  start_waiter("set lock mode to wait 1", "insert into t values (2, 'x')");
  // No until_waiting is needed: the lock is held past the join, so the wait can end only by its
  // timeout. ISAM is then -154 instead of the -107 of a refusal without waiting.
  waiter_.join();
  EXPECT_EQ(rc_.load(), -271);
  EXPECT_EQ(isam_.load(), -154);
}

TEST_F(LockWaitTest, EndlessWaitIsEndedBySqlbreak) {
  exec("lock table t in exclusive mode");
  start_waiter("set lock mode to wait", "select count(*) from t");
  until_waiting();
  ASSERT_EQ(rc_.load(), 1);
  // The test thread has no current connection, so sqlbreak reaches every
  // running request.
  ASSERT_EQ(sqli_connect_set(0, "a", 1), 0) << sqlcode();
  // The break is sent again until the statement returns, so the test does not depend on a single
  // one arriving at the right moment.
  while (rc_.load() == 1) {
    sqlbreak();
    std::this_thread::yield();
  }
  waiter_.join();
  EXPECT_EQ(rc_.load(), -213);
}

TEST_F(LockWaitTest, FileLockOfAnotherTransactionIsWaitedFor) {
  exec("close database");
  exec("create database logged with log");
  exec("create table w (id integer)");
  exec("begin work");
  exec("insert into w values (1)");  // holds SQLite's write lock
  // The current connection differs by thread: here it is "a", inside the thread below it is "c".
  // The check that the two databases differ makes sure the wait counted is the other connection's.
  esql::Database *holder = &esql::current_connection()->database();
  std::atomic<esql::Database *> waiter_db{nullptr};
  std::atomic<int> done{0};
  std::thread th([&] {
    sqli_mt_connect(1, 0, "logged@testsrv", "c", nullptr, 0);
    waiter_db = &esql::current_connection()->database();
    sqli_exec_immed("set lock mode to wait 300");
    rc_ = sqli_exec_immed("insert into w values (2)");
    done = 1;
    sqli_mt_disconnect(0, "c");
  });
  // This wait is for SQLite's own file lock and is counted by the waiting connection's database,
  // so the loop watches that counter instead of the lock space. It also stops if the insert
  // returns early, which the next check reports.
  while (done.load() == 0 &&
         (waiter_db.load() == nullptr || waiter_db.load()->file_lock_waits() == 0))
    std::this_thread::yield();
  EXPECT_EQ(done.load(), 0) << "the insert did not wait";
  EXPECT_NE(holder, waiter_db.load());
  exec("commit work");
  th.join();
  EXPECT_EQ(rc_.load(), 0);
  EXPECT_EQ(query("select count(*) from w"), "2");
}

}  // namespace
}  // namespace esql_test
