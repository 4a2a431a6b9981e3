// TIDatabase: the database component.
//
// A TIfxConnection that opens one database on its server connection, learns
// the database's properties from the warning flags the open leaves in the
// status record, counts nested transactions (only the outermost pair reaches
// the server), applies the settings isolation level, lock mode, explain and
// optimization, and closes its registered datasets before it closes the
// database.
//
// Lifetime: a component; its owner frees it.  Datasets register as clients
// and are never owned.  When the database dies it closes them with the
// database and detaches every one still registered (DatabaseClient below),
// so that no dataset keeps a pointer to a freed database.
// Threading: one thread at a time, like the connection it is.
#ifndef ZERK2_CONNECTION_DATABASE_H
#define ZERK2_CONNECTION_DATABASE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "connection/ifx_connection.h"

namespace zerk2 {

class TIDatabase;

enum TIfxIsolationLevel : uint8_t { ilDirtyRead = 0, ilRepeatableRead = 1, ilCommittedRead = 2 };

// Implemented by clients that hold a reference to their database (the
// datasets): told that the database is being destroyed, the client drops its
// reference, which unregisters it.
//
// Every registered client also hears when the database's transaction ends
// (TransactionEnded), whoever ended it: Commit, Rollback, a close, or the
// rollback the status check performs after an error that OnError let pass.
// RolledBack is true only when a rollback reached the server and so undid
// every statement sent since the transaction began; a commit, or a rollback
// on a database without transactions (whose statements stand at once),
// passes false.
class DatabaseClient {
 public:
  virtual void DetachDatabase(TIDatabase *Database) = 0;
  virtual void TransactionEnded(TIDatabase * /*Database*/, bool /*RolledBack*/) noexcept {}

 protected:
  ~DatabaseClient() = default;
};

class TIDatabase : public TIfxConnection {
  ZERK2_PUBLISHED(TIDatabase)

 public:
  explicit TIDatabase(host::TComponent *AOwner);
  ~TIDatabase() override;

  void Init();
  bool GetActive() const;
  void SetActive(bool Value);
  void Open();
  void Close();
  std::string GetDatabaseName() const;
  void SetDatabaseName(const std::string &Value);
  void ActivateDatabase(bool Value);
  void CheckDBState();

  void StartTransaction();
  void Commit();
  void Rollback();
  void ta_begin();
  void ta_commit();
  void ta_rollback();
  void db_reset_transaction();

  void ExecSQL(std::string_view SQL);
  void SetIsoLevel(TIfxIsolationLevel Value);
  void SetLockMode(int Value);
  void SetExplain(bool Value);
  void SetOptimize(bool Value);
  void InvalidateDB(int Kind);
  void CancelSQL();

  // A new server connection has no database open yet, whatever a lost
  // earlier connection had.
  void DoConnect() override;
  void RegisterClient(host::TObject *Client, TConnectChangeEvent Event = nullptr) override;
  void UnRegisterClient(host::TObject *Client) override;
  void CheckIfKeepConnected();

  // Accessors behind the published properties.
  bool GetSecondaryMode() const { return FSecondaryMode; }
  bool GetUsesTurboBackend() const { return FUsesTurboBackend; }
  bool GetAnsiDatabase() const { return FAnsiDatabase; }
  bool GetKnowsTransactions() const { return FKnowsTransactions; }
  bool GetDatabaseLocaleDifferent() const { return FDatabaseLocaleDifferent; }
  bool GetExclusive() const { return FExclusiveOpen; }
  void SetExclusive(bool Value) { FExclusiveOpen = Value; }
  TIfxIsolationLevel GetIsoLevel() const { return FIsoLevel; }
  int GetTransactionLevel() const { return FTxLevel; }
  int GetLockMode() const { return FLockWait; }
  bool GetExplain() const { return FExplainOn; }
  bool GetOptimize() const { return FOptimizeHigh; }

  // Published.
  host::ReadOnlyProperty<&TIDatabase::GetSecondaryMode> SecondaryMode{this};
  host::ReadOnlyProperty<&TIDatabase::GetUsesTurboBackend> UsesTurboBackend{this};
  host::ReadOnlyProperty<&TIDatabase::GetAnsiDatabase> AnsiDatabase{this};
  host::ReadOnlyProperty<&TIDatabase::GetKnowsTransactions> KnowsTransactions{this};
  host::ReadOnlyProperty<&TIDatabase::GetDatabaseLocaleDifferent> DatabaseLocaleDifferent{this};
  host::Property<&TIDatabase::GetExclusive, &TIDatabase::SetExclusive> Exclusive{this};
  host::Property<&TIDatabase::GetDatabaseName, &TIDatabase::SetDatabaseName> DatabaseName{this};
  host::Property<&TIDatabase::GetIsoLevel, &TIDatabase::SetIsoLevel> IsolationLevel{this};
  host::Property<&TIDatabase::GetActive, &TIDatabase::SetActive> Connected{this};
  host::ReadOnlyProperty<&TIDatabase::GetTransactionLevel> TransactionLevel{this};
  host::Property<&TIDatabase::GetLockMode, &TIDatabase::SetLockMode> LockMode{this};
  host::Property<&TIDatabase::GetExplain, &TIDatabase::SetExplain> Explain{this};
  host::Property<&TIDatabase::GetOptimize, &TIDatabase::SetOptimize> Optimize{this};

 protected:
  // Closes the datasets and the database, then lets the connection
  // disconnect with its events (TCustomConnection).
  void BeforeDestruction() noexcept override;

 private:
  void SendSetting(const std::string &SQL);
  void CloseLostDatabase();
  void DetachClients();
  void NotifyTransactionEnded(bool RolledBack) noexcept;

  bool FExplainOn = false;
  bool FOptimizeHigh = false;
  char FDatabaseName[80] = {};
  TIfxIsolationLevel FIsoLevel = ilDirtyRead;
  int32_t FLockWait = 0;
  bool FExclusiveOpen = false;
  int32_t FTxLevel = 0;
  bool FAnsiDatabase = false;
  bool FKnowsTransactions = false;
  bool FUsesTurboBackend = false;
  bool FSecondaryMode = false;
  bool FDatabaseLocaleDifferent = false;
  bool FDatabaseOpen = false;
  // Set while the database closes its datasets and itself, and while it is
  // destroyed: a dataset that closes meanwhile asks to close the database
  // (CheckIfKeepConnected), and that nested request must not close it first.
  bool FClosing = false;
};

}  // namespace zerk2

#endif  // ZERK2_CONNECTION_DATABASE_H
