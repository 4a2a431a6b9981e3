// Values bound in the storage form of the type a statement expects, and
// stored values read back by their column's declared type.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "esql/internal/convert_p.h"
#include "esql/internal/row_p.h"
#include "esql/internal/stored_forms_p.h"
#include "esql/value/value.h"

namespace esql {

namespace {

void bind_dec(sqlite3_stmt *st, int idx, const dec_t &d) {
  // Up to 15 significant digits a double holds exactly enough to come back
  // after rounding to the column's scale; longer values keep every digit.
  if (dec_significant_digits(d) <= 15) {
    // 12.34, for example, has 4 significant digits and goes in as a double. A 20-digit value would
    // lose its last digits that way, so it is bound as text.
    double x = 0;
    check(dec_to_double(d, x));
    sqlite3_bind_double(st, idx, x);
  } else {
    std::string t = dec_to_text(d);
    sqlite3_bind_text(st, idx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. That is needed because the view
// often points into a buffer local to bind_value, gone before the statement is stepped.
void bind_text(sqlite3_stmt *st, int idx, std::string_view t) {
  sqlite3_bind_text(st, idx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// A plain length such as 200 is returned as it is; 10 * 256 + 50 = 2610 yields 50. Zero stays
// zero, which bind_value takes as no limit.
std::size_t varchar_max(int32_t sqllen) {
  // VARCHAR lengths may arrive as min * 256 + max, as syscolumns keeps them.
  return static_cast<std::size_t>(sqllen > 255 ? (sqllen & 255) : sqllen);
}

// A value stored as column storage `type` (SQLite class) read by the
// declared Informix type.
template <class Get>
Value read_stored(int storage, const sql::ColumnDesc &col, Get &&get) {
  // Works in two passes. The first switch tries the declared type and returns on success; a
  // storage class or content that does not suit it breaks out to the second switch, which hands
  // the value over in the form it was stored in. Text in a DATE column thus comes back as Text,
  // not as an error.
  Value v;
  if (storage == SQLITE_NULL) return v;
  switch (col.sqltype) {
    case SQLDATE:
      if (storage == SQLITE_INTEGER) {
        v.kind = Value::Date;
        v.i = get.i();
        return v;
      }
      break;
    case SQLDTIME:
      if (storage == SQLITE_TEXT) {
        // Set before parsing because dt_from_ansi is given the qualifier only through v.dt.
        v.dt.dt_qual = static_cast<int16_t>(col.sqllen);
        if (dtime_from_stored(get.text(), v.dt.dt_qual, v.dt) ||
            dt_from_ansi(get.text(), v.dt) == 0) {
          v.kind = Value::Dtime;
          return v;
        }
      }
      break;
    case SQLINTERVAL:
      if (storage == SQLITE_INTEGER) {
        // The stored count has no qualifier of its own, so the column's sqllen supplies it. This
        // is the reverse of iv_to_count in bind_value.
        if (iv_from_count(get.i(), static_cast<int16_t>(col.sqllen), v.iv) == 0) {
          v.kind = Value::Intrvl;
          return v;
        }
      }
      break;
    case SQLDECIMAL:
    case SQLMONEY: {
      // The low byte of sqllen is the scale: 8 * 256 + 2 = 2050 gives 2.
      int scale = col.sqllen & 255;
      if (storage == SQLITE_FLOAT) {
        // Direct scaling is tried first. When it declines, the double is converted digit by digit
        // and then rounded to the column's scale; a floating decimal has no scale, so it takes the
        // second way without rounding.
        if (scale == kDecFloating || !scaled_from_double(get.d(), scale, v.dec)) {
          check(dec_from_double(get.d(), v.dec));
          if (scale != kDecFloating) dec_round(v.dec, scale);
        }
      } else if (storage == SQLITE_INTEGER) {
        // SQLite columns with numeric affinity store a whole number such as 5.0 as the integer 5,
        // so decimals can arrive in this class too.
        dec_from_int64(get.i(), v.dec);
      } else if (storage == SQLITE_TEXT) {
        if (dec_from_text(get.text(), v.dec) != 0) break;
      } else {
        break;
      }
      v.kind = Value::Dec;
      return v;
    }
    default:
      break;
  }
  switch (storage) {
    case SQLITE_INTEGER:
      v.kind = Value::Int;
      v.i = get.i();
      break;
    case SQLITE_FLOAT:
      v.kind = Value::Real;
      v.d = get.d();
      break;
    case SQLITE_TEXT:
      v.kind = Value::Text;
      v.text = get.text();
      break;
    default:
      v.kind = Value::Bytes;
      v.text = get.blob();
      break;
  }
  return v;
}

// Reads the current row of a live statement. The views point into SQLite's own memory and last
// only until the statement is stepped, reset or finalized, or the column is converted.
struct StmtGet {
  sqlite3_stmt *st;
  int column;
  int64_t i() const { return sqlite3_column_int64(st, column); }
  double d() const { return sqlite3_column_double(st, column); }
  std::string_view text() const {
    // The text is fetched before its length, since fetching may convert the value and change its
    // byte count.
    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return {t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column))};
  }
  std::string_view blob() const {
    const char *b = static_cast<const char *>(sqlite3_column_blob(st, column));
    // SQLite returns a null pointer for a zero-length blob, so an empty literal stands in for it.
    return {b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column))};
  }
};

// Gives read_stored the same interface over a kept cell. It holds a reference, so the cell must
// outlive it and any view taken from it.
struct CellGet {
  const Cell &c;
  int64_t i() const { return c.i; }
  double d() const { return c.d; }
  std::string_view text() const { return c.s; }
  std::string_view blob() const { return c.s; }
};

}  // namespace

// ---- Value -> storage ------------------------------------------------------------

void bind_value(sqlite3_stmt *st, int idx, const Value &v, const sql::ColumnDesc &expected,
                const ConvertContext &ctx) {
  // Handled ahead of the type switch, so the conversions below are not asked to convert a null.
  if (v.kind == Value::Null) {
    sqlite3_bind_null(st, idx);
    return;
  }
  std::string buf;
  switch (expected.sqltype) {
    case SQLCHAR:
    case SQLNCHAR: {
      // The view may refer to v or to buf, so both must stay alive until the bind. Trailing blanks
      // go before the length check: "ab   " fits CHAR(2) and raises no -1279.
      std::string_view t = to_text(v, buf);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      if (expected.sqllen > 0 && t.size() > static_cast<std::size_t>(expected.sqllen)) {
        if (ctx.ansi) throw Error(-1279);
        // The cut can expose a new trailing blank: "ab cd" cut to 3 is "ab ", which has to be
        // stripped again to match the blank-free form bound for other CHAR values.
        t = t.substr(0, static_cast<std::size_t>(expected.sqllen));
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      }
      bind_text(st, idx, t);
      return;
    }
    case SQLVCHAR:
    case SQLNVCHAR: {
      // Trailing blanks count here, unlike for CHAR: "ab  " is too long for VARCHAR(2), so it
      // throws under ANSI rules and is otherwise cut to "ab".
      std::string_view t = to_text(v, buf);
      std::size_t max = varchar_max(expected.sqllen);
      if (max > 0 && t.size() > max) {
        if (ctx.ansi) throw Error(-1279);
        t = t.substr(0, max);
      }
      bind_text(st, idx, t);
      return;
    }
    case SQLTEXT: {
      std::string_view t = to_text(v, buf);
      bind_text(st, idx, t);
      return;
    }
    case SQLBYTES: {
      std::string_view t = to_text(v, buf);
      sqlite3_bind_blob(st, idx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      return;
    }
    case SQLSMINT:
      sqlite3_bind_int64(st, idx, to_int(v, 32767, kSmallintRange));
      return;
    case SQLINT:
    case SQLSERIAL:
      sqlite3_bind_int64(st, idx, to_int(v, 2147483647, kIntegerRange));
      return;
    case SQLFLOAT:
      sqlite3_bind_double(st, idx, to_double(v));
      return;
    case SQLSMFLOAT:
      // The trip through float drops the digits a SMALLFLOAT cannot hold, so 0.1 is bound as about
      // 0.100000001490116 and compares equal to a value stored by the same route.
      sqlite3_bind_double(st, idx, static_cast<double>(static_cast<float>(to_double(v))));
      return;
    case SQLDECIMAL:
    case SQLMONEY: {
      dec_t d = to_dec(v);
      dec_t fitted{};
      // Without a declared precision the value is bound as it came, with no rounding or range
      // check.
      if (expected.sqllen > 0) {
        check(dec_fit_word(d, expected.sqllen, fitted));
      } else {
        fitted = d;
      }
      bind_dec(st, idx, fitted);
      return;
    }
    case SQLDATE:
      sqlite3_bind_int64(st, idx, ctx.settings ? to_date(v, *ctx.settings) : to_date(v));
      return;
    case SQLDTIME: {
      int16_t qual = static_cast<int16_t>(expected.sqllen);
      // With no qualifier expected, a datetime keeps its own, and any other value is read as YEAR
      // TO FRACTION(5).
      if (qual == 0) qual = v.kind == Value::Dtime ? v.dt.dt_qual : TU_DTENCODE(TU_YEAR, TU_F5);
      dtime_t dt = to_dtime(v, qual);
      check(dt_to_ansi(dt, buf));
      bind_text(st, idx, buf);
      return;
    }
    case SQLINTERVAL: {
      int16_t qual = static_cast<int16_t>(expected.sqllen);
      // Only an interval value can supply a missing qualifier. The bound count does not record
      // which one was used.
      if (qual == 0 && v.kind == Value::Intrvl) qual = v.iv.in_qual;
      intrvl_t iv = to_intrvl(v, qual);
      int64_t count = 0;
      check(iv_to_count(iv, count));
      sqlite3_bind_int64(st, idx, count);
      return;
    }
    case SQLNULL:
      sqlite3_bind_null(st, idx);
      return;
    default:
      break;
  }
  // No type known for the marker: the value's own storage form.
  switch (v.kind) {
    case Value::Int:
    case Value::Date:
      sqlite3_bind_int64(st, idx, v.i);
      return;
    case Value::Real:
      sqlite3_bind_double(st, idx, v.d);
      return;
    case Value::Dec:
      bind_dec(st, idx, v.dec);
      return;
    case Value::Dtime:
      check(dt_to_ansi(v.dt, buf));
      bind_text(st, idx, buf);
      return;
    case Value::Intrvl: {
      int64_t count = 0;
      check(iv_to_count(v.iv, count));
      sqlite3_bind_int64(st, idx, count);
      return;
    }
    case Value::Text:
      bind_text(st, idx, v.text);
      return;
    case Value::Bytes:
      sqlite3_bind_blob(st, idx, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
      return;
    case Value::Null:
      sqlite3_bind_null(st, idx);
      return;
  }
}

// ---- Storage -> Value -> host ------------------------------------------------------

Value read_column(sqlite3_stmt *st, int i, const sql::ColumnDesc &col) {
  // The storage class is taken before any accessor runs, because SQLite leaves sqlite3_column_type
  // undefined once a column has been converted.
  return read_stored(sqlite3_column_type(st, i), col, StmtGet{st, i});
}

Value read_cell(const Cell &c, const sql::ColumnDesc &col) {
  return read_stored(c.type, col, CellGet{c});
}

// Copies the value in its own storage class, without looking at the declared type; read_cell
// applies that later through the same code as a live row. Text and blobs must be copied because
// SQLite's pointers do not survive the next step.
Cell keep_column(sqlite3_stmt *st, int i) {
  Cell c;
  c.type = sqlite3_column_type(st, i);
  switch (c.type) {
    case SQLITE_INTEGER:
      c.i = sqlite3_column_int64(st, i);
      break;
    case SQLITE_FLOAT:
      c.d = sqlite3_column_double(st, i);
      break;
    case SQLITE_TEXT: {
      const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
      c.s.assign(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
      break;
    }
    case SQLITE_BLOB: {
      const char *b = static_cast<const char *>(sqlite3_column_blob(st, i));
      c.s.assign(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
      break;
    }
    // For a null, the type alone is the whole cell.
    default:
      break;
  }
  return c;
}

}  // namespace esql
