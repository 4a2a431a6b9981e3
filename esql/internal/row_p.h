// row_p.h: internal to the runtime, not installed.
//
// Moving values between host variables (ifx_sqlvar_t) and their storage
// form in SQLite, converted the server-side way: a host value is read into a
// Value, converted to the storage form of the type the statement expects
// there, and bound; a stored value is read by its column's declared type and
// written into the host variable by the host variable's type.
//
// Everything here is pure apart from the SQLite calls and allocates nothing
// per value on the common paths: text is viewed in place.  RowWriter is the
// cursor's fetch path: the same conversions with the decision of how to
// convert taken once per column instead of once per value.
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

// The fixed-width ANSI text a DATETIME column of one qualifier is stored as:
// which characters are digits and which separators.  Invalid for qualifiers
// the runtime never stores in that form; texts of another shape go through
// the full parser.
struct DtimeLayout {
  int16_t qual = 0;
  bool valid = false;
  bool odd_fraction = false;  // the last digit pair has one digit and a 0
  uint8_t size = 0;           // characters of the stored text
  uint8_t int_pairs = 0;      // base-100 digits before the fraction
  uint8_t pairs = 0;          // base-100 digits in all
  uint8_t seps = 0;
  uint8_t pair_at[13] = {};   // where each digit pair starts in the text
  uint8_t sep_at[6] = {};
  char sep[6] = {};           // the separator expected at sep_at
};
DtimeLayout dtime_layout(int16_t qual);
// Stored text of exactly layout's shape -> out (of layout's qualifier).
bool dtime_from_layout(const DtimeLayout& layout, std::string_view text, dtime_t& out);

// Writes stored rows into an output descriptor, as read_column followed by
// write_host does for each column, with the conversion chosen once per
// column: from the column's declared type and the host variable's sqltype
// and sqllen, chosen again for any entry whose sqltype or sqllen the caller
// changed since the last row.  sqldata and sqlind are read on every row, so
// a caller may move its buffers between fetches.  Values the chosen
// conversion does not cover (NULL, an unexpected storage class, a value out
// of the host type's range, a DATETIME fetched into another qualifier) take
// the general path, with the same results and errors.
//
// Lifetime: owned by one cursor, for the columns of the statement it was
// declared for (reset() when it is declared again).  Not thread-safe; used
// by the thread that holds the cursor's connection.
class RowWriter {
 public:
  // Returns true when a value was cut (sqlwarn1).
  bool write(sqlite3_stmt* st, const std::vector<sql::ColumnDesc>& cols, ifx_sqlda_t& out, LocatorBuffers& locs);
  void reset() { slots_.clear(); }

  enum class Path : uint8_t {
    General,
    Int16, Int32, Int64,     // INTEGER storage into SMALLINT, INTEGER, long
    Double, Float,           // INTEGER or REAL storage into FLOAT, SMALLFLOAT
    Char, Varchar, String,   // TEXT storage into blank-padded, as-is, trimmed text
    Decimal,                 // REAL or INTEGER storage of a DECIMAL(p,s) column
    Date,                    // INTEGER day number
    Dtime,                   // fixed-width text of the column's qualifier
  };
  struct Slot {
    int16_t sqltype = -1;    // the host entry the path was chosen for
    int32_t sqllen = 0;
    bool chosen = false;
    Path path = Path::General;
    DtimeLayout dtime;       // Path::Dtime
  };

 private:
  std::vector<Slot> slots_;
};

}  // namespace esql

#endif
