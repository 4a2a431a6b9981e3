// functions_p.h: pieces of the SQL functions shared between their files.
#ifndef ZERK2_ESQL_SQL_INTERNAL_FUNCTIONS_P_H
#define ZERK2_ESQL_SQL_INTERNAL_FUNCTIONS_P_H

#include <sqlite3.h>

#include <memory>

#include "esql/sql/translator.h"

namespace esql::sql {

// Every function registered by register_functions() gets the handle's
// Session as its user data.
inline const Session &session_of(sqlite3_context *c) {
  return **static_cast<std::shared_ptr<const Session> *>(sqlite3_user_data(c));
}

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
