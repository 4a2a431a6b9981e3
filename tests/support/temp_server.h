// An embedded server of a test's own: a fresh folder under /tmp holding the
// server directory, an sqlhosts file that lists it and the registry file,
// made current for the process through the client's settings.  Each test
// starts one in SetUp and stops it in TearDown after sqlexit, so no test sees
// another's databases.
#ifndef ZERK2_TESTS_SUPPORT_TEMP_SERVER_H
#define ZERK2_TESTS_SUPPORT_TEMP_SERVER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "client/ifxApi.h"
#include "host/rtl/registry.h"

namespace zerk2::test_support {

// Pattern is a mkdtemp pattern ("/tmp/zerk2-x-XXXXXX").  Returns the folder,
// or an empty path when none could be made.  DBDATE is set to MDY4/, the
// order the tests write their dates in.
inline std::filesystem::path start_temp_server(std::string Pattern, const char *Server) {
  if (::mkdtemp(Pattern.data()) == nullptr) return {};
  std::filesystem::path root = Pattern;
  const auto server_dir = root / "server";
  std::filesystem::create_directories(server_dir);
  const auto hosts = root / "sqlhosts";
  std::ofstream(hosts) << Server << " onsqlite localhost " << server_dir.string() << "\n";
  for (const std::string &line :
       {"INFORMIXSQLHOSTS=" + hosts.string(), std::string("INFORMIXSERVER=") + Server,
        std::string("DBDATE=MDY4/")})
    EXPECT_EQ(ifx_putenv(line.c_str()), 0) << line;
  host::TRegistry::SetDefaultFileName((root / "registry").string());
  return root;
}

// Removes the folder; the runtime must have let go of its files (sqlexit).
inline void stop_temp_server(const std::filesystem::path &Root) {
  host::TRegistry::SetDefaultFileName("");
  std::error_code ec;
  std::filesystem::remove_all(Root, ec);
}

// Creates database Name on Server through the entry points, on a connection
// of its own that is closed again.  Mode: "", "with log", "with log mode ansi".
inline void create_database(const char *Server, const std::string &Name, const std::string &Mode) {
  const std::string target = std::string("@") + Server;
  EXPECT_EQ(sqli_connect_open(1, 0, target.c_str(), "setup", nullptr, 0), 0) << fnsqlca()->sqlcode;
  const std::string sql = "create database " + Name + " " + Mode;
  EXPECT_EQ(sqli_exec_immed(sql.c_str()), 0) << sql << ": " << fnsqlca()->sqlcode;
  sqli_db_close();
  EXPECT_EQ(sqli_connect_close(0, "setup", 0, 0), 0) << fnsqlca()->sqlcode;
}

}  // namespace zerk2::test_support

#endif  // ZERK2_TESTS_SUPPORT_TEMP_SERVER_H
