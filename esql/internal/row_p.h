// row_p.h: internal to the runtime, not installed.
//
// Moving values between host variables (ifx_sqlvar_t) and their storage
// form in SQLite, converted the server-side way: a host value is read into a
// Value, converted to the storage form of the type the statement expects
// there, and bound; a stored value is read by its column's declared type and
// written into the host variable by the host variable's type.
//
// Everything here is pure apart from the SQLite calls and allocates nothing
// per value on the common paths: text is viewed in place.
#ifndef ZERK2_ESQL_INTERNAL_ROW_P_H
#define ZERK2_ESQL_INTERNAL_ROW_P_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/ifxApi.h"
#include "esql/sql/translator.h"

namespace esql {

// One value in transit.  Text and Bytes view memory owned elsewhere (the
// host variable, the SQLite statement, or `own`).
struct Value {
  enum Kind : uint8_t { Null, Int, Real, Dec, Date, Dtime, Intrvl, Text, Bytes };
  Kind kind = Null;
  int64_t i = 0;
  double d = 0;
  dec_t dec{};
  dtime_t dt{};
  intrvl_t iv{};
  std::string_view text;
  std::string own;
};

// A stored row kept in memory (scroll cursors, procedure results).
struct Cell {
  int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  int64_t i = 0;
  double d = 0;
  std::string s;
};
struct Row {
  std::vector<Cell> cells;
  int64_t rowid = 0;
};

// Locator buffers the runtime allocated for loc_bufsize -1 targets.  Owned
// by the descriptor that describe allocated (through its reserved field), or
// by the cursor for descriptors the application built.
class LocatorBuffers {
 public:
  LocatorBuffers() = default;
  LocatorBuffers(const LocatorBuffers&) = delete;
  LocatorBuffers& operator=(const LocatorBuffers&) = delete;
  ~LocatorBuffers();
  // A buffer of at least n bytes for loc, reusing the one it had from us.
  char* provide(ifx_loc_t& loc, std::size_t n);

 private:
  std::vector<char*> blocks_;
};

struct ConvertContext {
  bool ansi = false;   // ANSI database: too long text is an error, not cut
};

// Host variable -> Value.  Unknown type codes: -1260.  NULL forms (risnull,
// or a negative indicator) give Null.
Value read_host(const ifx_sqlvar_t& var);
// Value -> the storage form of `expected` (sqltype -1: the value's own form),
// bound at parameter idx (1-based).
void bind_value(sqlite3_stmt* st, int idx, const Value& v, const sql::ColumnDesc& expected,
                const ConvertContext& ctx);

// Stored column i of st (or a kept cell) -> Value, by the column's declared type.
Value read_column(sqlite3_stmt* st, int i, const sql::ColumnDesc& col);
Value read_cell(const Cell& c, const sql::ColumnDesc& col);
Cell keep_column(sqlite3_stmt* st, int i);
// Value -> host variable by var.sqltype.  Returns true when text was cut
// (sqlwarn1).  locs receives runtime-allocated locator buffers.
bool write_host(ifx_sqlvar_t& var, const Value& v, const sql::ColumnDesc& col, LocatorBuffers& locs);

}  // namespace esql

#endif
