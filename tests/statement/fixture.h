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
#include "tests/support/temp_server.h"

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
    root_ = test_support::start_temp_server("/tmp/zerk2-stmt-XXXXXX", kServer);
    ASSERT_FALSE(root_.empty());
  }

  void TearDown() override {
    database_.reset();
    sqlexit();
    put("DBDATE=MDY4/");
    test_support::stop_temp_server(root_);
  }

  static void put(const std::string &line) { ASSERT_EQ(ifx_putenv(line.c_str()), 0) << line; }

  // Creates database `name` through the entry points and opens it through a
  // TIDatabase that the fixture owns.  Mode: "", "with log", "with log mode
  // ansi".
  TIDatabase &open_database(const std::string &name = "stmtdb",
                            const std::string &mode = "with log") {
    test_support::create_database(kServer, name, mode);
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
