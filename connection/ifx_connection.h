// TIfxConnection: a named connection to an Informix server.
//
// The client library keeps one current connection per process (per thread
// when multithreaded).  Each connection-level operation of this class makes
// its own connection current first (SetConnect(false)), calls the library,
// checks the status (DBCheck) and then makes itself current again or, when
// multithreaded, parks itself as dormant (SetConnect(true)).  Statements and
// cursors running on the connection do the same after each of their calls.
//
// Status: every library call is followed at once by DBCheck with a label
// naming the operation.  A failure raises EIfxException, or, with an OnError
// handler, the handler's Continue answers whether the caller goes on.
//
// Refusals made before anything reaches the library: login values longer
// than their field of the login record, and connection-level operations on a
// connection that is not connected (they would otherwise run on whatever
// connection happens to be current), raise EIfxException.
//
// Lifetime: a component; its owner frees it.  It owns its environment list.
// Destruction releases the server connection (errors there are swallowed,
// since a destructor cannot report them).
// Threading: the login record, the environment and the fetch buffer size are
// process-wide; connects must be serialised by the caller.  An object is used
// by one thread at a time.
#ifndef ZERK2_CONNECTION_IFX_CONNECTION_H
#define ZERK2_CONNECTION_IFX_CONNECTION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/ifxApi.h"
#include "connection/custom_connection.h"
#include "connection/ifx_exception.h"
#include "host/rtl/property.h"
#include "host/rtl/strings.h"
#include "host/rtl/typinfo.h"

namespace zerk2 {

enum TIfxAskPassword : uint8_t { ltPrompt = 0, ltYes = 1, ltNo = 2 };

using TIfxNotifyLoginEvent =
    std::function<void(host::TObject *Sender, std::string &Username, std::string &Password,
                       TIfxAskPassword &AskPassword)>;
using TIfxNotifyErrorEvent = std::function<void(host::TObject *Sender, int SqlCode, int IsamCode,
                                                std::string ErrMsg, bool &Continue)>;

// Splits "name=value" at the first '='; without '=' both are empty.
void SplitDBEnvLine(const std::string &Line, std::string &Name, std::string &Value);

class TIfxConnection : public TCustomConnection {
  ZERK2_PUBLISHED(TIfxConnection)

 public:
  explicit TIfxConnection(host::TComponent *AOwner);
  ~TIfxConnection() override;

  void Init();
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() override;

  bool SetConnect(bool Dormant);
  std::string CurrentConnection() const;
  // Whether the library's current connection is this one (no copy of the
  // name is made: this runs around every statement).
  bool IsCurrentConnection() const;

  // Connection-level operations.
  bool db_open(const char *Name, bool Exclusive);
  bool db_close();
  void db_begin();
  void db_commit();
  void db_rollback();
  void db_execute_immediate(std::string_view SQL);
  bool db_sqlexit();
  bool db_sqldone();
  bool db_sqlbreak();
  bool db_interrupt();

  // Status record of the last library call.
  int db_code() const;
  int db_estimated_rows() const;
  int db_isam_code() const;
  int db_serial() const;
  int db_rows() const;
  int db_estimated_cost() const;
  int db_sqloffset() const;
  int db_rowid() const;
  bool db_warn() const;
  bool db_warn_truncation() const;
  bool db_warn_nullvalue() const;
  bool db_warn_hostvariables() const;
  bool db_warn_whereclause() const;
  bool db_warn_nonansi() const;
  bool db_warn_replication_secondary() const;
  bool db_warn_database_locale() const;
  bool db_notfound() const;
  bool db_ok() const;

  bool DBCheck(const std::string &Msg);
  // The same check with the label Label followed by Text, put together only
  // when the check fails: a statement run many times pays nothing for it.
  bool DBCheck(const char *Label, const std::string &Text);

  // Client environment.
  host::TStrings *GetDBEnvironment() const;
  void SetDBEnvironment(host::TStrings *Value);
  void GetRegistryDBEnvironment();
  void SetRegistryDBEnvironment();
  void SetDBEnvValue(const std::string &Name, const std::string &Value);
  void SetConnectionEnvironment();

  int16_t GetFetBufSize() const;
  void SetFetBufSize(int16_t Value);
  bool GetConcurrentTx() const;
  void SetConcurrentTx(bool Value);

  // How long a multithreaded SET CONNECT is retried while another thread
  // holds the connection (-1802), and the pause between tries.
  static constexpr int kConnectRetryMillis = 5000;
  static constexpr int kConnectRetryPauseMillis = 10;

  // Published.
  bool KeepConnection = true;
  host::Property<&TIfxConnection::GetDBEnvironment, &TIfxConnection::SetDBEnvironment>
      DBEnvironment{this};
  std::string InformixServer;
  std::string Host;
  std::string Service;
  std::string Protocol;
  std::string Options;
  std::string User = "informix";
  std::string Password;  // read from a stored form, never written to one
  host::Property<&TIfxConnection::GetFetBufSize, &TIfxConnection::SetFetBufSize> FetBufSize{this};
  bool MultiThreaded = false;
  host::Property<&TIfxConnection::GetConcurrentTx, &TIfxConnection::SetConcurrentTx>
      ConcurrentTransaction{this};
  TIfxNotifyLoginEvent OnLogin;
  TIfxNotifyErrorEvent OnError;

  // The library's name of this connection; empty before the first connect.
  const std::string &ConnectionName() const { return FConnectionName; }

 protected:
  // Raises EIfxException unless SetConnect(false) made this connection current.
  void RequireConnection(const char *Operation);

  bool FInErrorReset = false;
  int32_t FConnectKind = 0;
  std::string FConnectionName;
  int32_t FConcurrentTx = 0;
  bool FConnected = false;
  std::unique_ptr<host::TStringList> FDBEnvironment;
  mutable int16_t FFetBufSize = 4096;
  // A library connection this object lost track of after a failed switch.
  std::string FOrphanedName;

 private:
  void FillLoginRecord(ifx_inetlogin_t &Login);
  int SetConnection(int Dormant);

  // Gives every live connection object a number of its own for its name.
  const uint32_t FNameId;
};

}  // namespace zerk2

#endif  // ZERK2_CONNECTION_IFX_CONNECTION_H
