// TDataSet: moving through the records, refilling the window, bookmarks.
#include <cstdlib>
#include <cstring>

#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/rtl/scope_guard.h"

namespace host {

// Requires browse mode, then empties the window and refills it from the cursor position
// InternalFirst sets. FBOF is set even when no record was fetched.
void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecords();
  } catch (...) {
    // A failed fetch still leaves a defined position and tells the links to redraw, because the
    // old window is already gone.
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
    // The fetch ran backwards, so the last record sits in the highest filled slot. An empty result
    // leaves FActiveRecord alone, as FRecordCount - 1 would be -1.
    if (FRecordCount > 0) FActiveRecord = FRecordCount - 1;
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Returns the signed number of steps made, which is smaller than Distance when an end is met. With
// 10 records loaded, slot 7 active and Distance 5, two steps stay inside the window and three need
// GetNextRecord. If only one of those fetches succeeds, FEOF is set and the result is 3.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  DoBeforeScroll();
  if (Distance == 0 || (Distance > 0 && FEOF) || (Distance < 0 && FBOF)) return 0;
  int moved = 0;
  FScrollShift = 0;
  // Runs on both the normal and the throwing path, so links hear about steps already made. The
  // shift is copied and reset before the event goes out, so a move started by a handler begins
  // from zero.
  const auto finish = [&] {
    const int shift = FScrollShift;
    FScrollShift = 0;
    DataEvent(deDataSetScroll, shift);
  };
  try {
    if (Distance > 0) {
      FBOF = false;
      while (Distance > 0 && !FEOF) {
        // Reaching the last record does not set FEOF; only a further step whose fetch fails does.
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else if (GetNextRecord()) {
          FActiveRecord = FRecordCount - 1;
        } else {
          FEOF = true;
          break;
        }
        --Distance;
        ++moved;
      }
    } else {
      FEOF = false;
      while (Distance < 0 && !FBOF) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else if (GetPriorRecord()) {
          FActiveRecord = 0;
        } else {
          FBOF = true;
          break;
        }
        ++Distance;
        --moved;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  DoAfterScroll();
  return moved;
}

// Rebuilds the window around the cursor's record. With rmExact that very record must be readable
// or an error is raised; otherwise the next or the prior one may take its place, and the window is
// emptied if none can be read.
void TDataSet::Resync(TResyncModes Mode) {
  if (FSlots.empty() || !IsCursorOpen()) return;
  Slot &spare = FSlots.back();
  if (Mode.contains(rmExact)) {
    CursorPosChanged();
    if (!FillBuffer(spare, gmCurrent, true)) DatabaseError(dbconsts::SRecordNotFound, this);
  } else if (!FillBuffer(spare, gmCurrent, false) && !FillBuffer(spare, gmNext, false) &&
             !FillBuffer(spare, gmPrior, false)) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // Records to put before the cursor's record: as many as stood before the
  // active one, or half the window.
  int before = Mode.contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  // The record was read into the last slot, so the swap makes it slot 0 of a window holding one
  // record.
  std::swap(FSlots.front(), FSlots.back());
  FRecordCount = 1;
  ActivateBuffers();
  FCurrentRecord = 0;
  ScopeGuard cleanup([&] { DataEvent(deDataSetChange, 0); });
  while (before > 0 && GetPriorRecord()) --before;
  // With 10 slots and rmCenter, before is (10 - 1) / 2 = 4, leaving room for 5 records after. If
  // only 2 follow, GetPriorRecords tries to fill the remaining 3 slots from the front.
  GetNextRecords();
  GetPriorRecords();
  cleanup.finish();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  // The empty mode lets a neighbour replace a record that vanished in the refresh, instead of
  // raising SRecordNotFound.
  Resync({});
  DoAfterRefresh();
}

// ---- bookmarks

bool TDataSet::BookmarkAvailable() const {
  if (FState != dsBrowse && FState != dsEdit && FState != dsInsert) return false;
  if (IsEmpty() || FRecordCount == 0) return false;
  return const_cast<TDataSet *>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

// The caller owns the block and releases it with FreeBookmark; nullptr means there is no record to
// mark.
TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable() || FBookmarkSize <= 0) return nullptr;
  void *bookmark = std::calloc(1, static_cast<std::size_t>(FBookmarkSize));
  if (bookmark == nullptr) throw EOutOfMemory("Out of memory");
  try {
    GetBookmarkData(ActiveBuffer(), bookmark);
  } catch (...) {
    std::free(bookmark);
    throw;
  }
  return bookmark;
}

void TDataSet::FreeBookmark(TBookmark Bookmark) { std::free(Bookmark); }

bool TDataSet::BookmarkValid(TBookmark) { return false; }

std::int32_t TDataSet::CompareBookmarks(TBookmark, TBookmark) { return 0; }

void TDataSet::GotoBookmark(TBookmark Bookmark) {
  if (Bookmark == nullptr) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark);
  // The exact mode raises if the marked record can no longer be read, rather than landing on a
  // neighbour.
  Resync({rmExact, rmCenter});
  DoAfterScroll();
}

TBookmarkStr TDataSet::GetBookmarkStr() {
  if (!BookmarkAvailable() || FBookmarkSize <= 0) return {};
  TBookmarkStr bookmark(static_cast<std::size_t>(FBookmarkSize), '\0');
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::SetBookmarkStr(const TBookmarkStr &Value) {
  if (Value.empty()) return;
  // The size is checked before the bytes are used as a bookmark, since GotoBookmark gets only a
  // pointer and cannot tell the length.
  if (static_cast<int>(Value.size()) != FBookmarkSize)
    DatabaseError(dbconsts::SInvalidBookmark, this);
  TBookmarkStr copy = Value;
  GotoBookmark(copy.data());
}

bool TDataSet::GetCurrentRecord(TRecordBuffer) { return false; }

}  // namespace host
