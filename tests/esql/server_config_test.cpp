// Where servers and databases are found, and what the runtime refuses to
// touch: malformed server names, a wrong sqlhosts configuration, files that
// are not its databases.
#include <sqlite3.h>
#include <unistd.h>

#include <sstream>

#include "fixture.h"

namespace esql_test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file and directory below `dir`, so a test sees that nothing was
// made there.
std::vector<std::string> tree(const std::string &dir) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(dir, ec)) return out;
  for (const auto &e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  return out;
}

std::string errm() { return fnsqlca()->sqlerrm; }

// The client settings of the embedded default: no sqlhosts file, a data
// home of the test's own.  The process's HOME is put back afterwards.
class DefaultServerTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    const char *home = std::getenv("HOME");
    saved_home_ = home ? home : "";
    put("INFORMIXSQLHOSTS=");
    put("INFORMIXDIR=");
    put("INFORMIXSERVER=");
    put("DBPATH=");
    put("XDG_DATA_HOME=" + dir_ + "/data");
    put("HOME=" + dir_ + "/home");
  }
  void TearDown() override {
    put("XDG_DATA_HOME=");
    put("HOME=" + saved_home_);
    ServerTest::TearDown();
  }
  std::string saved_home_;
};

TEST_F(DefaultServerTest, MalformedServerNamesAreRefusedBeforeAnyFileIsTouched) {
  const std::string names[] = {"../../x",
                               "a/b",
                               "a b",
                               "Upper",
                               "a-b",
                               "1abc",
                               " lead",
                               "tab\tx",
                               "..",
                               "a\\b",
                               std::string(129, 'a')};
  for (const std::string &name : names) {
    put("INFORMIXSERVER=" + name);
    EXPECT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), -25596) << name;
    EXPECT_NE(message(-25596).find(name.substr(0, 40)), std::string::npos) << name;
    EXPECT_EQ(sqli_connect_open(1, 0, ("@" + name).c_str(), "c", nullptr, 0), -25596) << name;
    EXPECT_EQ(sqli_db_open(("db@" + name).c_str(), 0), -25596) << name;
  }
  EXPECT_EQ(tree(dir_ + "/data"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir_ + "/x"));
  // The longest name a server takes, and the other characters it allows.
  const std::string longest(128, 'a');
  for (const std::string &name : {longest, std::string("ol_srv.2")}) {
    put("INFORMIXSERVER=" + name);
    ASSERT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), 0) << name << " " << sqlcode();
    EXPECT_TRUE(fs::is_directory(dir_ + "/data/zerk2/" + name));
    ASSERT_EQ(sqli_connect_close(0, "c", 0, 0), 0);
  }
}

TEST_F(DefaultServerTest, ARelativeDataHomeIsIgnored) {
  put("XDG_DATA_HOME=relative/data");
  ASSERT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), 0) << sqlcode();
  exec("create database kept");
  EXPECT_TRUE(fs::exists(dir_ + "/home/.local/share/zerk2/default/kept.db"));
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(DefaultServerTest, DefaultServerErrorsNameItsDirectory) {
  std::ofstream(dir_ + "/data") << "a file where the data home should be";
  EXPECT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), -908);
  EXPECT_EQ(errm(), dir_ + "/data/zerk2/default");
  EXPECT_EQ(message(-908).find("()"), std::string::npos) << message(-908);
}

// A configured sqlhosts file that does not lead to the server is an error
// naming both: the runtime never falls back to a fresh, empty server.
TEST_F(DefaultServerTest, AWrongSqlhostsFileIsAnErrorNamingServerAndFile) {
  fs::create_directory(dir_ + "/adir");
  std::ofstream(dir_ + "/garbage", std::ios::binary) << std::string("\x01\x02\xff\n\0zz\n", 8);
  std::ofstream(dir_ + "/others") << "othersrv onsqlite localhost " << dir_ << "/other\n"
                                  << "testsrv_2 onsqlite localhost " << dir_ << "/srv\n";
  std::ofstream(dir_ + "/short") << "testsrv onsqlite localhost\n";
  struct Case {
    const char *what;
    std::string file;
    int code;
    const char *says;
  } cases[] = {
      {"missing file", dir_ + "/none", -25596, "cannot be read"},
      {"a directory", dir_ + "/adir", -25596, "cannot be read"},
      {"malformed file", dir_ + "/garbage", -25596, "not in"},
      {"server not listed", dir_ + "/others", -25596, "not in"},
      {"entry without a directory", dir_ + "/short", -908, "no directory"},
  };
  put("INFORMIXSERVER=testsrv");
  put("DBPATH=" + dir_ + "/other");  // only for servers made without sqlhosts
  for (const Case &c : cases) {
    put("INFORMIXSQLHOSTS=" + c.file);
    EXPECT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), c.code) << c.what;
    const std::string m = message(c.code);
    EXPECT_NE(m.find("testsrv"), std::string::npos) << c.what << ": " << m;
    EXPECT_NE(m.find(c.says), std::string::npos) << c.what << ": " << m;
    if (c.code == -25596) {
      EXPECT_NE(m.find(c.file), std::string::npos) << c.what << ": " << m;
    }
  }
  put("INFORMIXSERVER=");
  put("INFORMIXSQLHOSTS=" + dir_ + "/sqlhosts");
  EXPECT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), -25560);
  EXPECT_EQ(tree(dir_ + "/data"), std::vector<std::string>{});
  EXPECT_EQ(tree(dir_ + "/other"), std::vector<std::string>{});
}

TEST_F(DefaultServerTest, UnreadableSqlhostsFileIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const std::string file = dir_ + "/locked";
  std::ofstream(file) << "testsrv onsqlite localhost " << dir_ << "/srv\n";
  fs::permissions(file, fs::perms::none);
  put("INFORMIXSQLHOSTS=" + file);
  put("INFORMIXSERVER=testsrv");
  EXPECT_EQ(sqli_connect_open(1, 0, "@", "c", nullptr, 0), -25596);
  EXPECT_NE(message(-25596).find("cannot be read"), std::string::npos);
}

// DROP DATABASE removes only the runtime's own databases: any other file
// of the name is refused as DATABASE refuses to open it, and stays whole.
TEST_F(ServerTest, DropDatabaseLeavesFilesThatAreNotItsDatabasesAlone) {
  ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", "c", nullptr, 0), 0);
  const std::string plain = dir_ + "/srv/plain.db";
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(plain.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table mine (x); insert into mine values (42)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::ofstream(dir_ + "/srv/notes.db") << "my notes\n";
  std::ofstream(dir_ + "/srv/empty.db");
  for (const char *name : {"plain", "notes", "empty"}) {
    const std::string file = dir_ + "/srv/" + name + ".db";
    const std::string before = read_file(file);
    EXPECT_EQ(sqli_exec_immed((std::string("drop database ") + name).c_str()), -329) << name;
    EXPECT_EQ(isam(), -111) << name;
    EXPECT_EQ(sqli_db_open(name, 0), -329) << name;
    ASSERT_TRUE(fs::exists(file)) << name;
    EXPECT_EQ(read_file(file), before) << name;
  }
  exec("create database ours");
  exec("close database");
  exec("drop database ours");
  EXPECT_FALSE(fs::exists(dir_ + "/srv/ours.db"));
}

}  // namespace
}  // namespace esql_test
