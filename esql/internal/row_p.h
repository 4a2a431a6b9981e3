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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "client/ifxApi.h"
#include "esql/sql/translator.h"
#include "esql/value/settings.h"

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
  LocatorBuffers(const LocatorBuffers &) = delete;
  LocatorBuffers &operator=(const LocatorBuffers &) = delete;
  ~LocatorBuffers();
  // A buffer of at least n bytes for loc, reusing the one it had from us.
  char *provide(ifx_loc_t &loc, std::size_t n);

 private:
  std::vector<char *> blocks_;
};

struct ConvertContext {
  bool ansi = false;  // ANSI database: too long text is an error, not cut
  // The client settings text is read by (DBDATE, DBCENTURY...); nullptr:
  // read them afresh for each value.
  const ClientSettings *settings = nullptr;
};

// Host variable -> Value.  Unknown type codes: -1260.  NULL forms (risnull,
// or a negative indicator) give Null.
Value read_host(const ifx_sqlvar_t &var);
// Value -> the storage form of `expected` (sqltype -1: the value's own form),
// bound at parameter idx (1-based).
void bind_value(sqlite3_stmt *st, int idx, const Value &v, const sql::ColumnDesc &expected,
                const ConvertContext &ctx);

// Stored column i of st (or a kept cell) -> Value, by the column's declared type.
Value read_column(sqlite3_stmt *st, int i, const sql::ColumnDesc &col);
Value read_cell(const Cell &c, const sql::ColumnDesc &col);
Cell keep_column(sqlite3_stmt *st, int i);
// Value -> host variable by var.sqltype.  Returns true when text was cut
// (sqlwarn1).  locs receives runtime-allocated locator buffers.
bool write_host(ifx_sqlvar_t &var, const Value &v, const sql::ColumnDesc &col,
                LocatorBuffers &locs);

// Reads the fixed-width ANSI text a DATETIME column is stored as (its
// qualifier's fields, `YYYY-MM-DD HH:MM:SS.FFFFF` cut to them) into out, of
// qualifier qual.  False for a text of any other shape, which the full
// parser then reads.  One reader per pair of first and last field, so the
// shape is known when the reader is compiled.
using DtimeReader = bool (*)(std::string_view text, int16_t qual, dtime_t &out);
// nullptr for qualifiers the runtime never stores in that form.
DtimeReader dtime_reader(int16_t qual);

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
  // Returns true when a value was cut (sqlwarn1).  Locator buffers the
  // runtime allocates go to the descriptor's own (one that describe made),
  // else to app_locs.
  bool write(sqlite3_stmt *st, const std::vector<sql::ColumnDesc> &cols, ifx_sqlda_t &out,
             LocatorBuffers &app_locs);
  void reset() { slots_.clear(); }

  // How a column reaches its host variable when its value has the storage
  // class the path expects; anything else takes the general path.
  enum class Path : uint8_t {
    General,
    Int16,
    Int32,
    Int64,  // INTEGER storage into SMALLINT, INTEGER, long
    Double,
    Float,  // INTEGER or REAL storage into FLOAT, SMALLFLOAT
    Char,
    Varchar,
    String,   // TEXT storage into blank-padded, as-is, trimmed text
    Decimal,  // REAL or INTEGER storage of a DECIMAL(p,s) column
    Date,     // INTEGER day number
    Dtime,    // fixed-width text of the column's qualifier
  };
  struct Slot {
    // The host entry's sqltype and sqllen the path was chosen for; the
    // initial value (sqlflags bits set) matches no entry.
    uint64_t key = ~uint64_t{0};
    Path path = Path::General;
    int16_t qual = 0;  // DATETIME columns: the column's qualifier
    int scale = 0;     // DECIMAL(p, s) columns: s
    DtimeReader dtime = nullptr;
  };
  // sqltype and sqllen, read as the first eight bytes of the entry with
  // sqlflags (between them) masked out.
  static uint64_t key_of(const ifx_sqlvar_t &var) {
    static_assert(offsetof(ifx_sqlvar_t, sqltype) == 0 && offsetof(ifx_sqlvar_t, sqlflags) == 2 &&
                  offsetof(ifx_sqlvar_t, sqllen) == 4);
    uint64_t head;
    std::memcpy(&head, &var, sizeof head);
    return head & kKeyMask;
  }
  static constexpr uint64_t kKeyMask =
      std::endian::native == std::endian::little ? 0xFFFFFFFF0000FFFFull : 0xFFFF0000FFFFFFFFull;

 private:
  std::vector<Slot> slots_;
};

}  // namespace esql

#endif
