// Several processes and threads on one database: concurrent opens of a
// closed database, and lock waits inside transactions against a writer in
// another process.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "esql/internal/connection_p.h"
#include "fixture.h"
#include "session.h"

using namespace esql_test;

namespace {

class ConcurrencyTest : public ServerTest {};

constexpr int kOpeners = 8;

// Every round starts from a closed database (no log file, no index), so the
// openers race to set them up again.
TEST_F(ConcurrencyTest, EightProcessesOpenAClosedDatabaseAtOnce) {
  connect_and_create("shared", "log");
  exec("create table t (who integer)");
  sqlexit();
  for (int round = 0; round < 12; ++round) {
    std::vector<std::unique_ptr<Child>> openers;
    for (int i = 0; i < kOpeners; ++i)
      openers.push_back(std::make_unique<Child>([i](int fd) {
        int rc = sqli_connect_open(1, 0, "shared@testsrv", "c", nullptr, 0);
        if (rc == 0) rc = sqli_exec_immed("set lock mode to wait 10");  // the writers queue
        if (rc == 0)
          rc = sqli_exec_immed(("insert into t values (" + std::to_string(i) + ")").c_str());
        report(fd, rc);
        report(fd, isam());
        return 0;
      }));
    for (auto &c : openers) {
      std::vector<int32_t> got = c->read_all();
      EXPECT_EQ(c->wait(), 0);
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0], 0) << "round " << round << ", ISAM " << got[1];
    }
  }
  ASSERT_EQ(sqli_connect_open(1, 0, "shared@testsrv", "check", nullptr, 0), 0);
  EXPECT_EQ(query("select count(*) from t"), std::to_string(12 * kOpeners));
}

TEST_F(ConcurrencyTest, EightThreadsOpenAClosedDatabaseAtOnce) {
  connect_and_create("shared", "log");
  sqlexit();
  for (int round = 0; round < 12; ++round) {
    std::vector<int> codes(kOpeners, 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kOpeners; ++i)
      threads.emplace_back([&codes, i] {
        std::string name = "t" + std::to_string(i);
        codes[i] = sqli_mt_connect(1, 0, "shared@testsrv", name.c_str(), nullptr, 0);
        if (codes[i] == 0) codes[i] = sqli_exec_immed("select count(*) from systables");
        sqli_mt_disconnect(1, name.c_str());
      });
    for (auto &t : threads) t.join();
    for (int i = 0; i < kOpeners; ++i) EXPECT_EQ(codes[i], 0) << "round " << round;
  }
}

// Another process updates row 1 and holds its transaction for hold_ms.
// This connection reads first (a read snapshot, as the runtime itself
// makes when it looks up the catalog), then updates the same row.
struct WaitCase {
  const char *lock_mode;
  int hold_ms;
  int update_code;
  int isam;
  const char *final_value;
};

std::ostream &operator<<(std::ostream &out, const WaitCase &c) { return out << c.lock_mode; }

class LockWaitInTransactionTest : public ConcurrencyTest,
                                  public ::testing::WithParamInterface<WaitCase> {};

TEST_P(LockWaitInTransactionTest, UpdateWaitsForAnotherProcessesTransaction) {
  const WaitCase &c = GetParam();
  connect_and_create("locked", "log");
  exec("create table t (id integer, v integer)");
  exec("insert into t values (1, 0)");
  sqlexit();
  Child holder([&](int fd) {
    if (sqli_connect_open(1, 0, "locked@testsrv", "h", nullptr, 0) != 0) return 2;
    if (sqli_exec_immed("begin work") != 0) return 3;
    if (sqli_exec_immed("update t set v = 1 where id = 1") != 0) return 4;
    report(fd, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.hold_ms));
    return sqli_exec_immed("commit work") == 0 ? 0 : 5;
  });
  int32_t ready = 0;
  ASSERT_TRUE(holder.read(ready));
  ASSERT_EQ(sqli_connect_open(1, 0, "locked@testsrv", "me", nullptr, 0), 0);
  exec(c.lock_mode);
  exec("begin work");
  EXPECT_EQ(query("select count(*) from t"), "1");
  EXPECT_EQ(sqli_exec_immed("update t set v = 2 where id = 1"), c.update_code) << c.lock_mode;
  EXPECT_EQ(isam(), c.isam) << c.lock_mode;
  exec("commit work");
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_EQ(query("select v from t"), c.final_value) << c.lock_mode;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LockWaitInTransactionTest,
    ::testing::Values(WaitCase{"set lock mode to wait 10", 300, 0, 0, "2"},
                      WaitCase{"set lock mode to wait", 300, 0, 0, "2"},
                      WaitCase{"set lock mode to wait 1", 1600, -346, -154, "1"},
                      WaitCase{"set lock mode to not wait", 300, -346, -107, "1"}));

}  // namespace

namespace {

// With a cursor of the transaction still open its snapshot stays: the
// write waits in it for the other process's transaction, and gives the
// timeout only after the wait.
TEST_F(ConcurrencyTest, WriteBesideAnOpenCursorWaitsBeforeTheTimeout) {
  connect_and_create("locked", "log");
  exec("create table t (id integer, v integer)");
  exec("insert into t values (1, 0)");
  exec("insert into t values (2, 0)");
  sqlexit();
  Child holder([&](int fd) {
    if (sqli_connect_open(1, 0, "locked@testsrv", "h", nullptr, 0) != 0) return 2;
    if (sqli_exec_immed("begin work") != 0) return 3;
    if (sqli_exec_immed("update t set v = 1 where id = 1") != 0) return 4;
    report(fd, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    return sqli_exec_immed("commit work") == 0 ? 0 : 5;
  });
  int32_t ready = 0;
  ASSERT_TRUE(holder.read(ready));
  ASSERT_EQ(sqli_connect_open(1, 0, "locked@testsrv", "me", nullptr, 0), 0);
  exec("set lock mode to wait 1");
  exec("begin work");
  OpenCursor cur("c_open", "select id from t order by id");
  ASSERT_EQ(cur.open_rc(), 0);
  ASSERT_EQ(cur.fetch(), 0);
  const int waits = esql::current_connection()->database().file_lock_waits();
  EXPECT_EQ(sqli_exec_immed("update t set v = 2 where id = 2"), -346);
  EXPECT_EQ(isam(), -154);
  EXPECT_GT(esql::current_connection()->database().file_lock_waits(), waits) << "no wait";
  exec("rollback work");
  EXPECT_EQ(holder.wait(), 0);
}

}  // namespace
