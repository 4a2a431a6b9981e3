// Fixture of the dataset tests: every test gets a fresh server directory (an
// sqlhosts file naming it, a registry file of its own) with one logged
// database, a TIDatabase open on it, queries over it, and a second
// connection that reads tables back the way another program would see them.
#ifndef ZERK2_TESTS_DATASET_FIXTURE_H
#define ZERK2_TESTS_DATASET_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "dataset/ifx_query.h"
#include "host/db/field.h"
#include "host/rtl/registry.h"
#include "statement/statement.h"
#include "tests/support/temp_server.h"

namespace zerk2::dataset_test {

inline constexpr const char *kServer = "dssrv";
inline constexpr const char *kDatabase = "dsdb";

// A query whose generated statements address an update table, as the table
// component sets one; the editing machinery is reached through it.
class UpdatableQuery : public TIQuery {
 public:
  using TIQuery::TIQuery;
  void SetUpdateTable(const std::string &Name) { FUpdateTableName = Name; }
  void SetAutoTransaction(bool Value) { FAutoTx = Value; }
  using TIDataset::GetFieldNames;
  using TIDataset::GetParamNames;
  using TIDataset::GetStatementParamNames;
  std::int32_t ActiveRowid() { return GetRecInfoRowid(ActiveBuffer()); }
  int KnownRecords() const { return FKnownRecords; }
  // Field access as the apply loop of cached updates sets it up: the row at
  // Pos of the list that Modus names.
  void ApplyingRow(TIfxApplyModus Modus, int Pos) {
    FApplyModus = Modus;
    FRecordPos = Pos;
  }
  // Reads a record into the spare buffer, as the framework does.
  host::TGetResult Fetch(host::TGetMode Mode, bool DoCheck) {
    return GetRecord(TempBuffer(), Mode, DoCheck);
  }
  // Rows in the cursor's visible list: what has been fetched so far.
  int CachedRows() const {
    const TIfxBufferList *list = GetCursor()->GetBufferList();
    return list != nullptr ? list->GetCount() : 0;
  }
};

class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::start_temp_server("/tmp/zerk2-ds-XXXXXX", kServer);
    ASSERT_FALSE(root_.empty());
    create_database();
    database_ = make_database();
    database_->Connected = true;
  }

  void TearDown() override {
    database_.reset();
    sqlexit();
    test_support::stop_temp_server(root_);
  }

  static void put(const std::string &line) { ASSERT_EQ(ifx_putenv(line.c_str()), 0) << line; }

  static void create_database() { test_support::create_database(kServer, kDatabase, "with log"); }

  // A database component on the test database, not opened.
  static std::unique_ptr<TIDatabase> make_database() {
    auto db = std::make_unique<TIDatabase>(nullptr);
    db->InformixServer = kServer;
    db->DatabaseName = kDatabase;
    return db;
  }

  void run(const std::string &sql) {
    TIfxStatement st(database_.get());
    st.SetSQL(sql);
    st.Execute(true);
  }

  // Table people: id serial, name char(20), city varchar(20); one row per
  // name given, in that order (ids from 1).
  void make_people(const std::vector<std::string> &names) {
    run("create table people (id serial, name char(20), city varchar(20))");
    for (const std::string &name : names)
      run("insert into people (name, city) values ('" + name + "', 'city of " + name + "')");
  }

  // Table nums: row k (from 1) has id k and qty 10 k; the table doubles
  // itself by insert-select until it has count rows.
  void make_nums(int count) {
    run("create table nums (id integer, qty integer)");
    run("insert into nums values (1, 10)");
    for (int n = 1; n < count;) {
      const int more = std::min(n, count - n);
      run("insert into nums select id + " + std::to_string(n) + ", qty + " +
          std::to_string(10 * n) + " from nums where id <= " + std::to_string(more));
      n += more;
    }
  }

  template <class Q = TIQuery>
  std::unique_ptr<Q> query(const std::string &sql) {
    auto q = std::make_unique<Q>(nullptr);
    q->DatabaseName = database_.get();
    q->SQL->Add(sql);
    return q;
  }

  // A query over table with the rowid first and an update table set, as the
  // table component opens one.
  std::unique_ptr<UpdatableQuery> updatable(const std::string &table,
                                            const std::string &columns = "*") {
    auto q =
        query<UpdatableQuery>("select rowid, " + columns + " from " + table + " order by rowid");
    q->SetUpdateTable(table);
    return q;
  }

  // The rows of sql as texts (AsString of every field, joined by "|"), read
  // through a second connection of its own.
  std::vector<std::string> read_back(const std::string &sql) {
    auto other = make_database();
    TIQuery q(nullptr);
    q.DatabaseName = other.get();
    q.SQL->Add(sql);
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof; q.Next()) rows.push_back(q.GetRowString("|", true));
    q.Close();
    q.DatabaseName = nullptr;
    other.reset();
    // Statements and cursors run on the current connection: make the
    // test's own current again.
    database_->GetConnected();
    return rows;
  }

  std::filesystem::path root_;
  std::unique_ptr<TIDatabase> database_;
};

}  // namespace zerk2::dataset_test

#endif  // ZERK2_TESTS_DATASET_FIXTURE_H
