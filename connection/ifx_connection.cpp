#include "connection/ifx_connection.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "client/IfxConst.h"
#include "host/rtl/format.h"

namespace zerk2 {

namespace {

// Connection names must differ among live connections; a process-wide
// counter gives each object a number of its own for its whole life.
uint32_t next_name_id() {
  static std::atomic<uint32_t> counter{0};
  return ++counter;
}

// Login values that do not fit their field are refused: cutting them would
// log in as somebody else or to another server.
void check_login_value(const char *Label, const std::string &Value, int Limit) {
  if (static_cast<int>(Value.size()) > Limit)
    throw EIfxException(host::Format(kMsgLoginValueTooLong, {Label, Limit}));
}

void copy_login_field(char *Field, size_t FieldSize, const std::string &Value) {
  std::memset(Field, 0, FieldSize);
  std::memcpy(Field, Value.data(), std::min(Value.size(), FieldSize - 1));
}

template <size_t N>
void copy_login_field(char (&Field)[N], const std::string &Value) {
  copy_login_field(Field, N, Value);
}

}  // namespace

TIfxConnection::TIfxConnection(host::TComponent *AOwner)
    : TCustomConnection(AOwner), FNameId(next_name_id()) {
  Init();
  FDBEnvironment = std::make_unique<host::TStringList>();
  GetRegistryDBEnvironment();
}

TIfxConnection::~TIfxConnection() {
  try {
    DoDisconnect();
  } catch (...) {
    // A destructor cannot report a failed release; the runtime drops the
    // connection when the process ends.
  }
  if (!FOrphanedName.empty()) {
    if (MultiThreaded)
      sqli_mt_disconnect(FConnectKind, FOrphanedName.c_str());
    else
      sqli_connect_close(FConnectKind, FOrphanedName.c_str(), 0, 0);
  }
}

void TIfxConnection::Init() {
  FConnectKind = 0;
  FConnected = false;
  FInErrorReset = false;
}

bool TIfxConnection::GetConnected() { return SetConnect(false); }

std::string TIfxConnection::CurrentConnection() const {
  const char *name = ifx_getcur_conn_name();
  return name ? std::string(name) : std::string();
}

bool TIfxConnection::IsCurrentConnection() const {
  const char *name = ifx_getcur_conn_name();
  return FConnectionName == (name ? name : "");
}

int TIfxConnection::SetConnection(int Dormant) {
  return sqli_connect_set(FConnectKind, FConnectionName.c_str(), Dormant);
}

bool TIfxConnection::SetConnect(bool Dormant) {
  if (!FConnected) return false;
  if (!IsCurrentConnection()) {
    SetConnection(0);
    if (MultiThreaded) {
      // Another thread holds the connection until it parks it as dormant;
      // wait for that a bounded time, then report the failure as any other.
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectRetryMillis);
      while (fnsqlca()->sqlcode == kSqlConnectionInUse &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryPauseMillis));
        SetConnection(0);
      }
    }
    const bool switched = fnsqlca()->sqlcode >= 0;
    // With a handler the connection counts as lost while the handler and the
    // transaction reset it triggers run, so that the reset does not try (and
    // wait for) the same switch again.
    if (!switched && OnError) FConnected = false;
    FConnected = DBCheck(kLabelSetConnect);
    if (!FConnected) {
      // The library may still hold the connection under this name; the
      // next connect releases it first, or its name would stay taken.
      if (!FConnectionName.empty()) FOrphanedName = FConnectionName;
      FConnectionName.clear();
    } else if (switched) {
      // Only a switch that really happened tells this connection's name; a
      // failure that OnError let pass must not adopt another connection's.
      const std::string current = CurrentConnection();
      if (!current.empty()) FConnectionName = current;
    }
    return FConnected;
  }
  if (Dormant && MultiThreaded) {
    // Parking is bookkeeping: callers read the status of the operation that
    // ran before it (rows processed, the flags of an opened database), so a
    // successful park gives that status back.
    const ifx_sqlca_t operation_status = *fnsqlca();
    SetConnection(1);
    if (fnsqlca()->sqlcode >= 0)
      *fnsqlca() = operation_status;
    else
      DBCheck(kLabelSetDormant);
  }
  return true;
}

void TIfxConnection::FillLoginRecord(ifx_inetlogin_t &Login) {
  // The settings take effect before the login event, so a handler that
  // looks at the client environment sees the one this connect uses.
  SetConnectionEnvironment();
  std::string user = User;
  std::string password = Password;
  TIfxAskPassword ask = ltPrompt;
  if (OnLogin) {
    user.clear();
    password.clear();
    OnLogin(this, user, password, ask);
    check_login_value("User", user, kLoginFieldLength);
    check_login_value("Password", password, kLoginFieldLength);
  }

  copy_login_field(Login.User, user);
  copy_login_field(Login.Pass, password);
  if (OnLogin) {
    static constexpr char kPromptLetter[] = {'p', 'y', 'n'};
    Login.AskPassAtConnect[0] = kPromptLetter[ask <= ltNo ? ask : ltPrompt];
    Login.AskPassAtConnect[1] = '\0';
  }
  copy_login_field(Login.InfxServer, InformixServer);
  copy_login_field(Login.Host, Host);
  copy_login_field(Login.Service, Service);
  copy_login_field(Login.Protocol, Protocol);
  copy_login_field(Login.Options, Options);
}

void TIfxConnection::DoConnect() {
  if (FConnected) return;
  check_login_value("InformixServer", InformixServer, kLoginFieldLength);
  check_login_value("Host", Host, kLoginFieldLength);
  check_login_value("Service", Service, kLoginFieldLength);
  check_login_value("Protocol", Protocol, kLoginFieldLength);
  check_login_value("Options", Options, kLoginOptionsLength);
  // What the login event answers can only be checked once it has answered.
  if (!OnLogin) {
    check_login_value("User", User, kLoginFieldLength);
    check_login_value("Password", Password, kLoginFieldLength);
  }

  ifx_inetlogin_t *login = fninetlogin();
  FillLoginRecord(*login);
  if (!FOrphanedName.empty()) {
    // Whatever the release answers, the connect below reports the outcome.
    if (MultiThreaded)
      sqli_mt_disconnect(FConnectKind, FOrphanedName.c_str());
    else
      sqli_connect_close(FConnectKind, FOrphanedName.c_str(), 0, 0);
    FOrphanedName.clear();
  }

  char name[16];
  std::snprintf(name, sizeof name, "%s%08X", kConnectionNamePrefix, static_cast<unsigned>(FNameId));
  FConnectionName = name;
  const std::string target =
      "@" + std::string(login->InfxServer, strnlen(login->InfxServer, sizeof login->InfxServer));
  if (MultiThreaded)
    sqli_mt_connect(1, FConnectKind, target.c_str(), FConnectionName.c_str(), nullptr,
                    FConcurrentTx);
  else
    sqli_connect_open(1, FConnectKind, target.c_str(), FConnectionName.c_str(), nullptr,
                      FConcurrentTx);
  FConnected = DBCheck(kLabelGetConnect);
  SetConnect(false);
}

void TIfxConnection::DoDisconnect() {
  if (!FConnected) return;
  if (MultiThreaded)
    sqli_mt_disconnect(FConnectKind, FConnectionName.c_str());
  else
    sqli_connect_close(FConnectKind, FConnectionName.c_str(), 0, 0);
  FConnected = !DBCheck(kLabelReleaseConnect);
  Init();
}

void TIfxConnection::RequireConnection(const char *Operation) {
  if (!SetConnect(false)) throw EIfxException(host::Format(kMsgNotConnected, {Operation}));
}

bool TIfxConnection::db_open(const char *Name, bool Exclusive) {
  RequireConnection(kLabelOpenDatabase);
  if (MultiThreaded)
    sqli_mt_database(Name, Exclusive ? 1 : 0);
  else
    sqli_db_open(Name, Exclusive ? 1 : 0);
  const bool result = DBCheck(kLabelOpenDatabase);
  SetConnect(true);
  return result;
}

bool TIfxConnection::db_close() {
  RequireConnection(kLabelCloseDatabase);
  sqli_db_close();
  const bool result = DBCheck(kLabelCloseDatabase);
  SetConnect(true);
  return result;
}

void TIfxConnection::db_begin() {
  RequireConnection(kLabelBeginTransaction);
  sqli_trans_begin();
  DBCheck(kLabelBeginTransaction);
  SetConnect(true);
}

void TIfxConnection::db_commit() {
  RequireConnection(kLabelCommitTransaction);
  sqli_trans_commit();
  DBCheck(kLabelCommitTransaction);
  SetConnect(true);
}

void TIfxConnection::db_rollback() {
  RequireConnection(kLabelRollback);
  sqli_trans_rollback();
  DBCheck(kLabelRollback);
  SetConnect(true);
}

void TIfxConnection::db_execute_immediate(std::string_view SQL) {
  const std::string text(SQL);  // the entry point wants a terminated string
  const std::string label = kLabelExecuteImmediate + text;
  RequireConnection(label.c_str());
  sqli_exec_immed(text.c_str());
  DBCheck(label);
  SetConnect(true);
}

// The request calls below concern whatever request runs on this thread, not
// one connection: on a connection that is not connected nothing of it can
// run, so they answer without asking the library.

bool TIfxConnection::db_sqlexit() {
  const bool connected = SetConnect(false);
  const bool result = sqlexit() == 0;
  // sqlexit ends every connection of the process, this one with it: making
  // it current again could only fail, and would report the exit's success
  // as an error.  The object counts as disconnected, so a later connect
  // starts afresh.
  if (result)
    Init();
  else if (connected)
    SetConnect(true);
  return result;
}

bool TIfxConnection::db_sqldone() {
  if (!SetConnect(false)) return true;
  const bool result = sqldone() == 0;
  SetConnect(true);
  return result;
}

bool TIfxConnection::db_sqlbreak() {
  if (!SetConnect(false)) return false;
  const bool result = sqlbreak() == 0;
  SetConnect(true);
  return result;
}

bool TIfxConnection::db_interrupt() { return db_sqldone() ? true : db_sqlbreak(); }

int16_t TIfxConnection::GetFetBufSize() const {
  FFetBufSize = *fnFetBufSize();
  return FFetBufSize;
}

void TIfxConnection::SetFetBufSize(int16_t Value) {
  if (Value == FFetBufSize) return;
  FFetBufSize = Value;
  *fnFetBufSize() = Value;
}

bool TIfxConnection::GetConcurrentTx() const { return FConcurrentTx == 1; }

void TIfxConnection::SetConcurrentTx(bool Value) { FConcurrentTx = Value ? 1 : 0; }

}  // namespace zerk2
