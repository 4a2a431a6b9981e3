// functions_p.h: pieces of the SQL functions shared between their files.
#ifndef ZERK2_ESQL_SQL_INTERNAL_FUNCTIONS_P_H
#define ZERK2_ESQL_SQL_INTERNAL_FUNCTIONS_P_H

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "esql/sql/translator.h"
#include "esql/value/value.h"

namespace esql::sql {

// Every function registered by register_functions() gets the handle's
// Session as its user data.
inline const Session &session_of(sqlite3_context *c) {
  return **static_cast<std::shared_ptr<const Session> *>(sqlite3_user_data(c));
}

// A value's text (its bytes as SQLite holds them; empty for NULL).
inline std::string_view text_of(sqlite3_value *v) {
  const unsigned char *t = sqlite3_value_text(v);
  return t ? std::string_view(reinterpret_cast<const char *>(t),
                              static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view{};
}

// Ends a function with the server's code as its error text, which the
// runtime turns back into that code.
inline void fail(sqlite3_context *c, int code) {
  const std::string m = std::to_string(code);
  sqlite3_result_error(c, m.c_str(), -1);
}

inline void result_text(sqlite3_context *c, const std::string &s) {
  sqlite3_result_text(c, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The session's DBDATE and DBCENTURY as the value functions take them.
ClientSettings settings_of(const Session &s);

// The stored value as a decimal, whatever numeric or character form it has:
// DECIMAL values come as INTEGER or REAL (at most 15 significant digits) or
// as canonical TEXT (more); a REAL reads back as the shortest decimal that
// gives the same double, which is the decimal it was written from.
int to_dec(sqlite3_value *v, dec_t &out);

// ifx_convert(value, from code, from length, to code, to length [, cut]): a
// stored value of one Informix type in the storage form of another, as ALTER
// TABLE MODIFY converts a column's data and as a value assigned to a column
// is stored.  Fails with the server's code when the value does not fit the
// new type; with `cut` 1 a character value longer than its column is cut to
// it instead (a database that is not ANSI).
void convert_function(sqlite3_context *c, int n, sqlite3_value **v);

// Whether ifx_convert handles a column changing from one type to another.
bool convertible(int from_code, int to_code);

}  // namespace esql::sql

#endif
