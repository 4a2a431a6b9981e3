// Fixtures of the statement tests: a fresh server directory per test with an
// sqlhosts file naming it and a registry file of its own, a database on it,
// and a small dataset that only hands out bound fields (field numbers from 1)
// for the conversions, without ever opening.
#ifndef ZERK2_TESTS_STATEMENT_FIXTURE_H
#define ZERK2_TESTS_STATEMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "host/db/dataset.h"
#include "host/db/field.h"
#include "host/db/field_defs.h"
#include "host/db/fields.h"
#include "host/rtl/registry.h"
#include "tests/support/recordless_dataset.h"

namespace zerk2::statement_test {

inline constexpr const char *kServer = "stmtsrv";

// Fields with numbers, as a dataset binds them, for the value conversions.
class FieldHost : public test_support::RecordlessDataSet {
 public:
  FieldHost() : RecordlessDataSet(nullptr) {}
  ~FieldHost() override { Destroying(); }

  // Field number k is the k-th definition given.
  void Define(const std::vector<std::pair<host::TFieldType, int>> &Defs) {
    int n = 0;
    for (const auto &def : Defs)
      GetFieldDefs()->Add("f" + std::to_string(++n), def.first, def.second);
    CreateFields();
    BindFields(true);
  }
  host::TField *Field(int FieldNo) const { return GetFields()->GetField(FieldNo - 1); }

 protected:
  host::TRecordBuffer AllocRecordBuffer() override { return nullptr; }
  void FreeRecordBuffer(host::TRecordBuffer &) override {}
  void InternalOpen() override {}
  void InternalClose() override {}
  bool IsCursorOpen() const override { return false; }
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zerk2-stmt-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    const auto server_dir = root_ / "server";
    std::filesystem::create_directories(server_dir);
    const auto hosts = root_ / "sqlhosts";
    std::ofstream(hosts) << kServer << " onsqlite localhost " << server_dir.string() << "\n";
    put("INFORMIXSQLHOSTS=" + hosts.string());
    put(std::string("INFORMIXSERVER=") + kServer);
    put("DBDATE=MDY4/");
    host::TRegistry::SetDefaultFileName((root_ / "registry").string());
  }

  void TearDown() override {
    database_.reset();
    sqlexit();
    put("DBDATE=MDY4/");
    host::TRegistry::SetDefaultFileName("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static void put(const std::string &line) { ASSERT_EQ(ifx_putenv(line.c_str()), 0) << line; }

  // Creates database `name` through the entry points and opens it through a
  // TIDatabase that the fixture owns.  Mode: "", "with log", "with log mode
  // ansi".
  TIDatabase &open_database(const std::string &name = "stmtdb",
                            const std::string &mode = "with log") {
    const std::string target = std::string("@") + kServer;
    EXPECT_EQ(sqli_connect_open(1, 0, target.c_str(), "setup", nullptr, 0), 0)
        << fnsqlca()->sqlcode;
    const std::string sql = "create database " + name + " " + mode;
    EXPECT_EQ(sqli_exec_immed(sql.c_str()), 0) << sql << ": " << fnsqlca()->sqlcode;
    sqli_db_close();
    EXPECT_EQ(sqli_connect_close(0, "setup", 0, 0), 0) << fnsqlca()->sqlcode;
    database_ = std::make_unique<TIDatabase>(nullptr);
    database_->InformixServer = kServer;
    database_->DatabaseName = name;
    database_->Connected = true;
    return *database_;
  }

  std::filesystem::path root_;
  std::unique_ptr<TIDatabase> database_;
};

}  // namespace zerk2::statement_test

#endif  // ZERK2_TESTS_STATEMENT_FIXTURE_H
