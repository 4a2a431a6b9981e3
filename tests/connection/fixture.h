// Test fixture: every test gets a fresh server directory, an sqlhosts file
// naming it, and a registry file of its own, all inside one temporary
// directory removed afterwards.
#ifndef ZERK2_TESTS_CONNECTION_FIXTURE_H
#define ZERK2_TESTS_CONNECTION_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "host/rtl/registry.h"

namespace zerk2::test_support {

inline constexpr const char *kServer = "zsrv";
// A server of a network kind, which the embedded runtime cannot reach.
inline constexpr const char *kNetworkServer = "tcpsrv";

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zerk2-conn-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    server_dir_ = root_ / "server";
    std::filesystem::create_directories(server_dir_);
    const auto hosts = root_ / "sqlhosts";
    std::ofstream(hosts) << kServer << " onsqlite localhost " << server_dir_.string() << "\n"
                         << kNetworkServer << " onsoctcp localhost 9088\n";
    putenv_line("INFORMIXSQLHOSTS=" + hosts.string());
    putenv_line(std::string("INFORMIXSERVER=") + kServer);
    host::TRegistry::SetDefaultFileName((root_ / "registry").string());
    // The server writes the plans of SET EXPLAIN ON into the current
    // directory; keep them in the test's own.
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    host::TRegistry::SetDefaultFileName("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static void putenv_line(const std::string &line) {
    ASSERT_EQ(ifx_putenv(line.c_str()), 0) << line;
  }

  // A database component for database `name` on the test server, not opened.
  static std::unique_ptr<TIDatabase> make_database(const std::string &name) {
    auto db = std::make_unique<TIDatabase>(nullptr);
    db->InformixServer = kServer;
    db->DatabaseName = name;
    return db;
  }

  // Creates a database through the entry points alone, on a connection of
  // its own that is gone again afterwards.  Mode: "", "with log",
  // "with buffered log" or "with log mode ansi".
  void create_database(const std::string &name, const std::string &mode = "with log") {
    const std::string target = std::string("@") + kServer;
    ASSERT_EQ(sqli_connect_open(1, 0, target.c_str(), "setup", nullptr, 0), 0)
        << fnsqlca()->sqlcode;
    const std::string sql = "create database " + name + " " + mode;
    EXPECT_EQ(sqli_exec_immed(sql.c_str()), 0) << sql << ": " << fnsqlca()->sqlcode;
    sqli_db_close();
    EXPECT_EQ(sqli_connect_close(0, "setup", 0, 0), 0) << fnsqlca()->sqlcode;
  }

  // Whether the server wrote a query plan (SET EXPLAIN ON was in effect).
  bool plans_written() const {
    std::ifstream in(root_ / "sqexplain.out");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("QUERY:", 0) == 0) return true;
    return false;
  }

  std::filesystem::path root_;
  std::filesystem::path server_dir_;
  std::filesystem::path previous_dir_;
};

}  // namespace zerk2::test_support

#endif  // ZERK2_TESTS_CONNECTION_FIXTURE_H
