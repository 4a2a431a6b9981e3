// Crashes and engine failures: a writer killed while committing or while
// creating a database, a transaction the engine rolls back on its own.
// The writers run in child processes.
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "child.h"
#include "fault_vfs.h"
#include "fixture.h"
#include "session.h"

using namespace esql_test;

namespace {

class CrashTest : public ServerTest {};

// ---- Commits ------------------------------------------------------------------

class CommitCrashTest : public CrashTest, public ::testing::WithParamInterface<const char *> {};

// The writer's page cache dies with it (what a power loss does to the
// operating system's cache): an acknowledged COMMIT must already be on disk.
TEST_P(CommitCrashTest, AcknowledgedCommitsSurviveLosingWhatWasNotSynced) {
  std::string mode = GetParam();
  connect_and_create("crash", mode);
  exec("create table t (id integer)");
  if (mode == "ansi") exec("commit work");
  sqlexit();
  for (int round = 0; round < 3; ++round) {
    Child writer([&](int fd) {
      FaultVfs::install(true, 0);
      if (sqli_connect_open(1, 0, "crash@testsrv", "w", nullptr, 0) != 0) return 2;
      for (int32_t i = 1;; ++i) {
        if (mode != "ansi" && sqli_exec_immed("begin work") != 0) return 3;
        std::string sql = "insert into t values (" + std::to_string(round * 100000 + i) + ")";
        if (sqli_exec_immed(sql.c_str()) != 0) return 4;
        if (sqli_exec_immed("commit work") != 0) return 5;
        report(fd, i);
      }
    });
    int32_t acked = 0, v = 0;
    while (acked < 20 + 15 * round && writer.read(v)) acked = v;
    writer.kill();
    while (writer.read(v)) acked = v;
    ASSERT_EQ(writer.wait(), 128 + SIGKILL) << "the writer failed by itself";
    ASSERT_GE(acked, 20);
    ASSERT_EQ(sqli_connect_open(1, 0, "crash@testsrv", "check", nullptr, 0), 0) << sqlcode();
    std::string kept = query("select count(*) from t where id > " + std::to_string(round * 100000) +
                             " and id <= " + std::to_string(round * 100000 + acked));
    EXPECT_EQ(kept, std::to_string(acked)) << "round " << round;
    sqlexit();
  }
}

INSTANTIATE_TEST_SUITE_P(UnbufferedLogging, CommitCrashTest, ::testing::Values("log", "ansi"));

// ---- CREATE DATABASE ------------------------------------------------------------

// The creating process is killed at its first, second, ... write or sync
// until one creation runs to its end.  After each kill the database either
// is not there (and can be created) or is whole.
TEST_F(CrashTest, CreateDatabaseKilledAtAnyStepLeavesNoHalfMadeDatabase) {
  int completed_at = 0;
  for (int step = 1; step < 2000 && completed_at == 0; ++step) {
    Child creator([&](int) {
      FaultVfs::install(false, step);
      if (sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0) != 0) return 2;
      return sqli_exec_immed("create database made with log") == 0 ? 0 : 3;
    });
    int status = creator.wait();
    ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << "step " << step << ": " << status;
    if (status == 0) completed_at = step;
    ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "check", nullptr, 0), 0);
    int rc = sqli_db_open("made", 0);
    if (rc == 0) {
      EXPECT_NE(query("select count(*) from systables").rfind("error", 0), 0u)
          << "a database without its catalog opened after a kill at step " << step;
    } else {
      EXPECT_EQ(rc, -329) << "step " << step;
      EXPECT_EQ(isam(), -111) << "step " << step;
      ASSERT_EQ(sqli_exec_immed("create database made"), 0)
          << "step " << step << ": " << sqlcode() << "/" << isam();
    }
    sqlexit();
    ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "drop", nullptr, 0), 0);
    ASSERT_EQ(sqli_exec_immed("drop database made"), 0) << step;
    sqlexit();
  }
  EXPECT_GT(completed_at, 1);
}

// ---- Rollbacks by the engine --------------------------------------------------------

// A transaction outgrows the file-size limit: SQLite rolls it back whole.
// The application hears that its transaction is gone, and later statements
// do not slip into autocommit until it ends the transaction.
TEST_F(CrashTest, TransactionRolledBackByTheEngineIsReportedAndNotContinued) {
  connect_and_create("big", "log");
  exec("create table t (id integer, pad char(2000))");
  exec("insert into t values (0, 'kept')");
  sqlexit();
  Child writer([&](int fd) {
    ::signal(SIGXFSZ, SIG_IGN);
    std::error_code ec;
    auto size = [&](const std::string &p) {
      auto n = std::filesystem::file_size(p, ec);
      return ec ? 0 : n;
    };
    std::string db = dir_ + "/srv/big.db";
    rlim_t limit = std::max(size(db), size(db + "-wal")) + 256 * 1024;
    rlimit lim{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
    if (sqli_connect_open(1, 0, "big@testsrv", "w", nullptr, 0) != 0) return 3;
    if (sqli_exec_immed("begin work") != 0) return 4;
    std::string pad(1900, 'x');
    int rc = 0;
    for (int i = 1; i < 100000 && rc == 0; ++i)
      rc = sqli_exec_immed(
          ("insert into t values (" + std::to_string(i) + ", '" + pad + "')").c_str());
    report(fd, rc);
    report(fd, isam());
    report(fd, sqli_exec_immed("insert into t values (-1, 'after')"));
    report(fd, sqli_exec_immed("commit work"));
    report(fd, sqli_exec_immed("insert into t values (-2, 'next')"));
    return 0;
  });
  std::vector<int32_t> got = writer.read_all();
  ASSERT_EQ(writer.wait(), 0);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], -458) << "the failing statement";
  EXPECT_EQ(got[1], -27) << "its ISAM code: the file-size limit";
  EXPECT_EQ(got[2], -458) << "a statement after the rollback";
  EXPECT_EQ(got[3], -458) << "COMMIT of the rolled-back transaction";
  EXPECT_EQ(got[4], 0) << "after the transaction ended";
  ASSERT_EQ(sqli_connect_open(1, 0, "big@testsrv", "check", nullptr, 0), 0);
  EXPECT_EQ(query("select id from t order by id"), "-2;0");
}

}  // namespace
