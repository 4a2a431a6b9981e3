/*
 * Implements a dataset over rows held in memory, with hooks that let tests make it fail and see
 * which calls it received. Each row is a heap object whose address serves as its identity and
 * bookmark. GetRecord moves the cursor and copies a row's cells into a record buffer, field reads
 * and writes work on that copy, and InternalPost writes it back to the row or has StoreNewRecord
 * insert a new one. The cursor is -1 before the first row and the row count after the last. Cells
 * hold a value in the native layout that the field classes expect.
 */
#include "memory_dataset.h"

#include <algorithm>
#include <cstring>

#include "host/db/db_error.h"
#include "host/rtl/datetime.h"
#include "host/rtl/stream.h"

namespace dbtest {

namespace {

// Gives the in-memory bytes of a value, in the machine's own byte order. T must be a type that can
// be copied bytewise.
template <class T>
std::string Bytes(T value) {
  std::string bytes(sizeof(T), '\0');
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

// Reverses Bytes. The string must hold at least sizeof(T) bytes. Copying avoids reading a T from
// an address that may not be aligned for it.
template <class T>
T FromBytes(const std::string &bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

// A blob stream over one cell of a record buffer: every write stores the
// whole content back into the cell.
class CellBlobStream : public host::TMemoryStream {
 public:
  // Existing content is loaded unless the stream is opened for writing only, which starts empty.
  // The base class methods are named explicitly because this class's own Write would call Store
  // and assign to the cell while it is being read. Just opening a stream thus leaves a null cell
  // null.
  CellBlobStream(Cell *cell, host::TBlobStreamMode mode) : cell_(cell) {
    if (mode != host::bmWrite && !cell->null && !cell->bytes.empty()) {
      host::TMemoryStream::Write(cell->bytes.data(), static_cast<std::int64_t>(cell->bytes.size()));
      // Back to the start, otherwise the first read would begin after the loaded content.
      host::TMemoryStream::Seek(0, host::soBeginning);
    }
  }
  std::int64_t Write(const void *Buffer, std::int64_t Count) override {
    const std::int64_t written = host::TMemoryStream::Write(Buffer, Count);
    Store();
    return written;
  }
  // A changed size alters the content without a Write, so it has to be stored too; otherwise a
  // truncated blob would keep its old tail in the cell.
  void SetSize(std::int64_t NewSize) override {
    host::TMemoryStream::SetSize(NewSize);
    Store();
  }

 private:
  void Store() {
    // Stored content is not null even at length 0, which keeps an empty memo apart from a cleared
    // one.
    cell_->null = false;
    cell_->bytes.assign(static_cast<const char *>(Memory()), static_cast<std::size_t>(GetSize()));
  }
  // Not owned. The stream must be gone before the record buffer is freed or its cells are
  // replaced, as GetRecord does.
  Cell *cell_;
};

}  // namespace

// Converts a variant to the bytes that a field of the column's type reads; Stored is the way back.
// A clear value gives a null cell without bytes.
Cell MakeCell(const Column &col, const host::Variant &value) {
  Cell cell;
  if (host::VarIsClear(value)) return cell;
  cell.null = false;
  switch (col.type) {
    case host::ftString: {
      // Cut to the column size, then padded with zeros to size + 1. With size 5, "toolongtext"
      // becomes "toolo" and "abc" gets three zeros, and both fill the 6 bytes of the field's data
      // size.
      std::string text = value.AsString().substr(0, static_cast<std::size_t>(col.size));
      text.resize(static_cast<std::size_t>(col.size) + 1, '\0');
      cell.bytes = text;
      break;
    }
    case host::ftSmallint:
      cell.bytes = Bytes(static_cast<std::int16_t>(value.AsInteger()));
      break;
    case host::ftInteger:
    case host::ftAutoInc:
      cell.bytes = Bytes(static_cast<std::int32_t>(value.AsInteger()));
      break;
    case host::ftFloat:
      cell.bytes = Bytes(value.AsDouble());
      break;
    case host::ftDate:
      // Only the day number is kept, so a time in the value is lost here.
      cell.bytes = Bytes(host::DateTimeToTimeStamp(value.AsDateTime()).Date);
      break;
    case host::ftDateTime:
      cell.bytes = Bytes(value.AsDateTime());
      break;
    default:
      // Memos and blobs keep their content as it is, at full length and with zero bytes included.
      cell.bytes = value.AsString();
      break;
  }
  return cell;
}

MemoryDataSet::MemoryDataSet(host::TComponent *Owner, std::vector<Column> Columns)
    : host::TDataSet(Owner), FColumns(std::move(Columns)) {}

// Closing must happen here. Once the base destructor runs, virtual calls no longer reach this
// class, so InternalClose and FreeRecordBuffer could not do their work.
MemoryDataSet::~MemoryDataSet() {
  Destroying();
  Close();
}

// Values go to columns by position. Missing ones at the end become null, and surplus ones are
// ignored.
void MemoryDataSet::AddRow(const std::vector<host::Variant> &Values) {
  auto row = std::make_unique<Row>();
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    row->cells.push_back(MakeCell(FColumns[i], i < Values.size() ? Values[i] : host::Null()));
  }
  FRows.push_back(std::move(row));
}

// The match is exact, including case, and -1 means there is no such column.
int MemoryDataSet::ColumnIndex(const std::string &Name) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    if (FColumns[i].name == Name) return static_cast<int>(i);
  }
  return -1;
}

// Reads the stored row, not the record buffer, so an edit shows up only after Post. An unknown
// name gives -1, which turns into a huge index, and at() then throws std::out_of_range, as it does
// for a bad row index.
host::Variant MemoryDataSet::Stored(int Index, const std::string &Name) const {
  const int col = ColumnIndex(Name);
  const Cell &cell =
      FRows.at(static_cast<std::size_t>(Index))->cells.at(static_cast<std::size_t>(col));
  if (cell.null) return host::Null();
  switch (FColumns[static_cast<std::size_t>(col)].type) {
    case host::ftString:
      // Reading as a C string stops at the first zero and so removes the padding added by
      // MakeCell.
      return host::Variant(std::string(cell.bytes.c_str()));
    case host::ftSmallint:
      return host::Variant(FromBytes<std::int16_t>(cell.bytes));
    case host::ftInteger:
    case host::ftAutoInc:
      return host::Variant(FromBytes<std::int32_t>(cell.bytes));
    case host::ftFloat:
      return host::Variant(FromBytes<double>(cell.bytes));
    case host::ftDate:
      return host::VarFromDateTime(
          host::TimeStampToDateTime({0, FromBytes<std::int32_t>(cell.bytes)}));
    case host::ftDateTime:
      return host::VarFromDateTime(FromBytes<double>(cell.bytes));
    default:
      return host::Variant(cell.bytes);
  }
}

// Compares addresses without following the pointer, so a bookmark to a deleted row can still be
// looked up. Returns -1 when the row is not in the list, null included.
int MemoryDataSet::IndexOfRow(const Row *row) const {
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    if (FRows[i].get() == row) return static_cast<int>(i);
  }
  return -1;
}

// The framework sees a buffer only as an opaque pointer, and RecordOf turns it back into a Record.
// LiveBuffers drops again in FreeRecordBuffer while AllocatedBuffers does not, so tests can tell
// buffers still held from buffers ever made.
host::TRecordBuffer MemoryDataSet::AllocRecordBuffer() {
  ++AllocatedBuffers;
  ++LiveBuffers;
  return reinterpret_cast<host::TRecordBuffer>(new Record);
}

void MemoryDataSet::FreeRecordBuffer(host::TRecordBuffer &Buffer) {
  delete reinterpret_cast<Record *>(Buffer);
  Buffer = nullptr;
  --LiveBuffers;
}

void MemoryDataSet::InternalInitFieldDefs() {
  GetFieldDefs()->Clear();
  for (const Column &col : FColumns) {
    GetFieldDefs()->Add(col.name, col.type, col.size, col.required);
  }
}

void MemoryDataSet::InternalOpen() {
  Calls.push_back("InternalOpen");
  // FailOpen counts the opens that are still to fail. The error is raised before fields are
  // created or the cursor is set, so a failed open has nothing to undo here.
  if (FailOpen > 0) {
    --FailOpen;
    host::DatabaseError("cannot open", this);
  }
  // Marks the definitions as out of date so that Update builds them again from the columns.
  GetFieldDefs()->Updated = false;
  GetFieldDefs()->Update();
  // Fields are created from the definitions and then bound, so these steps must stay in this
  // order.
  if (GetDefaultFields()) CreateFields();
  BindFields(true);
  SetBookmarkSize(sizeof(Row *));
  // Before the first row, so the first gmNext reads row 0.
  FCursor = -1;
  FOpen = true;
}

void MemoryDataSet::InternalClose() {
  Calls.push_back("InternalClose");
  // Unbinding comes first because it works on fields that the next step may destroy.
  BindFields(false);
  if (GetDefaultFields()) DestroyFields();
  FOpen = false;
}

// Moves the cursor as asked and copies the row there into Buffer. When there is no further row,
// the cursor is parked at -1 or at the row count and Buffer stays untouched, so a step in the
// other direction reads the outermost row again.
host::TGetResult MemoryDataSet::GetRecord(host::TRecordBuffer Buffer, host::TGetMode GetMode,
                                          bool DoCheck) {
  ++GetRecordCalls;
  Calls.push_back(GetMode == host::gmNext    ? "GetRecord next"
                  : GetMode == host::gmPrior ? "GetRecord prior"
                                             : "GetRecord current");
  const int count = static_cast<int>(FRows.size());
  switch (GetMode) {
    case host::gmNext:
      if (FCursor + 1 >= count) {
        FCursor = count;
        return host::grEOF;
      }
      ++FCursor;
      break;
    case host::gmPrior:
      if (FCursor - 1 < 0) {
        FCursor = -1;
        return host::grBOF;
      }
      // With three rows and the cursor past the end at 3, this gives 2, the last row.
      FCursor = std::min(FCursor, count) - 1;
      break;
    case host::gmCurrent:
      if (FCursor < 0 || FCursor >= count) {
        if (DoCheck) host::DatabaseError("No current record", this);
        return host::grError;
      }
      break;
  }
  Record &rec = RecordOf(Buffer);
  Row *row = FRows[static_cast<std::size_t>(FCursor)].get();
  // A copy, so edits stay in the buffer until they are posted. The row pointer goes along as the
  // record's identity for bookmarks and for InternalPost.
  rec.cells = row->cells;
  rec.row = row;
  rec.flag = host::bfCurrent;
  return host::grOK;
}

void MemoryDataSet::InternalFirst() {
  Calls.push_back("InternalFirst");
  FCursor = -1;
}

void MemoryDataSet::InternalLast() {
  Calls.push_back("InternalLast");
  FCursor = static_cast<int>(FRows.size());
}

void MemoryDataSet::InternalSetToRecord(host::TRecordBuffer Buffer) {
  Calls.push_back("InternalSetToRecord");
  const Record &rec = RecordOf(Buffer);
  const int index = IndexOfRow(rec.row);
  // A record whose row no longer exists puts the cursor after the last row. InternalGotoBookmark
  // raises in the same situation.
  FCursor = index >= 0 ? index : static_cast<int>(FRows.size());
}

void MemoryDataSet::InternalGotoBookmark(host::TBookmark Bookmark) {
  Calls.push_back("InternalGotoBookmark");
  Row *row = nullptr;
  // The bookmark is the row's address as plain bytes, matching the size set in InternalOpen.
  std::memcpy(&row, Bookmark, sizeof row);
  const int index = IndexOfRow(row);
  if (index < 0) host::DatabaseError("Bookmark not found", this);
  FCursor = index;
}

// Makes a blank record with a null cell for each column. It has no row of its own yet;
// SetBookmarkData may later give it the row it is to be inserted before.
void MemoryDataSet::InternalInitRecord(host::TRecordBuffer Buffer) {
  Calls.push_back("InternalInitRecord");
  Record &rec = RecordOf(Buffer);
  rec.cells.assign(FColumns.size(), Cell{});
  rec.row = nullptr;
  rec.flag = host::bfInserted;
}

void MemoryDataSet::GetBookmarkData(host::TRecordBuffer Buffer, void *Data) {
  std::memcpy(Data, &RecordOf(Buffer).row, sizeof(Row *));
}

void MemoryDataSet::SetBookmarkData(host::TRecordBuffer Buffer, void *Data) {
  std::memcpy(&RecordOf(Buffer).row, Data, sizeof(Row *));
}

host::TBookmarkFlag MemoryDataSet::GetBookmarkFlag(host::TRecordBuffer Buffer) {
  return RecordOf(Buffer).flag;
}

void MemoryDataSet::SetBookmarkFlag(host::TRecordBuffer Buffer, host::TBookmarkFlag Value) {
  RecordOf(Buffer).flag = Value;
}

bool MemoryDataSet::BookmarkValid(host::TBookmark Bookmark) {
  if (Bookmark == nullptr) return false;
  Row *row = nullptr;
  std::memcpy(&row, Bookmark, sizeof row);
  return IndexOfRow(row) >= 0;
}

// Orders bookmarks by the present position of their rows. Null comes before any other bookmark and
// equals only null, and a deleted row counts as -1, ahead of the existing rows.
std::int32_t MemoryDataSet::CompareBookmarks(host::TBookmark Bookmark1, host::TBookmark Bookmark2) {
  if (Bookmark1 == nullptr || Bookmark2 == nullptr) {
    return Bookmark1 == Bookmark2 ? 0 : (Bookmark1 == nullptr ? -1 : 1);
  }
  Row *a = nullptr;
  Row *b = nullptr;
  std::memcpy(&a, Bookmark1, sizeof a);
  std::memcpy(&b, Bookmark2, sizeof b);
  return IndexOfRow(a) - IndexOfRow(b);
}

int MemoryDataSet::GetRecordCount() {
  CheckActive();
  return static_cast<int>(FRows.size());
}

// Counts from 1. The result is 0 when there is no stored record to number: closed, empty, or on a
// record not flagged as current, such as one being inserted.
int MemoryDataSet::GetRecNo() {
  if (!GetActive() || IsEmpty()) return 0;
  const Record &rec = RecordOf(ActiveBuffer());
  if (rec.flag != host::bfCurrent) return 0;
  return IndexOfRow(rec.row) + 1;
}

// A number outside 1 to the row count is ignored without an error or a scroll event.
void MemoryDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  if (Value < 1 || Value > static_cast<int>(FRows.size())) return;
  DoBeforeScroll();
  // The cursor has to be set before Resync, which rebuilds the window around it.
  FCursor = Value - 1;
  Resync({host::rmExact, host::rmCenter});
  DoAfterScroll();
}

bool MemoryDataSet::GetCanModify() { return !ReadOnlyData; }

// Picks the cells that field access works on in the present state. Edits stay in the buffer until
// posted, so the stored row still has the old values and serves dsOldValue directly. Null means
// there is no record to work on, as for the old values of a newly inserted one.
std::vector<Cell> *MemoryDataSet::CellsForState() {
  if (GetState() == host::dsOldValue) {
    if (IsEmpty() || ActiveBuffer() == nullptr) return nullptr;
    Record &rec = RecordOf(ActiveBuffer());
    if (rec.flag != host::bfCurrent || IndexOfRow(rec.row) < 0) return nullptr;
    return &rec.row->cells;
  }
  host::TRecordBuffer buffer = GetActiveRecordBuffer();
  return buffer != nullptr ? &RecordOf(buffer).cells : nullptr;
}

bool MemoryDataSet::GetFieldData(host::TField *Field, void *Buffer) {
  std::vector<Cell> *cells = CellsForState();
  const int index = Field->GetFieldNo() - 1;
  if (cells == nullptr || index < 0 || index >= static_cast<int>(cells->size())) return false;
  const Cell &cell = (*cells)[static_cast<std::size_t>(index)];
  if (cell.null) return false;
  // A null Buffer only asks whether the field has a value. Blob content is not copied here; it is
  // read through CreateBlobStream.
  if (Buffer != nullptr && !Field->IsBlob()) {
    std::memcpy(
        Buffer, cell.bytes.data(),
        std::min<std::size_t>(cell.bytes.size(), static_cast<std::size_t>(Field->GetDataSize())));
  }
  return true;
}

void MemoryDataSet::SetFieldData(host::TField *Field, void *Buffer) {
  std::vector<Cell> *cells = CellsForState();
  const int index = Field->GetFieldNo() - 1;
  if (cells == nullptr || index < 0 || index >= static_cast<int>(cells->size())) return;
  // Validation sees the new value before it is stored: a handler that raises
  // leaves the old value in place.
  Field->Validate(Buffer);
  Cell &cell = (*cells)[static_cast<std::size_t>(index)];
  // A null Buffer clears the field. Otherwise Buffer must hold as many bytes as the field's data
  // size.
  cell.null = Buffer == nullptr;
  cell.bytes = Buffer == nullptr ? std::string()
                                 : std::string(static_cast<const char *>(Buffer),
                                               static_cast<std::size_t>(Field->GetDataSize()));
  const host::TDataSetState state = GetState();
  // Writes in these three states announce no change. In the others the event follows the store, so
  // a handler that reads the field sees the new value.
  if (state != host::dsCalcFields && state != host::dsFilter && state != host::dsNewValue) {
    DataEvent(host::deFieldChange, reinterpret_cast<std::intptr_t>(Field));
  }
}

host::TStream *MemoryDataSet::CreateBlobStream(host::TField *Field, host::TBlobStreamMode Mode) {
  std::vector<Cell> *cells = CellsForState();
  const int index = Field->GetFieldNo() - 1;
  if (cells == nullptr || index < 0 || index >= static_cast<int>(cells->size())) return nullptr;
  // The caller owns the stream. It writes straight into the cell of the chosen record buffer, so
  // blob changes also wait for Post.
  return new CellBlobStream(&(*cells)[static_cast<std::size_t>(index)], Mode);
}

// A record flagged as inserted goes before the row its bookmark names; an appended one, or one
// whose row is not found, goes to the end. Inserting before the second of three rows gives index
// 1, and that row moves to 2.
void MemoryDataSet::StoreNewRecord(const Record &rec, bool AtEnd) {
  auto row = std::make_unique<Row>();
  row->cells = rec.cells;
  const int before = !AtEnd && rec.flag == host::bfInserted ? IndexOfRow(rec.row) : -1;
  const auto at = before >= 0 ? FRows.begin() + before : FRows.end();
  // Worked out before the insert, which invalidates the iterator. The cursor ends up on the new
  // row.
  FCursor = static_cast<int>(at - FRows.begin());
  FRows.insert(at, std::move(row));
}

void MemoryDataSet::InternalPost() {
  Calls.push_back("InternalPost");
  // Fails before anything is changed, so the stored row keeps its old cells and the same post can
  // be tried again.
  if (FailPosts > 0) {
    --FailPosts;
    host::DatabaseError("post failed", this);
  }
  Record &rec = RecordOf(ActiveBuffer());
  if (GetState() == host::dsEdit) {
    // The cells are replaced inside the existing Row object, so its address stays the same and
    // bookmarks to it remain valid.
    rec.row->cells = rec.cells;
    FCursor = IndexOfRow(rec.row);
    return;
  }
  StoreNewRecord(rec, false);
}

// Removes the row under the cursor, which the caller must have positioned. The cursor keeps its
// number and so stands on the following row, or past the end if the last one was removed.
void MemoryDataSet::InternalDelete() {
  Calls.push_back("InternalDelete");
  if (FCursor < 0 || FCursor >= static_cast<int>(FRows.size())) return;
  FRows.erase(FRows.begin() + FCursor);
}

void MemoryDataSet::InternalAddRecord(host::TRecordBuffer Buffer, bool Append) {
  // The framework hands over the active buffer in insert state; anything
  // else is written down so that a test sees it.
  const bool as_promised = Buffer == ActiveBuffer() && GetState() == host::dsInsert;
  Calls.push_back(std::string("InternalAddRecord ") + (Append ? "append" : "insert") +
                  (as_promised ? "" : " (not the active buffer in insert state)"));
  if (FailPosts > 0) {
    --FailPosts;
    host::DatabaseError("add failed", this);
  }
  StoreNewRecord(RecordOf(Buffer), Append);
}

}  // namespace dbtest
