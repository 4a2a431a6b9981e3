// TIDataset: applying, committing, cancelling and reverting cached updates,
// and the link to the update object.
//
// ApplyUpdates walks the visible rows, then the hidden ones (normally the
// deleted rows).  Each changed row goes to OnUpdateRecord, else to the
// update object, else to the dataset's own generated statements; while a
// row is applied, the dataset's fields read and write that row.  Rows sent
// by the generated statements are marked applied and wait for
// CommitUpdates; rows a handler or the update object answered for are
// confirmed at once, unless the database's transaction can still roll them
// back: then they wait for CommitUpdates too (applied_rows.cpp).
#include "connection/ifx_exception.h"
#include "dataset/ifx_dataset.h"
#include "dataset/ifx_update_sql.h"
#include "dataset/internal/apply_statements_p.h"
#include "dataset/internal/auto_transaction_p.h"
#include "dataset/internal/messages_p.h"
#include "host/rtl/application.h"
#include "host/rtl/format.h"
#include "statement/buffer_list.h"
#include "statement/cursor.h"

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
  std::unique_ptr<internal::ApplyStatements> statements;
  if (TIDatabase *database = GetDatabase()) {
    // The program may have worked with another database component in
    // between: the statements run on the current connection.
    database->GetConnected();
    statements = std::make_unique<internal::ApplyStatements>(database);
    FApplyStatements = statements.get();
  }
  // Back on the row it stood on, with every row in the list its status now
  // belongs in, whatever the walk did.
  const auto finish = [&] {
    FApplyStatements = nullptr;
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
              // While a rollback can still undo what the handler wrote, the
              // row waits for CommitUpdates like a row of the own statements.
              if (NoteAppliedRow(item)) {
                item->Applied = true;
              } else if (ConfirmAppliedRow(List, index)) {
                --index;
                item = nullptr;
              }
              break;
            default:
              break;  // uaRetry: the dataset's own statements
          }
        }
        if (own && !TableName.empty()) {
          item->Applied = ApplyOwnStatement(TableName, item->Buffer, index + 1, kind);
          if (item->Applied) NoteAppliedRow(item);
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

// The text of a kind and the fields it binds, made at its first row of the
// walk: the columns stay the same for every row.
namespace {
void describe_kind(internal::ApplyStatements::Kind &K, host::TUpdateKind Kind,
                   const std::string &TableName, const std::vector<host::TField *> &Fields,
                   const std::string &Names, const std::string &Params) {
  K.fields = Fields;
  switch (Kind) {
    case host::ukModify:
      K.binds_rowid = true;
      K.text = host::Format("update %s set (%s) = (%s) where rowid = :rowid;",
                            {TableName, Names, Params});
      break;
    case host::ukInsert:
      K.text = host::Format("insert into %s (%s) values (%s);", {TableName, Names, Params});
      break;
    case host::ukDelete:
      K.fields.clear();
      K.binds_rowid = true;
      K.text = host::Format("delete from %s where rowid = :rowid", {TableName});
      break;
  }
}
}  // namespace

bool TIDataset::ApplyOwnStatement(const std::string &TableName, ifx_sqlvar_t *Row, int RecPos,
                                  host::TUpdateKind Kind) {
  if (FApplyStatements == nullptr) {
    switch (Kind) {
      case host::ukModify:
        MakeUpdate(TableName, Row, RecPos, true);
        break;
      case host::ukInsert:
        MakeInsert(TableName, Row, RecPos, false, true);
        break;
      case host::ukDelete:
        MakeDelete(TableName, Row, RecPos, true);
        break;
    }
    return true;
  }
  internal::ApplyStatements::Kind &k = (*FApplyStatements)[Kind];
  if (k.text.empty()) {
    // Updates leave the SERIAL columns alone, inserts send them (0 asks the
    // server for the next number).
    const bool exclude_serial = Kind == host::ukModify;
    describe_kind(k, Kind, TableName, GetStatementFields(exclude_serial),
                  GetFieldNames(exclude_serial), GetParamNames(exclude_serial));
  }
  TIDatabase *database = FApplyStatements->database();
  // A handler or the update object may have switched connections.
  if (OnUpdateRecord || FUpdateSQLObject != nullptr) database->GetConnected();
  TIfxStatement &statement = FApplyStatements->prepared(k);
  internal::AutoTransaction transaction(database, FAutoTx);
  {
    internal::LentRow lent(k, Row);
    statement.Execute(false);
  }
  // Below 0 only when the connection's OnError let the failure pass.
  const int code = database->db_code();
  transaction.Finish(code >= 0);
  if (code < 0) return false;
  if (Kind != host::ukInsert) {
    // Another program deleted the row, or changed it so that its rowid is gone.
    if (statement.GetRowsAffected() == 0)
      throw EIfxException(dataset_messages::kRowNotFound, {FCursor->GetRowId(Row), TableName}, 100,
                          0, 0);
    return true;
  }
  // The new row's rowid and serial, as the server reported them.
  FCursor->SetData(host::ftInteger, host::Variant(statement.GetRowid()), 1, Row);
  for (host::TField *field : k.fields) {
    if (field->GetDataType() != host::ftAutoInc) continue;
    FCursor->SetData(host::ftAutoInc, host::Variant(statement.GetSerial()), field->GetFieldNo(),
                     Row);
    break;
  }
  return true;
}

// ---- commit, cancel, revert

void TIDataset::CommitUpdates() {
  if (!GetCachedUpdates() || !GetActive()) return;
  CheckBrowseMode();
  UpdateCursorPos();
  if (TIfxBufferList *visible = FCursor->GetBufferList()) CommitBufferUpdates(visible);
  if (TIfxBufferList *hidden = FCursor->GetHiddenList()) CommitBufferUpdates(hidden);
  ForgetAppliedRows();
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
  ForgetAppliedRow(CachedItem(pos));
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
