#include "connection/database.h"

#include <algorithm>
#include <cstring>

#include "client/IfxConst.h"
#include "host/db/dataset.h"
#include "host/rtl/format.h"

namespace zerk2 {

namespace {

// Keeps the transaction nest balanced when a setting statement fails and
// raises: a transaction the setter opened for itself is rolled back, a
// level it added to an open one is given back.
class SettingTransaction {
 public:
  explicit SettingTransaction(TIDatabase &Database) : database_(Database) {
    opened_ = Database.TransactionLevel == 0;
    Database.StartTransaction();
  }
  SettingTransaction(const SettingTransaction &) = delete;
  SettingTransaction &operator=(const SettingTransaction &) = delete;
  ~SettingTransaction() {
    if (done_) return;
    try {
      if (opened_)
        database_.Rollback();
      else
        database_.Commit();
    } catch (...) {
      // The statement's own error is the one the caller must see.
    }
  }
  void Commit() {
    done_ = true;
    database_.Commit();
  }

 private:
  TIDatabase &database_;
  bool opened_ = false;
  bool done_ = false;
};

bool is_destroying(const host::TComponent *Component) {
  return Component->GetComponentState().contains(host::csDestroying);
}

}  // namespace

TIDatabase::TIDatabase(host::TComponent *AOwner) : TIfxConnection(AOwner) {
  Init();
  FExplainOn = false;
  FOptimizeHigh = false;
}

void TIDatabase::BeforeDestruction() noexcept {
  FClosing = true;
  try {
    if (FDatabaseOpen) ActivateDatabase(false);
  } catch (...) {
    // A component being freed cannot report a failed close; the connection
    // is released all the same.
  }
  TIfxConnection::BeforeDestruction();
}

TIDatabase::~TIDatabase() {
  Destroying();
  FClosing = true;
  try {
    if (FDatabaseOpen) SetActive(false);
  } catch (...) {
    // A destructor cannot report a failed close; the connection is released
    // below all the same.
  }
  DetachClients();
}

void TIDatabase::DetachClients() {
  // Detaching unregisters the client, which changes the lists being walked:
  // walk a copy, and skip clients that an earlier detach already removed.
  // Clients marked as being destroyed are told too: an owner marks all its
  // components before it frees the first, so a dataset freed after this
  // database would otherwise still point at it.
  const std::vector<host::TObject *> clients = FClients;
  for (host::TObject *client : clients) {
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) continue;
    if (auto *holder = dynamic_cast<DatabaseClient *>(client)) holder->DetachDatabase(this);
  }
  // Clients without a database reference are forgotten: the lists die with
  // this object.
  FClients.clear();
  FDataSets.clear();
}

void TIDatabase::Init() {
  FAnsiDatabase = false;
  FKnowsTransactions = false;
  FUsesTurboBackend = false;
  FSecondaryMode = false;
  FDatabaseLocaleDifferent = false;
  std::memset(FDatabaseName, 0, sizeof FDatabaseName);
  FIsoLevel = ilDirtyRead;
  FLockWait = 0;
  FDatabaseOpen = false;
  FExclusiveOpen = false;
  FTxLevel = 0;
}

bool TIDatabase::GetActive() const { return FConnected && FDatabaseOpen; }

void TIDatabase::SetActive(bool Value) {
  // A database whose connection was lost (a failed switch that OnError let
  // pass) went with it: opening again starts from a new connection.
  if (Value) CloseLostDatabase();
  if (Value == FDatabaseOpen) return;
  if (Value) {
    DoConnect();
    // A failed connect that OnError answered with "stop" ends the open
    // here: the handler has had the failure, and opening a database on no
    // connection would only be refused.
    if (!FConnected) return;
    ActivateDatabase(true);
  } else {
    ActivateDatabase(false);
    DoDisconnect();
  }
}

void TIDatabase::DoConnect() {
  CloseLostDatabase();
  TIfxConnection::DoConnect();
}

void TIDatabase::CloseLostDatabase() {
  // The datasets' cursors lived on the lost connection: they are closed as
  // a close of the database closes them, without a close at the library,
  // which no longer knows the connection.
  if (FDatabaseOpen && !FConnected) ActivateDatabase(false);
}

void TIDatabase::Open() {
  TCustomConnection::Open();
  if (!GetDatabaseName().empty() && !GetActive()) SetActive(true);
}

void TIDatabase::Close() {
  // FDatabaseOpen rather than GetActive: a database whose connection was
  // lost still has datasets to close.
  if (FDatabaseOpen) SetActive(false);
  TCustomConnection::Close();
}

std::string TIDatabase::GetDatabaseName() const {
  return std::string(FDatabaseName, strnlen(FDatabaseName, sizeof FDatabaseName));
}

void TIDatabase::SetDatabaseName(const std::string &Value) {
  // Refused before anything changes: a cut name would open another database.
  if (static_cast<int>(Value.size()) > kDatabaseNameLength)
    throw EIfxException(host::Format(kMsgDatabaseNameTooLong, {kDatabaseNameLength}));
  const bool was_active = GetActive();
  if (was_active) ActivateDatabase(false);
  std::memset(FDatabaseName, 0, sizeof FDatabaseName);
  std::memcpy(FDatabaseName, Value.data(), Value.size());
  if (was_active && !Value.empty()) ActivateDatabase(true);
}

void TIDatabase::ActivateDatabase(bool Value) {
  if (Value) {
    FDatabaseOpen = db_open(FDatabaseName, FExclusiveOpen);
    CheckDBState();
    if (FUsesTurboBackend) SetIsoLevel(FIsoLevel);
    SetLockMode(FLockWait);
    if (FDatabaseOpen) {
      InvalidateDB(2);
      InvalidateDB(1);
    }
    return;
  }

  const bool was_closing = FClosing;
  FClosing = true;
  try {
    if ((FKnowsTransactions && FTxLevel > 0) || FAnsiDatabase) {
      FTxLevel = 1;
      if (db_code() < 0)
        Rollback();
      else
        Commit();
    }
    if (!db_sqldone()) db_sqlbreak();
    // A dataset may close, unregister or even free another while it closes:
    // walk a copy and close only those still registered.
    const std::vector<host::TDataSet *> datasets = FDataSets;
    for (host::TDataSet *dataset : datasets) {
      if (!dataset) continue;
      if (std::find(FDataSets.begin(), FDataSets.end(), dataset) == FDataSets.end()) continue;
      if (is_destroying(dataset)) continue;
      dataset->Active = false;
    }
    // A connection that was lost (a failed switch that OnError let pass)
    // has no database left to close at the library.
    if (FConnected) db_close();
  } catch (...) {
    FClosing = was_closing;
    throw;
  }
  FClosing = was_closing;
  FDatabaseOpen = false;
  FTxLevel = 0;
}

void TIDatabase::CheckDBState() {
  FKnowsTransactions = db_warn_truncation();
  FAnsiDatabase = db_warn_nullvalue();
  FUsesTurboBackend = db_warn_hostvariables();
  FSecondaryMode = db_warn_replication_secondary();
  FDatabaseLocaleDifferent = db_warn_database_locale();
}

void TIDatabase::StartTransaction() {
  if (!GetActive()) return;
  if (FTxLevel == 0)
    ta_begin();
  else
    ++FTxLevel;
}

void TIDatabase::Commit() {
  if (!GetActive()) return;
  if (FTxLevel > 1)
    --FTxLevel;
  else if (FTxLevel == 1)
    ta_commit();
}

void TIDatabase::Rollback() {
  if (GetActive() && FTxLevel > 0) ta_rollback();
}

void TIDatabase::ta_begin() {
  if (FKnowsTransactions && !FAnsiDatabase) db_begin();
  FTxLevel = 1;
}

void TIDatabase::ta_commit() {
  if (FKnowsTransactions) db_commit();
  FTxLevel = 0;
  NotifyTransactionEnded(false);
}

void TIDatabase::ta_rollback() {
  const bool at_server = FKnowsTransactions || FAnsiDatabase;
  if (at_server) db_rollback();
  FTxLevel = 0;
  NotifyTransactionEnded(at_server);
}

void TIDatabase::NotifyTransactionEnded(bool RolledBack) noexcept {
  // A client may unregister another from its handler: walk a copy and tell
  // only those still registered.
  const std::vector<host::TObject *> clients = FClients;
  for (host::TObject *client : clients) {
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) continue;
    if (auto *holder = dynamic_cast<DatabaseClient *>(client))
      holder->TransactionEnded(this, RolledBack);
  }
}

void TIDatabase::db_reset_transaction() {
  db_interrupt();
  Rollback();
}

void TIDatabase::ExecSQL(std::string_view SQL) { db_execute_immediate(SQL); }

void TIDatabase::SendSetting(const std::string &SQL) {
  SettingTransaction transaction(*this);
  ExecSQL(SQL);
  transaction.Commit();
}

void TIDatabase::SetIsoLevel(TIfxIsolationLevel Value) {
  FIsoLevel = Value;
  if (!FDatabaseOpen || !FKnowsTransactions) return;
  switch (Value) {
    case ilDirtyRead:
      SendSetting(kSqlIsolationDirtyRead);
      break;
    case ilRepeatableRead:
      SendSetting(kSqlIsolationRepeatableRead);
      break;
    case ilCommittedRead:
      SendSetting(kSqlIsolationCommittedRead);
      break;
  }
}

void TIDatabase::SetLockMode(int Value) {
  if (Value < 0) return;
  FLockWait = Value;
  if (!FDatabaseOpen) return;
  if (Value == 0)
    SendSetting(kSqlLockModeNotWait);
  else
    SendSetting(host::Format(kSqlLockModeWait, {Value}));
}

void TIDatabase::SetExplain(bool Value) {
  if (Value == FExplainOn) return;
  FExplainOn = Value;
  InvalidateDB(2);
}

void TIDatabase::SetOptimize(bool Value) {
  if (Value == FOptimizeHigh) return;
  FOptimizeHigh = Value;
  InvalidateDB(1);
}

void TIDatabase::InvalidateDB(int Kind) {
  if (Kind < 0 || Kind > 2) return;
  // A closed database has nowhere to send the statement to; the stored value
  // is applied when the database opens.
  if (!FDatabaseOpen) return;
  const std::string optimization = FOptimizeHigh ? kSqlOptimizationHigh : kSqlOptimizationLow;
  const std::string explain = FExplainOn ? kSqlExplainOn : kSqlExplainOff;
  SettingTransaction transaction(*this);
  if (Kind == 0 || Kind == 1) ExecSQL(optimization);
  if (Kind == 0 || Kind == 2) ExecSQL(explain);
  transaction.Commit();
}

void TIDatabase::CancelSQL() {
  if (GetActive() && !db_sqldone()) db_sqlbreak();
}

void TIDatabase::RegisterClient(host::TObject *Client, TConnectChangeEvent /*Event*/) {
  TCustomConnection::RegisterClient(Client, nullptr);
}

void TIDatabase::UnRegisterClient(host::TObject *Client) {
  TCustomConnection::UnRegisterClient(Client);
  auto *component = dynamic_cast<host::TComponent *>(Client);
  if (component && is_destroying(component)) {
    // Clients unregister from their destructors, which cannot pass a failed
    // close on; the database stays open and reports it at its next close.
    try {
      CheckIfKeepConnected();
    } catch (...) {
    }
    return;
  }
  CheckIfKeepConnected();
}

void TIDatabase::CheckIfKeepConnected() {
  // While the database closes (or dies) it finishes the close itself.
  if (FClosing) return;
  const bool any_active = std::any_of(FDataSets.begin(), FDataSets.end(),
                                      [](host::TDataSet *ds) { return ds && ds->Active; });
  if (!any_active && !KeepConnection) SetActive(false);
}

}  // namespace zerk2
