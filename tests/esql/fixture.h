// fixture.h: a temporary server directory per test, reached through an
// sqlhosts file set with ifx_putenv, and small helpers that drive the C
// entry points as a client program does.
#ifndef ZERK2_TESTS_ESQL_FIXTURE_H
#define ZERK2_TESTS_ESQL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/ifxApi.h"

namespace esql_test {

inline int sqlcode() { return fnsqlca()->sqlcode; }
inline int isam() { return fnsqlca()->sqlerrd[1]; }

// The message rgetmsg gives for code, with %s filled by sqlerrm.
inline std::string message(int code) {
  char fmt[2048] = {};
  rgetmsg(code, fmt, sizeof fmt);
  std::string out;
  std::string f = fmt;
  auto pos = f.find("%s");
  if (pos != std::string::npos) f.replace(pos, 2, fnsqlca()->sqlerrm);
  return f;
}

// Describes one INTEGER output column in `out`, its value landing in
// `value`; `var` and `value` must outlive every use of `out`.
inline void describe_int_output(ifx_sqlda_t &out, ifx_sqlvar_t &var, int32_t &value) {
  var.sqltype = SQLINT;
  var.sqllen = 4;
  var.sqldata = reinterpret_cast<char *>(&value);
  out.sqld = 1;
  out.sqlvar = &var;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zerk2_esql_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directory(dir_ + "/srv");
    std::filesystem::create_directory(dir_ + "/other");
    std::ofstream hosts(dir_ + "/sqlhosts");
    hosts << "# test servers\n"
          << "testsrv onsqlite localhost " << dir_ << "/srv\n"
          << "othersrv onsqlite localhost " << dir_ << "/other\n"
          << "netsrv onsoctcp somehost 9088\n";
    hosts.close();
    put("INFORMIXSQLHOSTS=" + dir_ + "/sqlhosts");
    put("INFORMIXSERVER=testsrv");
    put("DBDATE=MDY4/");
  }
  void TearDown() override {
    sqlexit();
    std::filesystem::remove_all(dir_);
  }
  void put(const std::string &setting) { ASSERT_EQ(ifx_putenv(setting.c_str()), 0); }

  // Connects to testsrv under `name` and makes database `db` of the given
  // kind: "" unlogged, "log", "buffered", "ansi".
  void connect_and_create(const char *db, const std::string &mode = "", const char *name = "con1") {
    ASSERT_EQ(sqli_connect_open(1, 0, "@testsrv", name, nullptr, 0), 0) << sqlcode();
    std::string sql = std::string("create database ") + db;
    if (mode == "log") sql += " with log";
    if (mode == "buffered") sql += " with buffered log";
    if (mode == "ansi") sql += " with log mode ansi";
    ASSERT_EQ(sqli_exec_immed(sql.c_str()), 0) << sqlcode() << " " << fnsqlca()->sqlerrm;
  }
  void exec(const std::string &sql) {
    ASSERT_EQ(sqli_exec_immed(sql.c_str()), 0)
        << sql << ": " << sqlcode() << " " << fnsqlca()->sqlerrm;
  }
  std::string dir_;
};

}  // namespace esql_test

#endif
