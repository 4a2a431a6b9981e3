#ifndef ZERK2_TESTS_HOST_DB_MEMORY_DATASET_H
#define ZERK2_TESTS_HOST_DB_MEMORY_DATASET_H
// A small in-memory dataset for the framework's tests: a TDataSet subclass
// over a vector of rows that implements the record-buffer contract the way
// a real dataset does (its own buffers, a cursor with cracks before the
// first and after the last row, bookmarks holding row addresses), and
// counts the calls the framework makes into it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/dataset.h"
#include "host/db/field.h"

namespace dbtest {

struct Column {
  std::string name;
  host::TFieldType type;
  int size = 0;
  bool required = false;
};

// One stored value: the bytes of the record's native form (DataSize bytes,
// or the whole content of a blob), or Null.
struct Cell {
  bool null = true;
  std::string bytes;
};

struct Row {
  std::vector<Cell> cells;
};

class MemoryDataSet : public host::TDataSet {
 public:
  explicit MemoryDataSet(host::TComponent *Owner, std::vector<Column> Columns = {});
  ~MemoryDataSet() override;

  // Test set-up: rows are added as values (Null, integers, doubles, text,
  // date variants) in column order; works while the dataset is closed or
  // open (then call Resync or Refresh to show them).
  void AddRow(const std::vector<host::Variant> &Values);
  const std::vector<std::unique_ptr<Row>> &Rows() const { return FRows; }
  // Stored value of row Index, column Name, as a variant.
  host::Variant Stored(int Index, const std::string &Name) const;
  int ColumnIndex(const std::string &Name) const;

  // As a form reader does: csLoading while the properties are read, then Loaded.
  void BeginLoading() { SetComponentStateItem(host::csLoading, true); }
  void EndLoading() { Loaded(); }

  // Puts the cursor on row Index (-1 before the first, size() after the last).
  void MoveCursorTo(int Index) { FCursor = Index; }

  // Knobs for error paths.
  bool ReadOnlyData = false;
  int FailOpen = 0;   // the next N opens raise
  int FailPosts = 0;  // the next N posts raise EDatabaseError

  // Counters of calls made by the framework.
  int GetRecordCalls = 0;
  // The record-buffer operations the framework called, in order ("GetRecord
  // next", "InternalFirst", "InternalAddRecord append", ...).
  std::vector<std::string> Calls;
  int AllocatedBuffers = 0;
  int LiveBuffers = 0;

  int GetRecordCount() override;
  int GetRecNo() override;
  void SetRecNo(int Value) override;
  bool GetCanModify() override;
  bool BookmarkValid(host::TBookmark Bookmark) override;
  std::int32_t CompareBookmarks(host::TBookmark Bookmark1, host::TBookmark Bookmark2) override;
  bool GetFieldData(host::TField *Field, void *Buffer) override;
  void SetFieldData(host::TField *Field, void *Buffer) override;
  host::TStream *CreateBlobStream(host::TField *Field, host::TBlobStreamMode Mode) override;

  using host::TDataSet::CursorPosChanged;
  using host::TDataSet::GetFieldData;
  using host::TDataSet::RestoreState;
  using host::TDataSet::Resync;
  using host::TDataSet::SetFieldData;
  using host::TDataSet::SetTempState;

  // What a record buffer of this dataset holds.
  struct Record {
    std::vector<Cell> cells;
    Row *row = nullptr;  // the stored row; for a new record, the row it goes before
    host::TBookmarkFlag flag = host::bfInserted;
  };
  static Record &RecordOf(host::TRecordBuffer Buffer) {
    return *reinterpret_cast<Record *>(Buffer);
  }

 protected:
  host::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(host::TRecordBuffer &Buffer) override;
  host::TGetResult GetRecord(host::TRecordBuffer Buffer, host::TGetMode GetMode,
                             bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(host::TRecordBuffer Buffer) override;
  void InternalGotoBookmark(host::TBookmark Bookmark) override;
  void InternalInitRecord(host::TRecordBuffer Buffer) override;
  void GetBookmarkData(host::TRecordBuffer Buffer, void *Data) override;
  void SetBookmarkData(host::TRecordBuffer Buffer, void *Data) override;
  host::TBookmarkFlag GetBookmarkFlag(host::TRecordBuffer Buffer) override;
  void SetBookmarkFlag(host::TRecordBuffer Buffer, host::TBookmarkFlag Value) override;
  void InternalEdit() override { Calls.push_back("InternalEdit"); }
  void InternalInsert() override { Calls.push_back("InternalInsert"); }
  void InternalCancel() override { Calls.push_back("InternalCancel"); }
  void InternalRefresh() override { Calls.push_back("InternalRefresh"); }
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(host::TRecordBuffer Buffer, bool Append) override;

 private:
  int IndexOfRow(const Row *row) const;
  // Stores a new record: before the row it stands before, or at the end.
  void StoreNewRecord(const Record &rec, bool AtEnd);
  // The cells a field read or write addresses in the current state.
  std::vector<Cell> *CellsForState();

  std::vector<Column> FColumns;
  std::vector<std::unique_ptr<Row>> FRows;
  int FCursor = -1;  // -1 before the first row, size() after the last
  bool FOpen = false;
};

// Native bytes of a variant for a column type.
Cell MakeCell(const Column &Col, const host::Variant &Value);

}  // namespace dbtest

#endif  // ZERK2_TESTS_HOST_DB_MEMORY_DATASET_H
