// Informix types as the translation sees them: DESCRIBE lengths, SQLite
// declarations following the storage forms of esql/README.md, qualifiers.
#include "client/ifxApi.h"
#include "esql/sql/internal/translate_p.h"

namespace esql::sql {

Error::Error(int code, std::string errm, int at, int isam_code)
    : std::runtime_error("SQL error " + std::to_string(code) +
                         (errm.empty() ? "" : " (" + errm + ")")),
      sqlcode(code),
      isam(isam_code),
      sqlerrm(std::move(errm)),
      offset(at) {}

bool is_char(int16_t c) { return c == SQLCHAR || c == SQLVCHAR || c == SQLNCHAR || c == SQLNVCHAR; }
bool is_exact(int16_t c) {
  return c == SQLSMINT || c == SQLINT || c == SQLSERIAL || c == SQLDECIMAL || c == SQLMONEY;
}
bool is_numeric(int16_t c) { return is_exact(c) || c == SQLFLOAT || c == SQLSMFLOAT; }
bool wide_decimal(Type t) {
  return (t.code == SQLDECIMAL || t.code == SQLMONEY) && (t.len >> 8) > 15;
}

int32_t describe_len(Type t) {
  switch (t.code) {
    case SQLVCHAR:
    case SQLNVCHAR:
      return t.len & 255;
    case SQLSMINT:
      return 2;
    case SQLINT:
    case SQLSERIAL:
    case SQLDATE:
    case SQLSMFLOAT:
      return 4;
    case SQLFLOAT:
      return 8;
    case SQLBYTES:
    case SQLTEXT:
      return 56;
    default:
      return t.len;
  }
}

std::string sqlite_decl(Type t) {
  // "INT" rather than "INTEGER": a PRIMARY KEY column must never become an
  // alias of SQLite's rowid, which has to stay the row's stable address.
  switch (t.code) {
    case SQLCHAR:
    case SQLNCHAR:
    case SQLVCHAR:
    case SQLNVCHAR:
      return "TEXT COLLATE RTRIM";
    case SQLTEXT:
      return "TEXT";
    case SQLSMINT:
    case SQLINT:
    case SQLSERIAL:
    case SQLDATE:
    case SQLINTERVAL:
      return "INT";
    case SQLFLOAT:
    case SQLSMFLOAT:
      return "REAL";
    case SQLDTIME:
      return "TEXT";
    case SQLBYTES:
      return "BLOB";
    default:
      return "";  // DECIMAL, MONEY: REAL or canonical TEXT, kept as given (no affinity)
  }
}

int32_t dt_qual(int start, int end) {
  return TU_DTENCODE(static_cast<int16_t>(start), static_cast<int16_t>(end));
}
int32_t iv_qual(int digits, int start, int end) {
  return TU_IENCODE(static_cast<int16_t>(digits), static_cast<int16_t>(start),
                    static_cast<int16_t>(end));
}

std::string quote_ident(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

std::string quote_string(std::string_view text) {
  std::string r = "'";
  for (char c : text) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

}  // namespace esql::sql
