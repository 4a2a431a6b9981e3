// TIDataset: editing through generated SQL, and the cached-update switches.
//
// A posted edit, insert or delete is written to the update table by an
// update, insert or delete statement addressed by the row's rowid, run once
// on a short-lived statement; the row cache is brought up to date after it.
// With cached updates on nothing is sent: the change stays in the cache
// until it is applied, through the same operations with Applying true.
//
// The column lists pair every column with the field of the same column
// number, so a dataset whose fields stand in another order still writes
// each value to its own column; calculated and lookup fields have no column
// and are left out.
#include <algorithm>
#include <cstring>

#include "connection/ifx_exception.h"
#include "dataset/ifx_dataset.h"
#include "dataset/internal/auto_transaction_p.h"
#include "dataset/internal/messages_p.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/format.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {

namespace {

ifx_sqlvar_t *row_of(host::TRecordBuffer Buffer) {
  return reinterpret_cast<ifx_sqlvar_t *>(Buffer);
}

host::TRecordBuffer record_of(ifx_sqlvar_t *Buffer) {
  return reinterpret_cast<host::TRecordBuffer>(Buffer);
}

// Copies the fields' columns of Row, one entry per field in the given
// order, into the statement's new input descriptor.
void bind_row(TIfxStatement &Statement, const ifx_sqlvar_t *Row,
              const std::vector<host::TField *> &Fields) {
  Statement.AllocateInDescriptorArea(static_cast<int>(Fields.size()));
  ifx_sqlvar_t *entries = Statement.GetInSqlda()->sqlvar;
  for (std::size_t k = 0; k < Fields.size(); ++k)
    ifx_move_buffer(&Row[Fields[k]->GetFieldNo() - 1], &entries[k], 1, bmmAll, true);
}

// An update or delete that matched no row must not pass for done: the
// cache stays as it was, and the caller (the framework's post or delete, or
// the apply loop with its OnUpdateError) hears of it.
[[noreturn]] void RaiseRowNotFound(int Rowid, const std::string &TableName) {
  throw EIfxException(dataset_messages::kRowNotFound, {Rowid, TableName}, 100, 0, 0);
}

}  // namespace

// ---- the framework's edit operations

bool TIDataset::GetCanModify() {
  return HasRowCache() && (GetCachedUpdates() || !FUpdateTableName.empty());
}

void TIDataset::InternalEdit() { CheckRowCache("Edit"); }

void TIDataset::InternalInsert() {
  const host::TRecordBuffer active = ActiveBuffer();
  MakeInsert(FUpdateTableName, row_of(active), GetRecordPos(active), true, false);
}

void TIDataset::InternalPost() {
  const host::TRecordBuffer active = ActiveBuffer();
  if (GetState() == host::dsEdit) {
    MakeUpdate(FUpdateTableName, row_of(active), GetRecordPos(active), false);
  } else {
    MakeInsert(FUpdateTableName, row_of(active), GetRecordPos(active), false, false);
  }
}

void TIDataset::InternalCancel() { MakeCancel(ActiveBuffer()); }

void TIDataset::InternalDelete() {
  const host::TRecordBuffer active = ActiveBuffer();
  MakeDelete(FUpdateTableName, row_of(active), GetRecordPos(active), false);
}

// InsertRecord and AppendRecord hand over a record whose values are already
// in place: the insert begins without clearing them, so every value the
// caller passed reaches the new row.
void TIDataset::InternalAddRecord(host::TRecordBuffer Buffer, bool /*Append*/) {
  const int pos = GetRecordPos(ActiveBuffer());
  StartInsert(row_of(Buffer), pos, false);
  MakeInsert(FUpdateTableName, row_of(Buffer), GetRecordPos(Buffer), false, false);
}

// ---- column and parameter lists

std::vector<host::TField *> TIDataset::GetStatementFields(bool ExcludeAutoInc) const {
  std::vector<host::TField *> fields;
  for (int i = 0; i < GetFieldCount(); ++i) {
    host::TField *field = GetFields()->GetField(i);
    if (field->GetFieldKind() != host::fkData || field->GetFieldNo() <= 0) continue;
    if (field->GetFieldName() == "rowid") continue;
    if (ExcludeAutoInc && field->GetDataType() == host::ftAutoInc) continue;
    fields.push_back(field);
  }
  std::stable_sort(fields.begin(), fields.end(), [](host::TField *a, host::TField *b) {
    return a->GetFieldNo() < b->GetFieldNo();
  });
  return fields;
}

std::string TIDataset::GetStatementParamNames(bool ExcludeAutoInc, bool AsParams) const {
  const char *prefix = AsParams ? ":" : "";
  std::string result;
  for (host::TField *field : GetStatementFields(ExcludeAutoInc)) {
    if (!result.empty()) result += ", ";
    result += prefix + field->GetFieldName();
  }
  return result;
}

std::string TIDataset::GetFieldNames(bool ExcludeAutoInc) const {
  return GetStatementParamNames(ExcludeAutoInc, false);
}

std::string TIDataset::GetParamNames(bool ExcludeAutoInc) const {
  return GetStatementParamNames(ExcludeAutoInc, true);
}

// Names the columns of a new row after their fields, so that lookups by
// name (the rowid, the copy modes that skip it) work as on fetched rows.
void TIDataset::InitFieldNames(ifx_sqlvar_t *Buffer) {
  ifx_sqlvar_t *row = Buffer;
  if (!FUpdateTableName.empty()) SetBufferFieldName(row, "rowid", 0);
  for (int i = 0; i < GetFieldCount(); ++i) {
    host::TField *field = GetFields()->GetField(i);
    if (field->GetFieldKind() != host::fkData || field->GetFieldNo() <= 0) continue;
    SetBufferFieldName(row, field->GetFieldName().c_str(), field->GetFieldNo() - 1);
  }
}

// ---- running a generated statement

TIDataset::SendResult TIDataset::SendStatement(const std::string &Text, bool PrepareFirst,
                                               const std::function<void(TIfxStatement &)> &Bind) {
  TIDatabase *database = GetDatabase();
  if (database == nullptr)
    throw EIfxException(host::Format(dataset_messages::kNoDatabase, {Name.get()}));
  // A write goes to this dataset's own database even when the application
  // worked with another database component in between: make it current.
  database->GetConnected();
  TIfxStatement statement(database);
  statement.SetSQL(Text);
  statement.SetParamCheck(true);
  if (Bind) Bind(statement);
  // Committed when the statement succeeded, rolled back when it failed (in
  // a transaction the application holds only the nesting level goes back).
  internal::AutoTransaction transaction(database, FAutoTx);
  statement.Execute(PrepareFirst);
  SendResult result;
  // Below 0 only when the connection's OnError let the failure pass.
  result.Code = database->db_code();
  transaction.Finish(result.Code >= 0);
  result.Rows = statement.GetRowsAffected();
  result.Rowid = statement.GetRowid();
  result.Serial = statement.GetSerial();
  return result;
}

// ---- the four operations

void TIDataset::MakeUpdate(const std::string &TableName, ifx_sqlvar_t *Buffer, int RecPos,
                           bool Applying) {
  int code = 0;
  if (Applying || !GetCachedUpdates()) {
    const int rowid = FCursor->GetRowId(Buffer);
    const std::vector<host::TField *> fields = GetStatementFields(true);
    const std::string text =
        host::Format("update %s set (%s) = (%s) where rowid = %d;",
                     {TableName, GetFieldNames(true), GetParamNames(true), rowid});
    const SendResult sent = SendStatement(text, false, [&](TIfxStatement &statement) {
      statement.Prepare();
      bind_row(statement, Buffer, fields);
    });
    code = sent.Code;
    if (code >= 0 && sent.Rows == 0) RaiseRowNotFound(rowid, TableName);
  }
  if (Applying) return;
  SetUpdateStatus(record_of(Buffer), host::usModified);
  if (GetCachedUpdates() || code == 0) {
    FCursor->UpdateBuffer(Buffer, RecPos, host::usModified);
    if (!FCursor->GetUpdateRecordSet().contains(rtModified)) DropKnownRecord();
  }
}

void TIDataset::MakeDelete(const std::string &TableName, ifx_sqlvar_t *Buffer, int RecPos,
                           bool Applying) {
  int code = 0;
  if (Applying || !GetCachedUpdates()) {
    const int rowid = FCursor->GetRowId(Buffer);
    const SendResult sent = SendStatement(
        host::Format("delete from %s where rowid = %d", {TableName, rowid}), true, {});
    code = sent.Code;
    if (code >= 0 && sent.Rows == 0) RaiseRowNotFound(rowid, TableName);
  }
  if (Applying) return;
  SetUpdateStatus(record_of(Buffer), host::usDeleted);
  if (GetCachedUpdates() || code == 0) {
    const bool force = !TableName.empty() && FCursor->GetRowId(Buffer) == 0;
    FCursor->DeleteBuffer(Buffer, RecPos, force);
    if (!FCursor->GetUpdateRecordSet().contains(rtDeleted)) DropKnownRecord();
  }
}

void TIDataset::StartInsert(ifx_sqlvar_t *Buffer, int RecPos, bool ClearValues) {
  CheckRowCache("Insert");
  const host::TRecordBuffer record = record_of(Buffer);
  SetRecInfoRowid(record, 0);
  SetUpdateStatus(record, host::usInserted);
  InitFieldNames(Buffer);
  // Serial fields start at 0, so that the server assigns the next number;
  // the values go straight into the row, without field events.
  for (int i = 0; i < GetFieldCount(); ++i) {
    host::TField *field = GetFields()->GetField(i);
    if (field->GetFieldKind() != host::fkData || field->GetFieldNo() <= 0) continue;
    const bool serial = field->GetDataType() == host::ftAutoInc;
    if (!ClearValues && (!serial || FCursor->GetData(field, Buffer, nullptr))) continue;
    FCursor->SetData(field->GetDataType(), serial ? host::Variant(0) : host::Null(),
                     field->GetFieldNo(), Buffer);
  }
  if (RecPos != 0) {
    FCursor->InsertBuffer(Buffer, RecPos);
  } else {
    // An appended row goes behind the whole result, not behind the rows
    // fetched so far.
    FCursor->FetchAll();
    SetRecordPos(record, FCursor->AppendBuffer(Buffer) + 1);
  }
}

void TIDataset::MakeInsert(const std::string &TableName, ifx_sqlvar_t *Buffer, int RecPos,
                           bool InitRow, bool Applying) {
  if (InitRow) {
    StartInsert(Buffer, RecPos, true);
    return;
  }
  std::int32_t rowid = -1;
  int code = 0;
  if (Applying || !GetCachedUpdates()) {
    const std::vector<host::TField *> fields = GetStatementFields(false);
    const std::string text = host::Format("insert into %s (%s) values (%s);",
                                          {TableName, GetFieldNames(false), GetParamNames(false)});
    const SendResult sent = SendStatement(text, !Applying, [&](TIfxStatement &statement) {
      statement.Prepare();
      if (Applying) {
        bind_row(statement, Buffer, fields);
        return;
      }
      host::TParams *params = statement.GetParams();
      for (std::size_t k = 0; k < fields.size() && static_cast<int>(k) < params->GetCount(); ++k) {
        host::TParam *param = params->GetItem(static_cast<int>(k));
        param->SetDataType(fields[k]->GetDataType());
        param->SetValue(fields[k]->GetAsVariant());
      }
    });
    code = sent.Code;
    rowid = sent.Rowid;
    for (host::TField *field : fields) {
      if (field->GetDataType() != host::ftAutoInc) continue;
      FCursor->SetData(host::ftAutoInc, host::Variant(sent.Serial), field->GetFieldNo(), Buffer);
      break;
    }
  }
  // A row whose statement was not sent carries rowid -1 until it is applied.
  if (!TableName.empty()) FCursor->SetData(host::ftInteger, host::Variant(rowid), 1, Buffer);
  if (Applying) {
    Resync({});
    return;
  }
  const host::TRecordBuffer record = record_of(Buffer);
  SetUpdateStatus(record, host::usInserted);
  SetRecInfoRowid(record, rowid);
  if (GetCachedUpdates() || code == 0) {
    FCursor->UpdateBuffer(Buffer, RecPos, host::usInserted);
    if (!FCursor->GetUpdateRecordSet().contains(rtInserted)) DropKnownRecord();
  } else {
    // The insert failed and the connection's OnError let it pass.
    MakeCancel(record);
    DropKnownRecord();
  }
}

void TIDataset::MakeCancel(host::TRecordBuffer Buffer) {
  if (GetRecInfoRowid(Buffer) == 0 && HasRowCache())
    FCursor->DeleteBuffer(row_of(Buffer), GetRecordPos(Buffer), true);
  if (FRecordPos > FKnownRecords) --FRecordPos;
  if (FKnownRecords == 0) {
    FRecordPos = 0;
    Resync({});
  }
}

void TIDataset::DropKnownRecord() {
  --FKnownRecords;
  if (FKnownRecords == 0) {
    FRecordPos = 0;
    Resync({});
  }
}

// ---- cached updates: the switches the cursor keeps

bool TIDataset::GetCachedUpdates() const { return FCursor->GetCachedUpdates(); }

void TIDataset::DiscardCachedUpdates() {
  if (!GetCachedUpdates() || !GetActive()) return;
  CheckBrowseMode();
  UpdateCursorPos();
  FCursor->CancelUpdates();
  ForgetAppliedRows();
  FCursor->SetUpdateRecordSet(FCursor->GetUpdateRecordSet());
  ClearBuffers();
  Resync({});
}

void TIDataset::SetCachedUpdates(bool Value) {
  if (Value && !HasRowCache()) CheckRowCache("CachedUpdates");
  if (!Value && GetCachedUpdates()) {
    // Every pending change is discarded.
    DiscardCachedUpdates();
  } else if (GetActive()) {
    UpdateCursorPos();
    FCursor->SetUpdateRecordSet(FCursor->GetUpdateRecordSet());
    ClearBuffers();
    Resync({});
  }
  FCursor->SetCachedUpdates(Value);
}

// A closed dataset shows no rows, so it answers the empty set; the set
// stored for the next open is the cursor's.
TUpdateRecordTypes TIDataset::GetUpdateRecordSet() const {
  return GetActive() ? FCursor->GetUpdateRecordSet() : TUpdateRecordTypes{};
}

void TIDataset::SetUpdateRecordSet(TUpdateRecordTypes Value) {
  if (!GetCachedUpdates()) return;
  if (!GetActive()) {
    FCursor->SetUpdateRecordSet(Value);
    return;
  }
  CheckBrowseMode();
  UpdateCursorPos();
  FCursor->SetUpdateRecordSet(Value);
  FRecordPos = 0;
  FKnownRecords = 0;
  FCursor->SetKnownRecordCount(0);
  ClearBuffers();
  Resync({});
}

bool TIDataset::GetUpdatesPending() const {
  return GetCachedUpdates() && FCursor->GetUpdatesPending();
}

host::TUpdateStatus TIDataset::UpdateStatus() {
  if (!GetCachedUpdates() || !GetActive() || ActiveBuffer() == nullptr) return host::usUnmodified;
  return GetUpdateStatus(ActiveBuffer());
}

}  // namespace zerk2
