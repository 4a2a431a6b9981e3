// TIDataset: construction, opening and closing, field definitions, the link
// to the database, parameters, statement values and record buffers.
#include "dataset/ifx_dataset.h"

#include <cstring>

#include "connection/ifx_exception.h"
#include "dataset/ifx_update_sql.h"
#include "dataset/internal/messages_p.h"
#include "host/db/field_defs.h"
#include "host/db/params.h"
#include "host/rtl/application.h"
#include "host/rtl/format.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {

namespace {

// How often Client stands in the database's list of datasets.
int registrations(TIDatabase *Database, const host::TDataSet *Client) {
  int count = 0;
  for (int i = 0; i < Database->GetDataSetCount(); ++i)
    if (Database->GetDataSet(i) == Client) ++count;
  return count;
}

}  // namespace

const host::TClassInfo &TIDataset::StaticClassInfo() {
  static const host::TClassInfo info =
      host::ClassBuilder<TIDataset>("TIDataset", &host::TDataSet::StaticClassInfo())
          .Published("DatabaseName", &TIDataset::GetDatabase, &TIDataset::SetDatabase)
          .Published("ParamCheck", &TIDataset::GetParamCheck, &TIDataset::SetParamCheck)
          .Default(true)
          .Published("CountMode", &TIDataset::GetCountMode, &TIDataset::SetCountMode,
                     {"cmExactly", "cmDirty"})
          .Published("CachedUpdates", &TIDataset::GetCachedUpdates, &TIDataset::SetCachedUpdates)
          .Published("UpdateObject", &TIDataset::GetUpdateObject, &TIDataset::SetUpdateObject);
  return info;
}

TIDataset::TIDataset(host::TComponent *AOwner)
    : host::TDataSet(AOwner), FCursor(std::make_unique<TIfxCursor>(AOwner)) {
  FCursor->SetParamCheck(true);
}

void TIDataset::CloseForDestruction() noexcept {
  Destroying();
  try {
    Close();
  } catch (...) {
  }
}

TIDataset::~TIDataset() {
  CloseForDestruction();
  // A database still referenced is alive: one that dies detaches its
  // datasets first.  It may be marked as being destroyed (its owner marks
  // every component before it frees the first) and still outlive this
  // dataset, so it must forget it now.
  TIDatabase *database = GetDatabase();
  if (database != nullptr) {
    // Registered as often as the database was assigned: leave no entry
    // behind, or the database would later reach a freed dataset.
    for (int n = registrations(database, this); n > 0; --n) {
      try {
        database->UnRegisterClient(this);
      } catch (...) {
      }
    }
  }
}

// ---- opening and closing

void TIDataset::InternalOpen() {
  TIDatabase *database = GetDatabase();
  if (database == nullptr)
    throw EIfxException(host::Format(dataset_messages::kNoDatabase, {Name.get()}));
  if (!database->GetActive()) database->SetActive(true);
  // The cursor runs on the current connection: make it this database's.
  database->GetConnected();
  if (!FCursor->CheckPrepareStatus()) InitParams();
  SetBookmarkSize(static_cast<int>(sizeof(void *)));
  FRecInfoOffset = static_cast<std::int32_t>(FCursor->GetRecordSize());
  FRecBufSize = FRecInfoOffset + static_cast<std::int32_t>(sizeof(TIfxRecInfo));
  FCursor->Open();
  FRecordPos = 0;
  FKnownRecords = 0;
  FScrollRowValid = false;
  GetFieldDefs()->Updated = false;
  GetFieldDefs()->Update();
  if (GetDefaultFields()) CreateFields();
  BindFields(true);
}

void TIDataset::InternalInitFieldDefs() {
  host::TFieldDefs *defs = GetFieldDefs();
  defs->Clear();
  if (!FCursor->CheckPrepareStatus()) InitParams();
  for (int n = 1; n <= FCursor->GetFieldCount(); ++n) {
    std::string name;
    host::TFieldType type = host::ftUnknown;
    int size = 0;
    FCursor->GetFieldDefinition(n, name, type, size);
    // Each attempt extends the name as the previous attempt left it.
    for (int k = 1; defs->IndexOf(name) >= 0; ++k) name = host::Format("%s_%d", {name, k});
    host::TFieldDef *def = defs->AddFieldDef();
    def->FieldNo = n;
    def->DataType = type;
    def->Name = name;
    def->Size = static_cast<std::uint16_t>(size);
    if (name == "rowid") def->Attributes = def->Attributes | host::faHiddenCol;
  }
}

void TIDataset::InternalClose() {
  FRecordPos = -1;
  FCursor->Close();
  ForgetAppliedRows();
  BindFields(false);
  if (GetDefaultFields()) DestroyFields();
  FCursor->UnPrepare();
  ClearBuffers();
  if (TIDatabase *database = GetDatabase()) database->CheckIfKeepConnected();
}

bool TIDataset::IsCursorOpen() const { return FCursor->GetCursorOpen(); }

// The cursor reopens on the server and its row cache starts empty: cached
// changes not yet applied are gone.  The framework's resynchronisation
// then fetches up to the active record's position again.
void TIDataset::InternalRefresh() {
  FCursor->Close();
  ForgetAppliedRows();
  FCursor->Open();
  FScrollRowValid = false;
  ClearBuffers();
}

void TIDataset::InternalHandleException() { host::Application().HandleException(this); }

// ---- database link

TIDatabase *TIDataset::GetDatabase() const { return FCursor->GetDatabase(); }

void TIDataset::SetDatabase(TIDatabase *Value) {
  TIDatabase *current = GetDatabase();
  if (current != nullptr && current != Value) {
    // The reference goes first: unregistering may close the old database,
    // and a failure there must not leave the dataset pointing at it.
    FCursor->SetDatabase(nullptr);
    for (int n = registrations(current, this); n > 0; --n) current->UnRegisterClient(this);
  }
  FCursor->SetDatabase(Value);
  if (FRowLockCursor) FRowLockCursor->SetDatabase(Value);
  if (Value != nullptr) Value->RegisterClient(this);
}

void TIDataset::DetachDatabase(TIDatabase *Database) {
  if (Database != GetDatabase()) return;
  // The database closes its datasets before it goes; what is left is the
  // reference.
  try {
    Close();
  } catch (...) {
  }
  SetDatabase(nullptr);
}

// ---- parameters and transactions

host::TParams *TIDataset::GetParams() {
  FCursor->CheckPrepareStatus();
  return FCursor->GetParams();
}

void TIDataset::InitParams() {
  host::TParams *params = GetParams();
  for (int i = 0; i < params->GetCount(); ++i) params->GetItem(i)->SetValue(host::Null());
}

void TIDataset::SetParams(host::TParams *Value) {
  FCursor->CheckPrepareStatus();
  FCursor->SetParamsList(Value);
}

int TIDataset::GetParamsCount() { return GetParams()->GetCount(); }

host::TParam *TIDataset::ParamByName(const std::string &Name) {
  return GetParams()->ParamByName(Name);
}

void TIDataset::Prepare() {
  FCursor->Prepare();
  InitParams();
}

void TIDataset::UnPrepare() { FCursor->UnPrepare(); }

void TIDataset::StartTransaction() { GetDatabase()->StartTransaction(); }

void TIDataset::Commit() { GetDatabase()->Commit(); }

// ---- statement values and settings

int TIDataset::GetStatementType() const { return FCursor->GetStatementType(); }
int TIDataset::GetRowsAffected() const { return FCursor->GetRowsAffected(); }
int TIDataset::GetSerial() const { return FCursor->GetSerial(); }
int TIDataset::GetRowid() const { return FCursor->GetRowid(); }
int TIDataset::GetEstimatedCost() const { return FCursor->GetEstimatedCost(); }
int TIDataset::GetEstimatedRows() const { return FCursor->GetEstimatedRows(); }
bool TIDataset::GetPrepared() const { return FCursor->GetPrepared(); }

TIfxCountMode TIDataset::GetCountMode() const { return FCursor->GetCountMode(); }
void TIDataset::SetCountMode(TIfxCountMode Value) { FCursor->SetCountMode(Value); }
bool TIDataset::GetParamCheck() const { return FCursor->GetParamCheck(); }
void TIDataset::SetParamCheck(bool Value) { FCursor->SetParamCheck(Value); }

TIfxCursorType TIDataset::GetCursorType() const { return FCursor->GetCursortype(); }

void TIDataset::SetCursorType(TIfxCursorType Value) {
  if (Value == GetCursorType()) return;
  if (GetActive()) throw EIfxException(dataset_messages::kCursorTypeOpen);
  if ((Value == ctScroll || Value == ctScrollWithHold) && GetCachedUpdates())
    throw EIfxException(host::Format(dataset_messages::kScrollCursor, {"CachedUpdates"}));
  FCursor->SetCursorType(Value);
  // The declared cursor carries its type: declare it anew.
  FCursor->SetSQLChanged(true);
}

bool TIDataset::HasRowCache() const { return !FCursor->IsScrollCursor(); }

void TIDataset::CheckRowCache(const char *What) const {
  if (!HasRowCache()) throw EIfxException(host::Format(dataset_messages::kScrollCursor, {What}));
}

// ---- record buffers

host::TRecordBuffer TIDataset::AllocRecordBuffer() {
  return static_cast<host::TRecordBuffer>(ifx_alloc_block(static_cast<std::size_t>(FRecBufSize)));
}

// The row part's column count is the one the buffers were laid out for at
// open, whatever the statement has been prepared with since.
void TIDataset::FreeRecordBuffer(host::TRecordBuffer &Buffer) {
  auto *row = reinterpret_cast<ifx_sqlvar_t *>(Buffer);
  ifx_dealloc_buffer(row, FRecInfoOffset / static_cast<int>(sizeof(ifx_sqlvar_t)), false);
  Buffer = nullptr;
}

std::uint32_t TIDataset::GetRecordSize() { return FCursor->GetRecordSize(); }

// The value memory the row part held is released before the block is
// cleared, so that a record buffer reused for a new record leaks nothing.
void TIDataset::InternalInitRecord(host::TRecordBuffer Buffer) {
  auto *row = reinterpret_cast<ifx_sqlvar_t *>(Buffer);
  ifx_dealloc_buffer(row, FRecInfoOffset / static_cast<int>(sizeof(ifx_sqlvar_t)), true);
  std::memset(Buffer, 0, static_cast<std::size_t>(FRecBufSize));
  TIfxRecInfo &info = RecInfo(Buffer);
  info.RecInfoRowid = 0;
  info.RecordPos = 0;
  info.BookmarkFlag = host::bfInserted;
  info.UpdateStatus = host::usInserted;
}

TIfxRecInfo &TIDataset::RecInfo(host::TRecordBuffer Buffer) const {
  return *reinterpret_cast<TIfxRecInfo *>(Buffer + FRecInfoOffset);
}

std::int32_t TIDataset::GetRecInfoRowid(host::TRecordBuffer Buffer) const {
  return RecInfo(Buffer).RecInfoRowid;
}
void TIDataset::SetRecInfoRowid(host::TRecordBuffer Buffer, std::int32_t Value) {
  RecInfo(Buffer).RecInfoRowid = Value;
}
std::int32_t TIDataset::GetRecordPos(host::TRecordBuffer Buffer) const {
  return RecInfo(Buffer).RecordPos;
}
void TIDataset::SetRecordPos(host::TRecordBuffer Buffer, std::int32_t Value) {
  RecInfo(Buffer).RecordPos = Value;
}
host::TUpdateStatus TIDataset::GetUpdateStatus(host::TRecordBuffer Buffer) const {
  if (!GetCachedUpdates()) return host::usUnmodified;
  return RecInfo(Buffer).UpdateStatus;
}
void TIDataset::SetUpdateStatus(host::TRecordBuffer Buffer, host::TUpdateStatus Value) {
  RecInfo(Buffer).UpdateStatus = Value;
}
host::TBookmarkFlag TIDataset::GetBookmarkFlag(host::TRecordBuffer Buffer) {
  return RecInfo(Buffer).BookmarkFlag;
}
void TIDataset::SetBookmarkFlag(host::TRecordBuffer Buffer, host::TBookmarkFlag Value) {
  RecInfo(Buffer).BookmarkFlag = Value;
}

TIfxBufferListItem *TIDataset::CachedItem(int RecPos) const {
  TIfxBufferList *list = FCursor->GetBufferList();
  if (list == nullptr || RecPos < 1 || RecPos > list->GetCount()) return nullptr;
  return list->Get(RecPos - 1);
}

}  // namespace zerk2
