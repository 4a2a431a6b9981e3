// sqlite_stmt_p.h: internal to the runtime, not installed.
//
// The one owner of a compiled SQLite statement. Every statement the runtime
// compiles lives in a StmtHandle, so an exception between prepare and the
// end of its use cannot leak it; a statement shared by the translation cache
// is owned there and only lent out as a raw pointer.
#ifndef ZERK2_ESQL_INTERNAL_SQLITE_STMT_P_H
#define ZERK2_ESQL_INTERNAL_SQLITE_STMT_P_H

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace esql {

struct StmtFinalizer {
  void operator()(sqlite3_stmt *st) const noexcept { sqlite3_finalize(st); }
};

using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Compiles sql on db. The handle is empty when SQLite refuses the text (or
// the text holds no statement); rc, when given, receives SQLite's result code.
inline StmtHandle prepare_stmt(sqlite3 *db, std::string_view sql, unsigned flags = 0,
                               int *rc = nullptr) {
  sqlite3_stmt *st = nullptr;
  int result =
      sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &st, nullptr);
  if (rc != nullptr) *rc = result;
  StmtHandle handle(st);
  if (result != SQLITE_OK) handle.reset();
  return handle;
}

// Column i of the current row as text; NULL reads as the empty string.
inline std::string column_string(sqlite3_stmt *st, int i) {
  const unsigned char *t = sqlite3_column_text(st, i);
  return t ? std::string(reinterpret_cast<const char *>(t),
                         static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
           : std::string();
}

}  // namespace esql

#endif
