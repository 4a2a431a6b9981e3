#ifndef ZERK2_TESTS_HOST_DB_DB_FIXTURE_H
#define ZERK2_TESTS_HOST_DB_DB_FIXTURE_H
// Shared pieces of the dataset tests: a standard table, a recording data
// link, and a fixture that owns a dataset over that table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/db/data_link.h"
#include "host/db/data_source.h"
#include "memory_dataset.h"

namespace dbtest {

// id integer, name char(10), price float, qty smallint.
inline std::vector<Column> StandardColumns() {
  return {{"id", host::ftInteger, 0, true},
          {"name", host::ftString, 10, false},
          {"price", host::ftFloat, 0, false},
          {"qty", host::ftSmallint, 0, false}};
}

// Rows id 1..count, name "n<id>", price id * 1.5, qty id * 10.
inline void FillStandardRows(MemoryDataSet &ds, int count) {
  for (int id = 1; id <= count; ++id) {
    ds.AddRow({id, "n" + std::to_string(id), id * 1.5, id * 10});
  }
}

// A data link that writes down what it is told, as a grid would see it.
class RecordingLink : public host::TDataLink {
 public:
  explicit RecordingLink(int buffers = 1) { SetBufferCount(buffers); }

  std::vector<std::string> events;
  void Clear() { events.clear(); }

  // The ids the link would show, top to bottom, read the way a grid
  // paints: each of its records made active for a moment.
  std::vector<int> VisibleIds(const char *field = "id") {
    std::vector<int> ids;
    host::TDataSet *ds = GetDataSet();
    const int saved = GetActiveRecord();
    for (int i = 0; i < GetRecordCount(); ++i) {
      SetActiveRecord(i);
      ids.push_back(ds->FieldByName(field)->GetAsInteger());
    }
    SetActiveRecord(saved);
    return ids;
  }

 protected:
  void ActiveChanged() override { events.push_back(GetActive() ? "active" : "inactive"); }
  void DataSetChanged() override { events.push_back("changed"); }
  void DataSetScrolled(int Distance) override {
    events.push_back("scrolled " + std::to_string(Distance));
  }
  void EditingChanged() override { events.push_back(GetEditing() ? "editing" : "not editing"); }
  void LayoutChanged() override { events.push_back("layout"); }
  void RecordChanged(host::TField *Field) override {
    events.push_back(Field != nullptr ? "record " + Field->GetFieldName() : "record");
  }
  void UpdateData() override { events.push_back("update data"); }
  void CheckBrowseMode() override { events.push_back("check browse"); }
};

class DataSetTest : public ::testing::Test {
 protected:
  DataSetTest() : ds(std::make_unique<MemoryDataSet>(nullptr, StandardColumns())) {
    ds->Name = "Table1";
  }

  // Ids of the dataset walked from the first record to the end.
  std::vector<int> AllIds() {
    std::vector<int> ids;
    for (ds->First(); !ds->Eof; ds->Next()) ids.push_back(ds->FieldByName("id")->GetAsInteger());
    return ids;
  }
  int CurrentId() { return ds->FieldByName("id")->GetAsInteger(); }
  // Ids of the stored rows in storage order, without moving the cursor.
  std::vector<int> StoredIds() {
    std::vector<int> ids;
    for (int i = 0; i < static_cast<int>(ds->Rows().size()); ++i)
      ids.push_back(ds->Stored(i, "id").AsInteger());
    return ids;
  }

  std::unique_ptr<MemoryDataSet> ds;
};

}  // namespace dbtest

#endif  // ZERK2_TESTS_HOST_DB_DB_FIXTURE_H
