// TIDataset: reading records, moving, bookmarks, record counts and numbers.
//
// A normal cursor serves every move from its row cache and fetches from the
// server only when a row beyond the cache is asked for.  A scroll cursor has
// no cache: every move fetches the wanted row from the server, and a
// bookmark is the row's number.
#include <cstring>

#include "connection/ifx_exception.h"
#include "dataset/ifx_dataset.h"
#include "dataset/internal/messages_p.h"
#include "host/db/db_error.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {

namespace {

bool is_locator(int sqltype) { return sqltype == SQLBYTES || sqltype == SQLTEXT; }

// A bookmark holds a cached row's item (normal cursor) or a row number
// (scroll cursor), in pointer-sized bytes.
TIfxBufferListItem *bookmark_item(host::TBookmark Bookmark) {
  TIfxBufferListItem *item = nullptr;
  std::memcpy(&item, Bookmark,
              sizeof item);  // NOLINT(bugprone-sizeof-expression): the pointer itself
  return item;
}

std::intptr_t bookmark_row(host::TBookmark Bookmark) {
  std::intptr_t row = 0;
  std::memcpy(&row, Bookmark, sizeof row);
  return row;
}

}  // namespace

// Record buffers never share value memory with the cache.  A buffer that
// already holds a value of the same type and length reuses its block: the
// copy then costs a memcpy instead of a release and an allocation per
// column, which is most of a scan's work above the fetch itself.
void TIDataset::CopyRow(const ifx_sqlvar_t *Source, host::TRecordBuffer Buffer) {
  auto *row = reinterpret_cast<ifx_sqlvar_t *>(Buffer);
  const int count = FRecInfoOffset / static_cast<int>(sizeof(ifx_sqlvar_t));
  for (int i = 0; i < count; ++i) {
    const ifx_sqlvar_t &from = Source[i];
    ifx_sqlvar_t &to = row[i];
    const bool same_shape =
        to.sqldata != nullptr && from.sqldata != nullptr && to.sqltype == from.sqltype &&
        to.sqllen == from.sqllen && !is_locator(from.sqltype) && to.sqlind == nullptr &&
        from.sqlind == nullptr && to.sqlname != nullptr && from.sqlname != nullptr &&
        (to.sqlname == from.sqlname || std::strcmp(to.sqlname, from.sqlname) == 0);
    if (same_shape) {
      std::memcpy(to.sqldata, from.sqldata, ifx_value_size(from));
      to.sqlflags = from.sqlflags;
    } else {
      ifx_move_buffer(&from, &to, 1, bmmAll, true);
    }
  }
}

void TIDataset::FillRecInfo(host::TRecordBuffer Buffer, host::TGetResult Result) {
  TIfxRecInfo &info = RecInfo(Buffer);
  info.RecInfoRowid = FUpdateTableName.empty()
                          ? -1
                          : FCursor->GetRowId(reinterpret_cast<const ifx_sqlvar_t *>(Buffer));
  info.RecordPos = FRecordPos;
  info.BookmarkFlag = host::bfCurrent;
  info.UpdateStatus = GetCachedUpdates() && Result == host::grOK
                          ? FCursor->GetRecordStatus(FRecordPos)
                          : host::usUnmodified;
}

bool TIDataset::ScrollFetch(int Target) {
  if (Target < 1) return false;
  const int at = FCursor->GetRecordPos();
  if (FScrollRowValid && at == Target) return true;
  bool ok = false;
  if ((FScrollRowValid || at == 0) && Target == at + 1) {
    ok = FCursor->FetchNext();
  } else if (FScrollRowValid && Target == at - 1) {
    ok = FCursor->FetchPrevious();
  } else {
    ok = FCursor->FetchAbsolute(Target);
  }
  FScrollRowValid = ok;
  return ok;
}

host::TGetResult TIDataset::GetRecord(host::TRecordBuffer Buffer, host::TGetMode GetMode,
                                      bool DoCheck) {
  const int old = FRecordPos;
  const bool scroll = !HasRowCache();
  const auto seek = [&](int target) {
    return scroll ? ScrollFetch(target) : FCursor->CursorSeek(old, target);
  };
  host::TGetResult result = host::grOK;
  switch (GetMode) {
    case host::gmNext:
      ++FRecordPos;
      if (seek(FRecordPos)) {
        if (FRecordPos > FKnownRecords) FKnownRecords = FRecordPos;
      } else {
        --FRecordPos;
        result = host::grEOF;
      }
      break;
    case host::gmPrior:
      --FRecordPos;
      if (!seek(FRecordPos)) {
        ++FRecordPos;
        result = host::grBOF;
      }
      break;
    case host::gmCurrent:
      result = FRecordPos >= 1 && seek(FRecordPos) ? host::grOK : host::grError;
      break;
  }
  if (result == host::grOK) {
    CopyRow(FCursor->GetRecordPointer(scroll ? -1 : FRecordPos), Buffer);
    SetFound(true);
  } else {
    InternalInitRecord(Buffer);
    SetFound(false);
    if (result == host::grError && DoCheck) host::DatabaseError(dataset_messages::kNoRecord);
  }
  FillRecInfo(Buffer, result);
  return result;
}

bool TIDataset::GetCurrentRecord(host::TRecordBuffer Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != host::bfCurrent) return false;
  UpdateCursorPos();
  return GetRecord(Buffer, host::gmCurrent, false) == host::grOK;
}

void TIDataset::InternalFirst() {
  if (HasRowCache()) {
    FCursor->CursorSeek(FRecordPos, 1);
  } else {
    FScrollRowValid = FCursor->FetchFirst();
  }
  FRecordPos = 0;
}

void TIDataset::InternalLast() {
  if (HasRowCache()) {
    FRecordPos = FCursor->FetchAll() + 1;
    return;
  }
  FScrollRowValid = FCursor->FetchLast();
  FRecordPos = FScrollRowValid ? FCursor->GetRecordPos() + 1 : 1;
}

void TIDataset::InternalSetToRecord(host::TRecordBuffer Buffer) {
  int pos = GetRecordPos(Buffer);
  if (pos == 0) pos = 1;
  if (HasRowCache()) {
    FCursor->CursorSeek(FRecordPos, pos);
  } else {
    ScrollFetch(pos);
  }
  FRecordPos = pos;
}

// ---- bookmarks

void TIDataset::GetBookmarkData(host::TRecordBuffer Buffer, void *Data) {
  if (!HasRowCache()) {
    const std::intptr_t row = GetRecordPos(Buffer);
    std::memcpy(Data, &row, sizeof row);
    return;
  }
  TIfxBufferListItem *item = CachedItem(GetRecordPos(Buffer));
  std::memcpy(Data, &item, sizeof item);  // NOLINT(bugprone-sizeof-expression): the pointer itself
}

void TIDataset::SetBookmarkData(host::TRecordBuffer Buffer, void *Data) {
  if (!HasRowCache()) {
    SetRecordPos(Buffer, static_cast<std::int32_t>(bookmark_row(Data)));
    return;
  }
  TIfxBufferList *list = FCursor->GetBufferList();
  SetRecordPos(Buffer, list != nullptr ? list->IndexOf(bookmark_item(Data)) + 1 : 0);
}

void TIDataset::InternalGotoBookmark(host::TBookmark Bookmark) {
  if (!HasRowCache()) {
    FRecordPos = static_cast<std::int32_t>(bookmark_row(Bookmark));
    return;
  }
  TIfxBufferList *list = FCursor->GetBufferList();
  FRecordPos = list != nullptr ? list->IndexOf(bookmark_item(Bookmark)) + 1 : 0;
}

bool TIDataset::BookmarkValid(host::TBookmark Bookmark) {
  if (Bookmark == nullptr) return false;
  try {
    if (!HasRowCache()) return bookmark_row(Bookmark) >= 1;
    TIfxBufferList *list = FCursor->GetBufferList();
    return list != nullptr && list->IndexOf(bookmark_item(Bookmark)) >= 0;
  } catch (...) {
    return false;
  }
}

// The plain difference of the two positions, not reduced to -1, 0, 1.
std::int32_t TIDataset::CompareBookmarks(host::TBookmark Bookmark1, host::TBookmark Bookmark2) {
  if (Bookmark1 == nullptr && Bookmark2 == nullptr) return 0;
  if (Bookmark1 == nullptr) return -1;
  if (Bookmark2 == nullptr) return 1;
  try {
    if (!HasRowCache())
      return static_cast<std::int32_t>(bookmark_row(Bookmark1) - bookmark_row(Bookmark2));
    TIfxBufferList *list = FCursor->GetBufferList();
    if (list == nullptr || list->GetCount() == 0) return 0;
    return list->IndexOf(bookmark_item(Bookmark1)) - list->IndexOf(bookmark_item(Bookmark2));
  } catch (...) {
    return 0;
  }
}

// ---- counts and numbers

int TIDataset::GetRecordCount() {
  CheckActive();
  return FCursor->GetRecordCount();
}

// The active record's number: the position its buffer was filled from, so
// that it names the record the user sees also when a data link keeps
// several buffers and the cursor side stands on another of them.
int TIDataset::GetRecNo() {
  if (!GetActive()) return -1;
  if (IsEmpty()) return 0;
  const host::TRecordBuffer active = ActiveBuffer();
  if (active != nullptr && GetRecordPos(active) > 0) return GetRecordPos(active);
  return FRecordPos > 0 ? FRecordPos : 0;
}

// Moves to record Value (from 1), as RecNo numbers them; a number without a
// record leaves the dataset where it is.
void TIDataset::SetRecNo(int Value) {
  CheckBrowseMode();
  if (Value < 1 || Value == GetRecNo()) return;
  const bool exists = HasRowCache() ? FCursor->CursorSeek(FRecordPos, Value) : ScrollFetch(Value);
  if (!exists) {
    CursorPosChanged();
    return;
  }
  DoBeforeScroll();
  FRecordPos = Value;
  Resync({host::rmExact, host::rmCenter});
  DoAfterScroll();
}

void TIDataset::FetchAll() {
  if (GetEof()) return;
  CheckBrowseMode();
  FKnownRecords = FCursor->FetchAll();
  CursorPosChanged();
}

}  // namespace zerk2
