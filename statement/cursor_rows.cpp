// TIfxCursor: the row changes a dataset writes into the row cache, and the
// update record set that splits the cache into shown and hidden rows.
//
// Invariant after SetUpdateRecordSet: every shown row has a visible status,
// every hidden row an invisible one.  The single-row operations keep it for
// the row they change, except where a dataset expects the row to stay where
// it is (new rows, and rows updated with cached updates off) until the next
// SetUpdateRecordSet.
#include "client/IfxConst.h"
#include "statement/cursor.h"

namespace zerk2 {

bool TIfxCursor::StatusVisible(host::TUpdateStatus Status) const {
  switch (Status) {
    case host::usUnmodified:
      return FUpdateRecordSet.contains(rtUnmodified);
    case host::usModified:
      return FUpdateRecordSet.contains(rtModified);
    case host::usInserted:
      return FUpdateRecordSet.contains(rtInserted);
    case host::usDeleted:
      return FUpdateRecordSet.contains(rtDeleted);
  }
  return false;
}

void TIfxCursor::move_row(TIfxBufferList &From, int Index, TIfxBufferList &To) {
  TIfxBufferListItem *item = From.Get(Index);
  To.Add(item);
  From.Delete(Index, dmDeleteItem);
}

void TIfxCursor::SetUpdateRecordSet(TUpdateRecordTypes Value) {
  FUpdateRecordSet = Value;
  if (FBufferList == nullptr || FHiddenList == nullptr) return;
  TIfxBufferList &shown = *FBufferList;
  TIfxBufferList &hidden = *FHiddenList;
  for (int i = 0; i < shown.GetCount();) {
    if (StatusVisible(shown.Get(i)->Status))
      ++i;
    else
      move_row(shown, i, hidden);
  }
  for (int j = 0; j < hidden.GetCount();) {
    if (StatusVisible(hidden.Get(j)->Status))
      move_row(hidden, j, shown);
    else
      ++j;
  }
}

bool TIfxCursor::GetUpdatesPending() const {
  // Before the first open nothing can be pending.
  if (FBufferList == nullptr || FHiddenList == nullptr) return false;
  for (const TIfxBufferList *list : {FHiddenList.get(), FBufferList.get()})
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->Get(i)->Status != host::usUnmodified) return true;
  return false;
}

void TIfxCursor::CancelUpdates() {
  if (FBufferList == nullptr || FHiddenList == nullptr || !FCachedUpdates) return;
  for (const bool in_shown : {true, false}) {
    TIfxBufferList &list = in_shown ? *FBufferList : *FHiddenList;
    // A reverted row is freed, moved away or unchanged now: look at its slot
    // again either way.
    for (int i = 0; i < list.GetCount();) {
      if (list.Get(i)->Status != host::usUnmodified)
        RevertBuffer(i + 1, in_shown);
      else
        ++i;
    }
  }
}

host::TUpdateStatus TIfxCursor::GetRecordStatus(int RecNo) const {
  return row_cache("GetRecordStatus").Get(RecNo - 1)->Status;
}

TIfxBufferListItem *TIfxCursor::GetBufferPointer(int RecNo) const {
  return row_cache("GetBufferPointer").Get(RecNo - 1);
}

void TIfxCursor::UpdateBuffer(const ifx_sqlvar_t *Buffer, int RecNo, host::TUpdateStatus Status) {
  TIfxBufferList &shown = row_cache("UpdateBuffer");
  const int slot = RecNo - 1;
  if (!FCachedUpdates) {
    // The server already holds the change; the cache only mirrors it.
    shown.Update(slot, Buffer, false, Status);
    shown.Get(slot)->Status = host::usUnmodified;
    return;
  }
  shown.Update(slot, Buffer, true, Status);
  const host::TUpdateStatus now = shown.Get(slot)->Status;
  if ((now == host::usModified && !FUpdateRecordSet.contains(rtModified)) ||
      (now == host::usInserted && !FUpdateRecordSet.contains(rtInserted)))
    move_row(shown, slot, *FHiddenList);
}

void TIfxCursor::DeleteBuffer(const ifx_sqlvar_t * /*Buffer*/, int RecNo, bool Force) {
  TIfxBufferList &shown = row_cache("DeleteBuffer");
  const int slot = RecNo - 1;
  TIfxBufferListItem *item = shown.Get(slot);
  if (!FCachedUpdates || Force || item->Status == host::usInserted) {
    shown.Delete(slot, dmDeleteAndFreeItem);
    return;
  }
  shown.Delete(slot, dmSetDeleted);
  if (!FUpdateRecordSet.contains(rtDeleted)) move_row(shown, slot, *FHiddenList);
}

void TIfxCursor::InsertBuffer(const ifx_sqlvar_t *Buffer, int RecNo) {
  row_cache("InsertBuffer").Insert(RecNo - 1, Buffer);
}

int TIfxCursor::AppendBuffer(const ifx_sqlvar_t *Buffer) {
  return row_cache("AppendBuffer").Add(Buffer);
}

void TIfxCursor::RevertBuffer(int RecNo, bool InShownList) {
  row_cache("RevertBuffer");
  TIfxBufferList &source = InShownList ? *FBufferList : *FHiddenList;
  TIfxBufferList &other = InShownList ? *FHiddenList : *FBufferList;
  if (!FCachedUpdates) return;
  const int slot = RecNo - 1;
  TIfxBufferListItem *item = source.Get(slot);
  if (item->Status == host::usInserted) {
    source.Delete(slot, dmDeleteAndFreeItem);
    return;
  }
  source.Revert(slot);
  if (InShownList != FUpdateRecordSet.contains(rtUnmodified)) move_row(source, slot, other);
}

}  // namespace zerk2
