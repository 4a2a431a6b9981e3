// Fixture of the table-component tests: the dataset fixture's database with
// a people table, tables over it, and a second program (a connection of
// its own) whose statements meet the locks the tables take.
#ifndef ZERK2_TESTS_DATASET_TABLE_FIXTURE_H
#define ZERK2_TESTS_DATASET_TABLE_FIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "connection/ifx_exception.h"
#include "dataset/ifx_table.h"
#include "host/db/field.h"
#include "tests/dataset/fixture.h"
#include "tests/dataset/sent_sql.h"

namespace zerk2::dataset_test {

using Rows = std::vector<std::string>;

// The people rows as the fixture writes them, "id|name|city".
inline const Rows kPeople = {"1|ann|city of ann", "2|bob|city of bob", "3|cy|city of cy"};

// A table whose update table and visible rows the tests can see.
class TestTable : public TITable {
 public:
  using TITable::TITable;
  const std::string &UpdateTable() const { return FUpdateTableName; }
  int KnownRecords() const { return FKnownRecords; }
  int HiddenRows() const {
    const TIfxBufferList *list = GetCursor()->GetHiddenList();
    return list != nullptr ? list->GetCount() : 0;
  }
  int VisibleRows() const {
    const TIfxBufferList *list = GetCursor()->GetBufferList();
    return list != nullptr ? list->GetCount() : 0;
  }
};

class TableTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    make_people({"ann", "bob", "cy"});
  }

  // The owner the server gave the people table.
  std::string owner() {
    const Rows rows = read_back("select owner from systables where tabname = 'people'");
    return rows.empty() ? std::string() : rows.front();
  }

  // A table over people (owner-qualified when Owner is given), not open.
  std::unique_ptr<TestTable> people_table(const std::string &Owner = "",
                                          TIDatabase *Database = nullptr) {
    auto t = std::make_unique<TestTable>(nullptr);
    t->DatabaseName = Database != nullptr ? Database : database_.get();
    t->OwnerName = Owner;
    t->TableName = "people";
    return t;
  }

  static std::string name(TIDataset &d) { return d.FieldByName("name")->GetAsString(); }

  // The people rows as "id|name|city", through a second connection.
  Rows people() { return read_back("select id, name, city from people order by id"); }

  // A second program: its own connection, on which a statement runs at once.
  // The result is the statement's SQLCODE (0 when it ran); the test's own
  // connection is current again afterwards.
  int other_program(const std::string &sql) {
    if (!other_) {
      other_ = make_database();
      other_->Connected = true;
    }
    int code = 0;
    try {
      other_->ExecSQL(sql);
    } catch (const EIfxException &e) {
      code = e.SQLCODE;
    }
    database_->GetConnected();
    return code;
  }

  void TearDown() override {
    other_.reset();
    DatasetTest::TearDown();
  }

  std::unique_ptr<TIDatabase> other_;
};

}  // namespace zerk2::dataset_test

#endif  // ZERK2_TESTS_DATASET_TABLE_FIXTURE_H
