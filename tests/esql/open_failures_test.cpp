// Why a database does not open: each cause has its own ISAM code, and a
// missing resource (descriptors, memory) is named as such instead of the
// database.
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "child.h"
#include "fixture.h"
#include "session.h"

using namespace esql_test;

namespace {

class OpenFailureTest : public ServerTest {
 public:
  std::string file(const char *db) { return dir_ + "/srv/" + db + ".db"; }
  // A raw SQLite file at the database's place.
  void raw(const char *db, const char *sql) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(file(db).c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(h);
  }
};

struct FileCase {
  const char *what;
  std::function<void(OpenFailureTest &)> make;
  int isam;
};

TEST_F(OpenFailureTest, EachCauseHasItsOwnIsamCode) {
  const FileCase cases[] = {
      {"missing", [](OpenFailureTest &) {}, -111},
      {"foreign", [](OpenFailureTest &t) { t.raw("foreign", "create table x (a)"); }, -111},
      {"damaged",
       [](OpenFailureTest &t) { std::ofstream(t.file("damaged")) << std::string(8192, 'z'); },
       -105},
      // Ours (the marks are set), but its catalog was never made.
      {"incomplete",
       [](OpenFailureTest &t) {
         t.raw("incomplete",
               "pragma application_id = 1517447986; pragma user_version = 2;"
               "create table x (a)");
       },
       -105},
  };
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0), 0);
  for (const FileCase &c : cases) {
    c.make(*this);
    EXPECT_EQ(sqli_db_open(c.what, 0), -329) << c.what;
    EXPECT_EQ(isam(), c.isam) << c.what;
    EXPECT_STRNE(message(isam()).c_str(), "") << c.what;
  }
}

TEST_F(OpenFailureTest, FileHeldByAnotherConnectionIsLockedNotMissing) {
  connect_and_create("held");
  sqlexit();
  sqlite3 *h = nullptr;
  ASSERT_EQ(sqlite3_open(file("held").c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "pragma locking_mode = exclusive; begin exclusive; commit;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0), 0);
  EXPECT_EQ(sqli_db_open("held", 0), -329);
  EXPECT_EQ(isam(), -113);
  sqlite3_close(h);
  EXPECT_EQ(sqli_db_open("held", 0), 0) << isam();
}

// Descriptors run out after some hundred connections (each open database
// holds its file, its log and the log's index).
TEST_F(OpenFailureTest, RunningOutOfDescriptorsSaysSo) {
  connect_and_create("many");
  sqlexit();
  Child child([&](int fd) {
    // UBSan's vptr check opens a pipe the first time it meets a type (to see
    // that the vtable is readable); with every descriptor taken that fails
    // and it reports the runtime's error object as having an invalid vptr.
    // One failed open while descriptors remain lets it meet the error types.
    if (sqli_connect_open(1, 0, "missing@testsrv", "first", nullptr, 0) == 0) return 3;
    // Only the soft limit: it is the one that runs out, and valgrind refuses
    // a change of the hard one.
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 2;
    lim.rlim_cur = 48;
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return 2;
    int rc = 0;
    for (int i = 0; i < 100 && rc == 0; ++i)
      rc = sqli_connect_open(1, 0, "many@testsrv", ("c" + std::to_string(i)).c_str(), nullptr, 0);
    report(fd, rc);
    report(fd, isam());
    report(fd, message(rc).find("open files") != std::string::npos);
    return 0;
  });
  std::vector<int32_t> got = child.read_all();
  ASSERT_EQ(child.wait(), 0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], -24);
  EXPECT_EQ(got[1], -24);
  EXPECT_EQ(got[2], 1) << "the message names the cause";
}

TEST_F(OpenFailureTest, RunningOutOfMemorySaysSo) {
  connect_and_create("mem");
  sqlexit();
  Child child([&](int fd) {
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + 16 * 1024);
    int rc = 0;
    for (int i = 0; i < 100 && rc == 0; ++i)
      rc = sqli_connect_open(1, 0, "mem@testsrv", ("c" + std::to_string(i)).c_str(), nullptr, 0);
    report(fd, rc);
    report(fd, isam());
    return 0;
  });
  std::vector<int32_t> got = child.read_all();
  ASSERT_EQ(child.wait(), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], -1211);
  EXPECT_EQ(got[1], -12);
}

// The directory of the server cannot be written: creating a database there
// says so with the system's errno.
TEST_F(OpenFailureTest, ReadOnlyDirectoryGivesThePermissionError) {
  std::filesystem::permissions(dir_, std::filesystem::perms(0755));
  std::filesystem::permissions(dir_ + "/srv", std::filesystem::perms(0555));
  Child child([&](int fd) {
    // The superuser writes anywhere: the check runs as nobody.
    if (::geteuid() == 0 && ::setuid(65534) != 0) return 2;
    if (sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0) != 0) return 3;
    report(fd, sqli_exec_immed("create database ro with log"));
    report(fd, isam());
    return 0;
  });
  std::vector<int32_t> got = child.read_all();
  ASSERT_EQ(child.wait(), 0);
  std::filesystem::permissions(dir_ + "/srv", std::filesystem::perms(0755));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], -330);
  EXPECT_EQ(got[1], -13);
}

}  // namespace
