// The status record accessors and the central status check.
#include <cstring>

#include "client/IfxConst.h"
#include "connection/database.h"
#include "connection/ifx_connection.h"
#include "host/rtl/format.h"
#include "host/rtl/scope_guard.h"

namespace zerk2 {

namespace {

// Refers to the library's own record, not a copy, so a value needed later must be copied out
// before the next library call.
const ifx_sqlca_t &status() { return *fnsqlca(); }

bool flag(char c) { return c == 'W'; }

// The library's message for Code is a format with one %s for sqlerrm,
// ending in a line break that becomes a blank here.
std::string message_text(int Code, const std::string &Errm) {
  char buffer[2048] = {};
  rgetmsg(Code, buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  std::string text;
  try {
    text = host::Format(buffer, {Errm});
  } catch (const host::EConvertError &) {
    // A message that is not a format for one text keeps its own words.
    text = buffer;
  }
  if (!text.empty()) text.back() = ' ';
  return text;
}

}  // namespace

int TIfxConnection::db_code() const { return status().sqlcode; }
int TIfxConnection::db_estimated_rows() const { return status().sqlerrd[0]; }
int TIfxConnection::db_isam_code() const { return status().sqlerrd[1]; }
// Shares its slot with db_isam_code: after a failed call the number is an ISAM code, not a serial.
int TIfxConnection::db_serial() const { return status().sqlerrd[1]; }
int TIfxConnection::db_rows() const { return db_notfound() ? 0 : status().sqlerrd[2]; }
int TIfxConnection::db_estimated_cost() const { return status().sqlerrd[3]; }
int TIfxConnection::db_sqloffset() const { return status().sqlerrd[4]; }
int TIfxConnection::db_rowid() const { return status().sqlerrd[5]; }
bool TIfxConnection::db_warn() const { return flag(status().sqlwarn.sqlwarn0); }
bool TIfxConnection::db_warn_truncation() const { return flag(status().sqlwarn.sqlwarn1); }
bool TIfxConnection::db_warn_nullvalue() const { return flag(status().sqlwarn.sqlwarn2); }
bool TIfxConnection::db_warn_hostvariables() const { return flag(status().sqlwarn.sqlwarn3); }
bool TIfxConnection::db_warn_whereclause() const { return flag(status().sqlwarn.sqlwarn4); }
bool TIfxConnection::db_warn_nonansi() const { return flag(status().sqlwarn.sqlwarn5); }
bool TIfxConnection::db_warn_replication_secondary() const {
  return flag(status().sqlwarn.sqlwarn6);
}
bool TIfxConnection::db_warn_database_locale() const { return flag(status().sqlwarn.sqlwarn7); }
bool TIfxConnection::db_notfound() const { return status().sqlcode == SQLNOTFOUND; }
// Stricter than DBCheck, which lets warnings and SQLNOTFOUND pass.
bool TIfxConnection::db_ok() const { return status().sqlcode == 0 && !db_warn(); }

bool TIfxConnection::DBCheck(const char *Label, const std::string &Text) {
  if (status().sqlcode >= 0) return true;
  return DBCheck(Label + Text);
}

bool TIfxConnection::DBCheck(const std::string &Msg) {
  const ifx_sqlca_t &ca = status();
  const int code = ca.sqlcode;
  if (code >= 0) return true;

  // Code, ISAM code and error text are copied before the handler runs, since its own library calls
  // may overwrite the record.
  const int isam = ca.sqlerrd[1];
  // The length is bounded because sqlerrm may fill its array without a terminator.
  const std::string errm(ca.sqlerrm, strnlen(ca.sqlerrm, sizeof ca.sqlerrm));
  const std::string sql_text = message_text(code, errm);
  const std::string isam_text = isam != 0 ? message_text(isam, errm) : std::string();

  std::string text = sql_text + " " + isam_text;
  if (!Msg.empty()) text += "\r\n\r\n(" + Msg + ") ";
  // Drops one trailing blank, so a labelled text ends in ")". The text cannot be empty here: a
  // blank was added between the two messages.
  text.pop_back();

  if (OnError) {
    bool cont = false;
    OnError(this, code, isam, text, cont);
    // The record is read again: if the handler's own calls left a code of 0 or more, the
    // transaction is not reset. FInErrorReset keeps a failure during the reset, checked here in
    // turn, from starting another one.
    if (status().sqlcode < 0 && !FInErrorReset) {
      if (auto *database = dynamic_cast<TIDatabase *>(this)) {
        FInErrorReset = true;
        host::ScopeGuard cleanup([&] { FInErrorReset = false; });
        database->db_reset_transaction();
      }
    }
    // With a handler nothing is thrown here, even when it leaves Continue false, so callers must
    // test the result.
    return cont;
  }
  throw EIfxException(kIfxErrorFormat, {code, isam, text}, code, isam, 0);
}

}  // namespace zerk2
