// The published properties of the connection components, in declaration
// order: what the form format writes and reads.  Connected comes after the
// login values, Exclusive, DatabaseName and IsolationLevel, and before
// LockMode, Explain and Optimize, so a stored form that was connected opens
// its database while it is read and the later setters act on the open
// database.  Password is read from a form but never written to one.  The
// events OnLogin and OnError are listed last, as published; they hold code,
// not data, so a stored form neither writes nor sets them.
#include "connection/database.h"

namespace zerk2 {

const host::TClassInfo &TIfxConnection::StaticClassInfo() {
  static const host::TClassInfo info =
      host::ClassBuilder<TIfxConnection>("TIfxConnection", &host::TComponent::StaticClassInfo())
          .Published("KeepConnection", &TIfxConnection::KeepConnection)
          .Strings("DBEnvironment", &TIfxConnection::GetDBEnvironment)
          .Published("InformixServer", &TIfxConnection::InformixServer)
          .Published("Host", &TIfxConnection::Host)
          .Published("Service", &TIfxConnection::Service)
          .Published("Protocol", &TIfxConnection::Protocol)
          .Published("User", &TIfxConnection::User)
          .Published("Password", &TIfxConnection::Password)
          .Stored(false)
          .Published("Options", &TIfxConnection::Options)
          .Published("FetBufSize", &TIfxConnection::GetFetBufSize, &TIfxConnection::SetFetBufSize)
          .Published("MultiThreaded", &TIfxConnection::MultiThreaded)
          .Published("ConcurrentTransaction", &TIfxConnection::GetConcurrentTx,
                     &TIfxConnection::SetConcurrentTx)
          .Event("OnLogin", &TIfxConnection::OnLogin)
          .Event("OnError", &TIfxConnection::OnError);
  return info;
}

const host::TClassInfo &TIDatabase::StaticClassInfo() {
  static const host::TClassInfo info =
      host::ClassBuilder<TIDatabase>("TIDatabase", &TIfxConnection::StaticClassInfo())
          .ReadOnly("SecondaryMode", &TIDatabase::GetSecondaryMode)
          .ReadOnly("UsesTurboBackend", &TIDatabase::GetUsesTurboBackend)
          .ReadOnly("AnsiDatabase", &TIDatabase::GetAnsiDatabase)
          .ReadOnly("KnowsTransactions", &TIDatabase::GetKnowsTransactions)
          .ReadOnly("DatabaseLocaleDifferent", &TIDatabase::GetDatabaseLocaleDifferent)
          .Published("Exclusive", &TIDatabase::GetExclusive, &TIDatabase::SetExclusive)
          .Published("DatabaseName", &TIDatabase::GetDatabaseName, &TIDatabase::SetDatabaseName)
          .Published("IsolationLevel", &TIDatabase::GetIsoLevel, &TIDatabase::SetIsoLevel,
                     {"ilDirtyRead", "ilRepeatableRead", "ilCommittedRead"})
          .Published("Connected", &TIDatabase::GetActive, &TIDatabase::SetActive)
          .ReadOnly("TransactionLevel", &TIDatabase::GetTransactionLevel)
          .Published("LockMode", &TIDatabase::GetLockMode, &TIDatabase::SetLockMode)
          .Published("Explain", &TIDatabase::GetExplain, &TIDatabase::SetExplain)
          .Published("Optimize", &TIDatabase::GetOptimize, &TIDatabase::SetOptimize);
  return info;
}

}  // namespace zerk2
