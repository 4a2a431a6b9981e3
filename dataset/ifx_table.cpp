// TITable: the statements built from the table's name, filter and sort,
// the record count, and the table and row locks.
#include "dataset/ifx_table.h"

#include <memory>

#include "connection/ifx_exception.h"
#include "dataset/internal/messages_p.h"
#include "host/db/params.h"
#include "host/rtl/format.h"
#include "statement/cursor.h"

namespace zerk2 {

const host::TClassInfo &TITable::StaticClassInfo() {
  static const host::TClassInfo info =
      host::ClassBuilder<TITable>("TITable", &TIDataset::StaticClassInfo())
          .Published("AutoTransaction", &TIDataset::GetAutoTransaction,
                     &TIDataset::SetAutoTransaction)
          .Published("TableName", &TITable::GetTableName, &TITable::SetTableName)
          .Published("OwnerName", &TITable::GetOwnerName, &TITable::SetOwnerName)
          .Published("TableFilter", &TITable::GetTableFilter, &TITable::SetTableFilter)
          .Published("TableFiltered", &TITable::GetTableFiltered, &TITable::SetTableFiltered)
          .Default(false)
          .Published("Sort", &TITable::GetSort, &TITable::SetSort)
          .Published("Sorted", &TITable::GetSorted, &TITable::SetSorted)
          .Published("LockMode", &TITable::LockMode,
                     {"tlmNoLocks", "tlmSharedLock", "tlmExclusiveLock", "tlmRowLock"})
          .Published("Active", &host::TDataSet::GetActive, &host::TDataSet::SetActive);
  return info;
}

TITable::TITable(host::TComponent *AOwner) : TIDataset(AOwner) {
  SetDatabase(dynamic_cast<TIDatabase *>(AOwner));
  FCursor->SetCursorType(ctNormalWithHold);
}

// Closed here, so that the table lock goes with the table's own close.
TITable::~TITable() {
  CloseForDestruction();
  FRowLockCursor.reset();
}

// ---- the statements

void TITable::SetTableName(const std::string &Value) {
  FTableName = Value;
  ReBuildStatement();
}

void TITable::SetOwnerName(const std::string &Value) {
  FOwnerName = Value;
  FOwnerSeparator = Value.empty() ? "" : ".";
  SetTableName(FTableName);
}

void TITable::SetTableFilter(const std::string &Value) {
  FTableFilter = Value;
  ReBuildStatement();
}

void TITable::SetTableFiltered(bool Value) {
  FTableFiltered = Value;
  ReBuildStatement();
}

void TITable::SetSort(const std::string &Value) {
  FSort = Value;
  ReBuildStatement();
}

void TITable::SetSorted(bool Value) {
  FSorted = Value;
  ReBuildStatement();
}

void TITable::SetParamCheck(bool Value) {
  TIDataset::SetParamCheck(Value);
  ReBuildStatement();
}

std::string TITable::QualifiedName() const {
  return host::Format("%s%s%s", {FOwnerName, FOwnerSeparator, FTableName});
}

// The filter and the sort go in as they are written, so a filter may hold
// parameter markers; they become the table's parameters.
std::string TITable::MakeStatement(bool CountOnly) const {
  const std::string where = FTableFiltered ? " where " + FTableFilter : std::string();
  const std::string order = FSorted && !CountOnly ? " order by " + FSort : std::string();
  return host::Format("select %s from %s%s%s %s %s for read only",
                      {std::string(CountOnly ? "count(*)" : "rowid, *"), FOwnerName,
                       FOwnerSeparator, FTableName, where, order});
}

void TITable::ReBuildStatement() {
  FUpdateTableName = QualifiedName();
  FCursor->SetSQL(MakeStatement(false));
  FCursor->GetParams()->Clear();
  FCursor->Parse();
  FCursor->SetSQLChanged(true);
}

// ---- open, close, refresh

void TITable::InternalOpen() {
  if (LocksTable()) LockTable();
  TIDataset::InternalOpen();
  FCursor->SetKnownRecordCount(TableRecordCount());
}

// Also the framework's clean-up after a failed open, which thereby gives up
// a table lock that was taken before the open failed.  A row lock of an
// edit that the close discards goes too: nothing would release it later.
void TITable::InternalClose() {
  UnlockRow();
  TIDataset::InternalClose();
  if (LocksTable()) UnLockTable();
}

void TITable::InternalRefresh() {
  TIDataset::InternalRefresh();
  FCursor->SetKnownRecordCount(TableRecordCount());
}

// ---- table locks

TIDatabase &TITable::ActiveDatabase() {
  TIDatabase *database = GetDatabase();
  if (database == nullptr)
    throw EIfxException(host::Format(dataset_messages::kNoDatabase, {Name.get()}));
  if (!database->GetActive()) database->Open();
  return *database;
}

void TITable::LockTable() {
  TIDatabase &database = ActiveDatabase();
  if (LockMode == tlmSharedLock) {
    database.ExecSQL(host::Format("lock table %s in share mode;", {QualifiedName()}));
  } else if (LockMode == tlmExclusiveLock) {
    database.ExecSQL(host::Format("lock table %s in exclusive mode;", {QualifiedName()}));
  }
}

// A database with transactions releases table locks when the transaction
// ends and refuses UNLOCK TABLE.
void TITable::UnLockTable() {
  TIDatabase &database = ActiveDatabase();
  if (database.GetKnowsTransactions()) return;
  database.ExecSQL(host::Format("unlock table %s;", {QualifiedName()}));
}

// ---- row locks

// The update cursor selects from the owner-qualified name, the table the
// generated statements change, so the lock is on the row being edited.
void TITable::LockRow() {
  // A cursor held already would otherwise keep its row locked, unreachable.
  UnlockRow();
  // A closed or empty table has no row to lock.
  if (!GetActive() || IsEmpty()) return;
  const std::int32_t rowid = GetRecInfoRowid(ActiveBuffer());
  auto cursor = std::make_unique<TIfxCursor>(nullptr);
  cursor->SetDatabase(GetDatabase());
  try {
    // Cursors run on the current connection: make it the table's.
    if (GetDatabase() != nullptr) GetDatabase()->GetConnected();
    cursor->SetSQL(host::Format("select rowid from %s where rowid = %d for update;",
                                {QualifiedName(), rowid}));
    cursor->Prepare();
    cursor->Open();
    cursor->FetchNext();
  } catch (const std::exception &) {
    // Editing goes on without the lock; a conflicting change then meets
    // the other program's lock when it is posted.
    return;
  }
  FRowLockCursor = std::move(cursor);
}

void TITable::UnlockRow() {
  if (!FRowLockCursor) return;
  // Freed even when the close fails: the server drops the lock with the
  // cursor.
  std::unique_ptr<TIfxCursor> cursor = std::move(FRowLockCursor);
  cursor->Close();
}

void TITable::InternalEdit() {
  if (LockMode == tlmRowLock) LockRow();
  TIDataset::InternalEdit();
}

// After each of these the row lock of an edit is released; when the
// operation fails, the lock stays until the next one completes.
void TITable::InternalPost() {
  TIDataset::InternalPost();
  UnlockRow();
}

void TITable::InternalCancel() {
  TIDataset::InternalCancel();
  UnlockRow();
}

void TITable::InternalInsert() {
  TIDataset::InternalInsert();
  UnlockRow();
}

void TITable::InternalDelete() {
  TIDataset::InternalDelete();
  UnlockRow();
}

void TITable::InternalAddRecord(host::TRecordBuffer Buffer, bool Append) {
  TIDataset::InternalAddRecord(Buffer, Append);
  UnlockRow();
}

// ---- record count

int TITable::TableRecordCount() {
  if (GetCountMode() != cmDirty) return 0;
  const std::string text = MakeStatement(true);
  TIfxCursor counter(nullptr);
  counter.SetDatabase(GetDatabase());
  if (GetDatabase() != nullptr) GetDatabase()->GetConnected();
  counter.SetParamCheck(GetParamCheck());
  counter.SetSQL(text);
  counter.Prepare();
  // The same values as the listing, by position; reading the table's
  // parameters prepares its own statement first when needed.
  host::TParams *own = GetParams();
  host::TParams *params = counter.GetParams();
  for (int i = 0; i < params->GetCount() && i < own->GetCount(); ++i)
    params->GetItem(i)->Assign(own->GetItem(i));
  counter.Open();
  double count = 0;
  if (counter.FetchNext()) {
    // A count is a DECIMAL.
    const ifx_sqlvar_t &column = counter.GetOutSqlda()->sqlvar[0];
    dectodbl(reinterpret_cast<const dec_t *>(column.sqldata), &count);
  }
  counter.Close();
  return static_cast<int>(count);
}

}  // namespace zerk2
