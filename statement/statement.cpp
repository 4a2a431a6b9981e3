// TIfxStatement: parse, prepare, describe, execute and the status figures.
// The value conversions are in value_conversion.cpp.
#include "statement/statement.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "client/IfxConst.h"
#include "connection/database.h"
#include "connection/ifx_exception.h"
#include "host/db/params.h"
#include "host/rtl/component.h"
#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {
namespace {

// Statement and cursor names must differ among live objects; an address no
// longer fits in eight hexadecimal digits, so each object draws a number from
// this process-wide counter once, for its whole life.  Zero is skipped so a
// name never reads as unset.
std::uint32_t next_object_id() {
  static std::atomic<std::uint32_t> counter{0};
  std::uint32_t id;
  do {
    id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (id == 0);
  return id;
}

}  // namespace

TIfxStatement::TIfxStatement(host::TComponent *AOwner)
    : FParams(std::make_unique<host::TParams>(AOwner)), FObjectId(next_object_id()) {
  FDatabase = dynamic_cast<TIDatabase *>(AOwner);
  TIfxStatement::Init();
}

TIfxStatement::~TIfxStatement() {
  // Release what the statement holds in the runtime, without opening a
  // closed database for it and without letting an error escape.
  if (FStatementHandle != nullptr && FDatabase != nullptr &&
      !FDatabase->GetComponentState().contains(host::csDestroying)) {
    try {
      if (FDatabase->GetActive()) {
        if (!FDatabase->MultiThreaded)
          sqli_curs_free(1, FStatementHandle);
        else if (FDatabase->SetConnect(false))  // parked as dormant: take it back
          sqli_mt_free(FStatementName.c_str());
        FDatabase->SetConnect(true);
      }
    } catch (...) {
    }
  }
  FStatementHandle = nullptr;
  FreeInDescriptorArea();
  FreeOutSqlda();
}

void TIfxStatement::Init() {
  FStatementHandle = nullptr;
  FOutSqlda = nullptr;
  FInSqlda = nullptr;
  FSQLChanged = false;
  FStatementType = -1;
  InitSqlcaProperties();
  FSQL.clear();
  FStatementText.clear();
}

std::string TIfxStatement::FormObjectName(const char *Prefix) const {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(FObjectId));
  return std::string(Prefix) + digits;
}

void TIfxStatement::FreeOutSqlda() noexcept {
  if (FOutSqlda != nullptr) {
    ifx_free_sqlda(FOutSqlda);
    FOutSqlda = nullptr;
  }
}

void TIfxStatement::Parse() {
  // The text ends at an embedded zero character, as a C string would.
  const std::string text(FSQL.c_str());
  if (FParamCheck)
    FStatementText = FParams->ParseSQL(text, true);
  else
    FStatementText = text;
}

bool TIfxStatement::CheckPrepareStatus() {
  if (GetPrepared() && !FSQLChanged) return true;
  Prepare();
  FSQLChanged = false;
  return false;
}

void TIfxStatement::Prepare() {
  if (GetPrepared()) UnPrepare();
  Parse();
  FStatementName = FormObjectName(kStatementNamePrefix);
  if (!SetConnection()) return;
  FStatementHandle = sqli_prep(1, FStatementName.c_str(), FStatementText.c_str(), nullptr, nullptr,
                               FStatementType, 1, 0);
  // A handler may let a failed prepare go on; without a handle there is
  // nothing to describe, so the statement stays unprepared either way.
  if (!FDatabase->DBCheck(kLabelPrepare + FStatementText) || FStatementHandle == nullptr) {
    FStatementHandle = nullptr;
  } else {
    SetSqlcaProperties();
    FSQLChanged = false;
    // The previous description belongs to the previous text.
    FreeOutSqlda();
    FStatementType = sqli_describe_stmt(1, FStatementHandle, &FOutSqlda, 0);
    FDatabase->DBCheck(kLabelDescribe + FStatementText);
  }
  FDatabase->SetConnect(true);
}

void TIfxStatement::UnPrepare() {
  if (FStatementHandle != nullptr && SetConnection()) {
    if (FDatabase->MultiThreaded)
      sqli_mt_free(FStatementName.c_str());
    else
      sqli_curs_free(1, FStatementHandle);
    // The runtime no longer knows the handle, whatever the check decides.
    FStatementHandle = nullptr;
    FDatabase->DBCheck(kLabelFreePrepare + FStatementText);
  }
  if (FInSqlda != nullptr) FreeInDescriptorArea();
  if (FDatabase != nullptr) FDatabase->SetConnect(true);
}

void TIfxStatement::Execute(bool PrepareFirst) {
  if (PrepareFirst) {
    CheckPrepareStatus();
    RefreshParams();
    if (FStatementType == kStatementTypeSelect || FStatementType == kStatementTypeExecProcedure)
      throw EIfxException(kMsgInvalidStatementType);
  }
  if (!SetConnection()) return;
  const int status =
      sqli_exec(1, FStatementHandle, FInSqlda, nullptr, nullptr, FOutSqlda, nullptr, nullptr, 0);
  if (status == SQLNOTFOUND) {
    InitSqlcaProperties();
  } else {
    FDatabase->DBCheck(kLabelExecute, FStatementText);
    SetSqlcaProperties();
  }
  FDatabase->SetConnect(true);
}

void TIfxStatement::AllocateInDescriptorArea(int Count) {
  // The statement is the descriptor's only owner: a caller that allocates
  // again without freeing first must not leave the old one behind.
  FreeInDescriptorArea();
  auto *sqlda = static_cast<ifx_sqlda_t *>(ifx_alloc_block(sizeof(ifx_sqlda_t)));
  sqlda->sqld = static_cast<int16_t>(Count);
  try {
    sqlda->sqlvar = ifx_alloc_buffer(Count);
  } catch (...) {
    ifx_free_block(sqlda);
    throw;
  }
  for (int i = 0; i < Count; ++i) InitSqlVar(sqlda->sqlvar[i]);
  FInSqlda = sqlda;
}

void TIfxStatement::FreeDescriptorArea(ifx_sqlda_t *&Sqlda) {
  if (Sqlda == nullptr) return;
  ifx_dealloc_buffer(Sqlda->sqlvar, Sqlda->sqld, false);
  ifx_free_block(Sqlda);
  Sqlda = nullptr;
}

void TIfxStatement::FreeInDescriptorArea() { FreeDescriptorArea(FInSqlda); }

void TIfxStatement::RefreshParams() {
  FreeInDescriptorArea();
  const int count = FParams->GetCount();
  AllocateInDescriptorArea(count);
  try {
    for (int i = 1; i <= count; ++i) SetParamData(FParams.get(), i);
  } catch (...) {
    // A value that cannot be bound must not turn into a statement run
    // without it: nothing is executed, and the caller learns why.
    FreeInDescriptorArea();
    throw;
  }
}

void TIfxStatement::SetParamsList(host::TParams *Value) { FParams->AssignValues(Value); }

void TIfxStatement::SetSqlcaProperties() {
  FEstimatedRows = FDatabase->db_estimated_rows();
  FEstimatedCost = FDatabase->db_estimated_cost();
  FSerial = FDatabase->db_serial();
  FRowid = FDatabase->db_rowid();
  FRowsAffected = FDatabase->db_rows();
}

void TIfxStatement::InitSqlcaProperties() {
  FEstimatedRows = 0;
  FEstimatedCost = 0;
  FSerial = 0;
  FRowid = 0;
  FRowsAffected = 0;
}

int TIfxStatement::GetRowId(const ifx_sqlvar_t *Buffer) const {
  if (Buffer == nullptr) return 0;
  const ifx_sqlvar_t &first = Buffer[0];
  if (first.sqlname == nullptr || std::strcmp(first.sqlname, "rowid") != 0 ||
      first.sqldata == nullptr)
    return 0;
  std::int32_t rowid;
  std::memcpy(&rowid, first.sqldata, sizeof rowid);
  return rowid;
}

bool TIfxStatement::SetConnection() {
  if (FDatabase == nullptr || FDatabase->GetComponentState().contains(host::csDestroying))
    return false;
  if (!FDatabase->GetActive()) {
    FDatabase->SetActive(true);
    if (!FDatabase->GetActive()) return false;
  }
  // A multithreaded connection parks itself as dormant after every
  // operation, so nothing is current on this thread: take it back first, or
  // every call would meet "no current connection".  A single-threaded one
  // stays current and is used as it is.
  if (FDatabase->MultiThreaded) return FDatabase->SetConnect(false);
  return true;
}

}  // namespace zerk2
