// TIfxCursor: declare, open, fetch, close, the row cache and the columns.
// The row changes and the update record set are in cursor_rows.cpp.
#include "statement/cursor.h"

#include <algorithm>

#include "client/IfxConst.h"
#include "connection/database.h"
#include "connection/ifx_exception.h"
#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/component.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"
#include "statement/type_mapping.h"

namespace zerk2 {
namespace {

bool is_character_type(int sqltype) {
  return sqltype == SQLCHAR || sqltype == SQLVCHAR || sqltype == SQLNCHAR || sqltype == SQLNVCHAR;
}

bool is_locator_type(int sqltype) { return sqltype == SQLBYTES || sqltype == SQLTEXT; }

bool returns_rows(int statement_type) {
  return statement_type == kStatementTypeSelect || statement_type == kStatementTypeExecProcedure;
}

}  // namespace

TIfxCursor::TIfxCursor(host::TComponent *AOwner) : TIfxStatement(AOwner) {
  SetCursorType(ctNormalWithHold);
  FCountMode = cmExactly;
  FUpdateRecordSet = TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified};
  FCachedUpdates = false;
  TIfxCursor::Init();
}

TIfxCursor::~TIfxCursor() {
  // Close, then give the declared cursor and the prepared statement back
  // while the database is open: the short-lived cursors of a table would
  // otherwise leave them behind in the runtime.  Nothing may escape.
  // Only an open cursor on an open database is closed: Close's own first
  // step would open a closed database, which a dying cursor must not do.
  try {
    if (FCursorOpen && FDatabase != nullptr &&
        !FDatabase->GetComponentState().contains(host::csDestroying) && FDatabase->GetActive())
      Close();
  } catch (...) {
  }
  free_cursor();
  free_lists();
  release_columns();
}

void TIfxCursor::Init() {
  TIfxStatement::Init();
  FCursorHandle = nullptr;
  FCursorOpen = false;
  free_lists();
  FRecordCount = 0;
}

void TIfxCursor::free_lists() noexcept {
  FBufferList.reset();
  FHiddenList.reset();
}

void TIfxCursor::free_cursor() noexcept {
  if (FCursorHandle == nullptr || FDatabase == nullptr ||
      FDatabase->GetComponentState().contains(host::csDestroying))
    return;
  try {
    if (FDatabase->GetActive()) {
      if (!FDatabase->MultiThreaded)
        sqli_curs_free(1, FCursorHandle);
      else if (FDatabase->SetConnect(false))  // parked as dormant: take it back
        sqli_mt_free(FCursorName.c_str());
      FDatabase->SetConnect(true);
    }
  } catch (...) {
  }
  FCursorHandle = nullptr;
}

void TIfxCursor::SetCursorType(TIfxCursorType Value) {
  switch (Value) {
    case ctNormal:
      FCursorFlags = kCursorFlagsNormal;
      break;
    case ctNormalWithHold:
      FCursorFlags = kCursorFlagsHold;
      break;
    case ctScroll:
      FCursorFlags = kCursorFlagsScroll;
      break;
    case ctScrollWithHold:
      FCursorFlags = kCursorFlagsScroll | kCursorFlagsHold;
      break;
  }
}

TIfxCursorType TIfxCursor::GetCursortype() const {
  const bool scroll = (FCursorFlags & kCursorFlagsScroll) != 0;
  const bool hold = (FCursorFlags & kCursorFlagsHold) != 0;
  if (scroll) return hold ? ctScrollWithHold : ctScroll;
  return hold ? ctNormalWithHold : ctNormal;
}

bool TIfxCursor::IsScrollCursor() const { return (FCursorFlags & kCursorFlagsScroll) != 0; }

bool TIfxCursor::VerifyCursorHandle(const ifx_cursor_t *Cursor, bool RaiseError) const {
  if (Cursor != nullptr) return true;
  if (RaiseError) throw EIfxException(kMsgNotPrepared, {FStatementText}, 0, 0, 0);
  return false;
}

// ---- Column storage -----------------------------------------------------

void TIfxCursor::allocate_columns() {
  release_columns();
  if (FOutSqlda == nullptr) return;
  FColumnsOf = FOutSqlda;
  for (int i = 0; i < FOutSqlda->sqld; ++i) {
    ifx_sqlvar_t &var = FOutSqlda->sqlvar[i];
    if (is_character_type(var.sqltype)) {
      ++var.sqllen;  // room for the terminating zero
      var.sqldata = static_cast<char *>(ifx_alloc_block(static_cast<std::size_t>(var.sqllen)));
    } else if (is_locator_type(var.sqltype)) {
      auto *loc = static_cast<ifx_loc_t *>(ifx_alloc_block(sizeof(ifx_loc_t)));
      loc->loc_loctype = LOCMEMORY;
      loc->loc_bufsize = -1;  // the runtime allocates the value's buffer
      loc->loc_mflags = 0;
      loc->loc_oflags = 0;
      var.sqldata = reinterpret_cast<char *>(loc);
    } else {
      // For DATETIME, INTERVAL, DECIMAL and MONEY sqllen is the qualifier or
      // precision word; never let a block be smaller than the value record.
      const std::size_t described = var.sqllen > 0 ? static_cast<std::size_t>(var.sqllen) : 0;
      const std::size_t size = std::max(described, ifx_value_size(var));
      var.sqldata = static_cast<char *>(ifx_alloc_block(size));
    }
  }
}

void TIfxCursor::release_columns() noexcept {
  // Only the blocks this cursor allocated: a locator's content buffer was
  // allocated by the runtime and goes back with the descriptor.
  if (FColumnsOf != nullptr && FColumnsOf == FOutSqlda) {
    for (int i = 0; i < FOutSqlda->sqld; ++i) {
      ifx_sqlvar_t &var = FOutSqlda->sqlvar[i];
      ifx_free_block(var.sqldata);
      var.sqldata = nullptr;
    }
  }
  FColumnsOf = nullptr;
}

// ---- Declare, open, close -----------------------------------------------

bool TIfxCursor::check_status(const char *Label) {
  // The label is only built for a failure: a fetch that succeeds must not
  // pay for a copy of the statement text.
  if (fnsqlca()->sqlcode >= 0) return true;
  return FDatabase->DBCheck(Label + FStatementText);
}

void TIfxCursor::Prepare() {
  if (FCursorHandle != nullptr && !FSQLChanged) return;
  if (GetPrepared()) UnPrepare();
  // Cached rows have the shape of the previous text; a copy of them sized by
  // the new description would read past their ends.
  free_lists();
  // The statement hands the old descriptor back when it describes anew.
  release_columns();
  TIfxStatement::Prepare();
  if (!SetConnection()) return;
  if (GetPrepared() && returns_rows(FStatementType)) {
    allocate_columns();
    FCursorName = FormObjectName(kCursorNamePrefix);
    FCursorHandle = sqli_curs_locate(1, FCursorName.c_str(), 0);
    FDatabase->DBCheck(kLabelLocateCursor);
    if (FCursorHandle != nullptr) {
      sqli_curs_decl_dynm(1, FCursorHandle, FCursorName.c_str(), FStatementHandle, FCursorFlags, 0);
      FDatabase->DBCheck(kLabelDeclareCursor);
    }
  }
  FDatabase->SetConnect(true);
}

void TIfxCursor::UnPrepare() {
  TIfxStatement::UnPrepare();
  if (FCursorHandle != nullptr && SetConnection()) {
    if (FDatabase->MultiThreaded)
      sqli_mt_free(FCursorName.c_str());
    else
      sqli_curs_free(1, FCursorHandle);
    // The runtime no longer knows the handle, whatever the check decides.
    FCursorHandle = nullptr;
    FCursorOpen = false;
    FDatabase->DBCheck(kLabelFreeCursor);
  }
  if (FDatabase != nullptr) FDatabase->SetConnect(true);
}

void TIfxCursor::Open() {
  CheckPrepareStatus();
  RefreshParams();
  if (!returns_rows(FStatementType)) throw EIfxException(kMsgCursorInvalidStatementType);
  VerifyCursorHandle(FCursorHandle, true);
  if (!SetConnection()) return;
  FRecordCount = 0;
  sqli_curs_open(1, FCursorHandle, FInSqlda, nullptr, nullptr, 0, 0);
  const bool ok = check_status(kLabelOpenCursor);
  SetSqlcaProperties();
  FRecordCount = FEstimatedRows;
  FCursorOpen = ok;
  free_lists();
  if (ok && !IsScrollCursor()) {
    const int columns = GetFieldCount();
    FBufferList = std::make_unique<TIfxBufferList>(columns);
    FHiddenList = std::make_unique<TIfxBufferList>(columns);
  }
  FDatabase->SetConnect(true);
}

void TIfxCursor::Close() {
  // The connection comes first, so closing a cursor that is not open can
  // still open an inactive database.
  if (!SetConnection() || !FCursorOpen) return;
  if (FCursorHandle == nullptr) {
    FCursorOpen = false;
  } else {
    sqli_curs_close(1, FCursorHandle);
    FCursorOpen = !check_status(kLabelCloseCursor);
  }
  FDatabase->SetConnect(true);
}

// ---- Fetching -----------------------------------------------------------

bool TIfxCursor::Fetch(ifx_fetch_dir_t Direction, int Value) {
  VerifyCursorHandle(FCursorHandle, true);
  ifx_fetch_spec_t spec{Value, static_cast<std::int32_t>(Direction), 0};
  if (!SetConnection()) return false;
  const int rc = sqli_curs_fetch(1, FCursorHandle, nullptr, FOutSqlda, nullptr, &spec);
  // A failed fetch delivered no row, whatever an error handler answers:
  // reporting one would cache the previous row again, and FetchAll would
  // never end.
  const bool result = rc != SQLNOTFOUND && check_status(kLabelFetchCursor) && rc >= 0;
  SetSqlcaProperties();
  FDatabase->SetConnect(true);
  return result;
}

bool TIfxCursor::FetchNext() { return Fetch(fdNext, 0); }
bool TIfxCursor::FetchPrevious() { return Fetch(fdPrevious, 0); }
bool TIfxCursor::FetchFirst() { return Fetch(fdFirst, 0); }
bool TIfxCursor::FetchLast() { return Fetch(fdLast, 0); }
bool TIfxCursor::FetchCurrent() { return Fetch(fdCurrent, 0); }
bool TIfxCursor::FetchAbsolute(int N) { return Fetch(fdAbsolute, N); }
bool TIfxCursor::FetchRelative(int N) { return Fetch(fdRelative, N); }

TIfxBufferList &TIfxCursor::row_cache(const char *Operation) const {
  if (FBufferList == nullptr || FHiddenList == nullptr)
    throw EIfxException(kMsgNoRowCache, {Operation}, 0, 0, 0);
  return *FBufferList;
}

int TIfxCursor::AddToRecordBuffer() {
  return row_cache("AddToRecordBuffer").Add(FOutSqlda->sqlvar);
}

bool TIfxCursor::CursorSeek(int /*CurrentPos*/, int TargetPos) {
  TIfxBufferList &cache = row_cache("CursorSeek");
  bool result = true;
  if (TargetPos > cache.GetCount() && FUpdateRecordSet.contains(rtUnmodified)) {
    while (cache.GetCount() < TargetPos) {
      if (!FetchNext()) {
        result = false;
        break;
      }
      cache.Add(FOutSqlda->sqlvar);
    }
  } else {
    result = TargetPos > 0 && TargetPos <= cache.GetCount();
  }
  if (cache.GetCount() > FRecordCount) FRecordCount = cache.GetCount();
  return result;
}

int TIfxCursor::FetchAll() {
  if (IsScrollCursor()) {
    VerifyCursorHandle(FCursorHandle, true);
    const int saved = FCursorHandle->cur_rowno;
    FetchLast();
    const int last = FCursorHandle->cur_rowno;
    FetchAbsolute(saved);
    return last;
  }
  TIfxBufferList &cache = row_cache("FetchAll");
  while (FetchNext()) cache.Add(FOutSqlda->sqlvar);
  FRecordCount = cache.GetCount();
  return FRecordCount;
}

int TIfxCursor::GetRecordCount() { return FCountMode == cmDirty ? FRecordCount : FetchAll(); }

int TIfxCursor::GetRecordPos() const {
  VerifyCursorHandle(FCursorHandle, true);
  // The runtime keeps the 1-based number of the current row at byte 28 of
  // the cursor record (asserted in ifxApi.h).
  return FCursorHandle->cur_rowno;
}

// ---- Columns and rows ---------------------------------------------------

int TIfxCursor::GetFieldCount() const { return FOutSqlda != nullptr ? FOutSqlda->sqld : 0; }

void TIfxCursor::GetFieldDefinition(int Index, std::string &Name, host::TFieldType &FieldType,
                                    int &Size) const {
  if (FOutSqlda == nullptr) throw EIfxException(kMsgNotPrepared, {FStatementText}, 0, 0, 0);
  if (Index < 1 || Index > GetFieldCount())
    throw host::EListError(host::Format("List index out of bounds (%d)", {Index - 1}));
  const ifx_sqlvar_t &d = FOutSqlda->sqlvar[Index - 1];
  Name = d.sqlname != nullptr ? d.sqlname : "";
  FieldType = SQLTypeToFieldType(d.sqltype);
  switch (FieldType) {
    case host::ftString:
      // Prepare gave character columns one byte more for the terminator.
      Size = d.sqltype == SQLINTERVAL ? 255 : d.sqllen - 1;
      break;
    case host::ftBlob:
    case host::ftMemo:
      Size = d.sqllen;
      break;
    default:
      Size = 0;
      break;
  }
}

std::uint32_t TIfxCursor::GetRecordSize() const {
  return static_cast<std::uint32_t>(GetFieldCount()) * sizeof(ifx_sqlvar_t);
}

void TIfxCursor::GetRecordData(ifx_sqlvar_t *Buffer, int RecNo) const {
  const ifx_sqlvar_t *row = nullptr;
  if (IsScrollCursor()) {
    VerifyCursorHandle(FCursorHandle, true);
    row = FOutSqlda->sqlvar;
  } else {
    row = row_cache("GetRecordData").Get(RecNo - 1)->Buffer;
  }
  ifx_move_buffer(row, Buffer, GetFieldCount(), bmmAll, true);
}

ifx_sqlvar_t *TIfxCursor::GetRecordPointer(int RecNo) const {
  if (RecNo == -1 || IsScrollCursor()) return FOutSqlda != nullptr ? FOutSqlda->sqlvar : nullptr;
  return row_cache("GetRecordPointer").Get(RecNo - 1)->Buffer;
}

ifx_sqlvar_t *TIfxCursor::AllocBuffer() const {
  return static_cast<ifx_sqlvar_t *>(ifx_alloc_block(GetRecordSize()));
}

void TIfxCursor::FreeBuffer(ifx_sqlvar_t *&Buffer) const {
  if (Buffer != nullptr) ifx_dealloc_buffer(Buffer, GetFieldCount(), false);
}

}  // namespace zerk2
