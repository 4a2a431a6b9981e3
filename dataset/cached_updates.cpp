// TIDataset: applying, committing, cancelling and reverting cached updates,
// and the link to the update object.
//
// ApplyUpdates walks the visible rows, then the hidden ones (normally the
// deleted rows).  Each changed row goes to OnUpdateRecord, else to the
// update object, else to the dataset's own generated statements; while a
// row is applied, the dataset's fields read and write that row.  Rows sent
// by the generated statements are marked applied and wait for
// CommitUpdates; rows a handler or the update object answered for are
// confirmed at once.
#include "connection/ifx_exception.h"
#include "dataset/ifx_dataset.h"
#include "dataset/ifx_update_sql.h"
#include "host/rtl/application.h"
#include "statement/buffer_list.h"

namespace zerk2 {

namespace {

host::TUpdateKind kind_of(host::TUpdateStatus Status) {
  switch (Status) {
    case host::usInserted:
      return host::ukInsert;
    case host::usDeleted:
      return host::ukDelete;
    default:
      return host::ukModify;
  }
}

}  // namespace

// ---- the link to the update object, held on both sides

void TIDataset::SetUpdateObject(TIUpdateSQL *Value) {
  if (Value == FUpdateSQLObject) return;
  if (FUpdateSQLObject != nullptr && FUpdateSQLObject->GetDataSet() == this)
    FUpdateSQLObject->SetDataSet(nullptr);
  FUpdateSQLObject = Value;
  if (Value == nullptr) return;
  if (TIDataset *other = Value->GetDataSet(); other != nullptr && other != this)
    other->SetUpdateObject(nullptr);
  Value->SetDataSet(this);
}

// ---- apply

void TIDataset::ApplyUpdates() {
  if (!GetCachedUpdates() || !GetActive()) return;
  CheckBrowseMode();
  UpdateCursorPos();
  const std::int32_t saved = FRecordPos;
  // Back on the row it stood on, with every row in the list its status now
  // belongs in, whatever the walk did.
  const auto finish = [&] {
    FRecordPos = saved;
    FApplyModus = amNone;
    FCursor->SetUpdateRecordSet(FCursor->GetUpdateRecordSet());
    Resync({});
  };
  try {
    TIfxBufferList *visible = FCursor->GetBufferList();
    TIfxBufferList *hidden = FCursor->GetHiddenList();
    if (visible != nullptr && hidden != nullptr) {
      FApplyModus = amVisible;
      if (ApplyBufferUpdates(FUpdateTableName, visible)) {
        FApplyModus = amNonVisible;
        ApplyBufferUpdates(FUpdateTableName, hidden);
      }
    }
  } catch (...) {
    try {
      finish();
    } catch (...) {
      // The error of the walk is the one the caller must see.
    }
    throw;
  }
  finish();
}

bool TIDataset::ApplyBufferUpdates(const std::string &TableName, TIfxBufferList *List) {
  // One action for the whole walk: a handler that leaves it alone repeats
  // the previous row's answer.
  host::TUpdateAction action = host::uaFail;
  // The count is read anew at every step: confirmed deletions leave the list.
  for (int index = 0; index < List->GetCount(); ++index) {
    FRecordPos = index + 1;
    TIfxBufferListItem *item = List->Get(index);
    if (item->Applied) continue;
    host::TUpdateKind kind = host::ukModify;
    for (bool attempt = true; attempt;) {
      attempt = false;
      try {
        if (item->Status == host::usUnmodified) break;
        kind = kind_of(item->Status);
        bool own = true;
        if (OnUpdateRecord || FUpdateSQLObject != nullptr) {
          if (OnUpdateRecord) {
            OnUpdateRecord(this, kind, action);
          } else {
            FUpdateSQLObject->Apply(kind);
            action = host::uaApplied;
          }
          switch (action) {
            case host::uaFail:
            case host::uaAbort:
              return false;
            case host::uaSkip:
              own = false;  // stays pending
              break;
            case host::uaApplied:
              own = false;
              if (ConfirmAppliedRow(List, index)) {
                --index;
                item = nullptr;
              }
              break;
            default:
              break;  // uaRetry: the dataset's own statements
          }
        }
        if (own && !TableName.empty()) {
          switch (kind) {
            case host::ukModify:
              MakeUpdate(TableName, item->Buffer, index + 1, true);
              break;
            case host::ukInsert:
              MakeInsert(TableName, item->Buffer, index + 1, false, true);
              break;
            case host::ukDelete:
              MakeDelete(TableName, item->Buffer, index + 1, true);
              break;
          }
          item->Applied = true;
        }
      } catch (host::Exception &e) {
        action = host::uaFail;
        if (item == nullptr) throw;  // confirmed and gone: nothing to retry
        item->Applied = false;
        auto *error = dynamic_cast<EIfxException *>(&e);
        if (error == nullptr || !OnUpdateError) {
          host::Application().HandleException(this, e);
          action = host::uaAbort;
          break;
        }
        OnUpdateError(this, *error, kind, action);
        switch (action) {
          case host::uaFail:
            throw;
          case host::uaAbort:
            return false;
          case host::uaRetry:
            attempt = true;
            break;
          default:
            break;  // uaSkip, uaApplied: the row stays pending
        }
      }
    }
  }
  return true;
}

// A row a handler or the update object has written is done at once: a
// deleted row leaves the cache, any other becomes unmodified and drops its
// old values.  True when the row left List.
bool TIDataset::ConfirmAppliedRow(TIfxBufferList *List, int Index) {
  TIfxBufferListItem *item = List->Get(Index);
  if (item->Status != host::usDeleted) {
    item->Applied = false;
    item->Status = host::usUnmodified;
    List->DeleteOldCache(Index);
    return false;
  }
  List->Delete(Index, dmDeleteAndFreeItem);
  // Only a row of the visible list was counted among the known records; a
  // deleted row normally left it when it was deleted.
  if (FApplyModus == amVisible && FKnownRecords > 0) DropKnownRecord();
  return true;
}

// ---- commit, cancel, revert

void TIDataset::CommitUpdates() {
  if (!GetCachedUpdates() || !GetActive()) return;
  CheckBrowseMode();
  UpdateCursorPos();
  if (TIfxBufferList *visible = FCursor->GetBufferList()) CommitBufferUpdates(visible);
  if (TIfxBufferList *hidden = FCursor->GetHiddenList()) CommitBufferUpdates(hidden);
  FCursor->SetUpdateRecordSet(FCursor->GetUpdateRecordSet());
  ClearBuffers();
  Resync({});
}

void TIDataset::CommitBufferUpdates(TIfxBufferList *List) {
  for (int i = 0; i < List->GetCount();) {
    TIfxBufferListItem *item = List->Get(i);
    if (!item->Applied) {
      ++i;
    } else if (item->Status == host::usDeleted) {
      List->Delete(i, dmDeleteAndFreeItem);
    } else {
      item->Status = host::usUnmodified;
      item->Applied = false;
      List->DeleteOldCache(i);
      ++i;
    }
  }
}

void TIDataset::CancelUpdates() { DiscardCachedUpdates(); }

void TIDataset::RevertRecord() {
  const host::TDataSetState state = GetState();
  if (state == host::dsEdit || state == host::dsInsert || state == host::dsSetKey) {
    Cancel();
    return;
  }
  if (!GetCachedUpdates() || !GetActive() || IsEmpty()) return;
  CheckBrowseMode();
  UpdateCursorPos();
  const std::int32_t pos = GetRecordPos(ActiveBuffer());
  if (pos <= 0) return;
  const host::TUpdateStatus before = FCursor->GetRecordStatus(pos);
  FCursor->RevertBuffer(pos, true);
  const TUpdateRecordTypes shown = FCursor->GetUpdateRecordSet();
  // The row left the visible list: freed as an inserted row, or moved to
  // the hidden one as an unmodified row that is not shown.
  if (!shown.contains(rtUnmodified) || (before == host::usInserted && shown.contains(rtInserted))) {
    const bool last = FKnownRecords == 1;
    if (FKnownRecords > 0) --FKnownRecords;
    if (last) {
      FRecordPos = 0;
      Resync({});
    }
    FreeFieldBuffers();
    SetState(host::dsBrowse);
  }
  Resync({});
}

}  // namespace zerk2
