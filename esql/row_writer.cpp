// The cursor's fetch path: stored rows written into an output descriptor
// with the conversion of each column chosen once.
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "esql/internal/convert_p.h"
#include "esql/internal/exec_p.h"
#include "esql/internal/host_text_p.h"
#include "esql/internal/row_p.h"
#include "esql/internal/stored_forms_p.h"
#include "esql/value/value.h"

namespace esql {

namespace {

using Slot = RowWriter::Slot;

// Declared types whose INTEGER or REAL storage read_stored turns into
// something other than a plain number (Dec, Intrvl).
bool numeric_storage_is_plain(int coltype) {
  return coltype != SQLDECIMAL && coltype != SQLMONEY && coltype != SQLINTERVAL;
}
// Declared types whose TEXT storage read_stored turns into something other
// than text (Dec, Dtime).
bool text_storage_is_plain(int coltype) {
  return coltype != SQLDECIMAL && coltype != SQLMONEY && coltype != SQLDTIME;
}

std::string_view value_text(sqlite3_value *v) {
  const char *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
  return {t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

template <class T>
void store(ifx_sqlvar_t &var, T x) {
  std::memcpy(var.sqldata, &x, sizeof x);
  if (var.sqlind) *var.sqlind = 0;
}

// Each writer below takes one storage class into a host variable that has
// a buffer, and leaves everything else, NULL included, to the general path
// (returning false, having written nothing).  Their results are
// write_host's for the same value.  Each is used once, inside
// RowWriter::write, where it is inlined.

// INTEGER storage into a signed integer of T's width.  The most negative
// value of each width is its NULL form, outside the range.
template <class T>
bool write_integer(sqlite3_value *v, int storage, ifx_sqlvar_t &var) {
  if (storage != SQLITE_INTEGER) return false;
  int64_t x = sqlite3_value_int64(v);
  constexpr int64_t kMax = std::numeric_limits<T>::max();
  if (x > kMax || x < -kMax) return false;
  store(var, static_cast<T>(x));
  return true;
}

template <class T>
bool write_floating(sqlite3_value *v, int storage, ifx_sqlvar_t &var) {
  if (storage == SQLITE_FLOAT) {
    store(var, static_cast<T>(sqlite3_value_double(v)));
  } else if (storage == SQLITE_INTEGER) {
    store(var, static_cast<T>(static_cast<double>(sqlite3_value_int64(v))));
  } else {
    return false;
  }
  return true;
}

enum class TextForm { Padded, AsIs, Trimmed };

template <TextForm form>
bool write_text(sqlite3_value *v, int storage, ifx_sqlvar_t &var, bool &cut) {
  if (storage != SQLITE_TEXT) return false;
  std::string_view t = value_text(v);
  if (var.sqlind) *var.sqlind = 0;
  if constexpr (form == TextForm::Trimmed) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  }
  cut |= put_text(var, t, form == TextForm::Padded);
  return true;
}

bool write_decimal(sqlite3_value *v, int storage, ifx_sqlvar_t &var, const Slot &slot) {
  dec_t d{};
  if (storage == SQLITE_FLOAT) {
    if (!scaled_from_double(sqlite3_value_double(v), slot.scale, d)) return false;
  } else if (storage == SQLITE_INTEGER) {
    dec_from_int64(sqlite3_value_int64(v), d);
  } else {
    return false;
  }
  store(var, d);
  return true;
}

bool write_date(sqlite3_value *v, int storage, ifx_sqlvar_t &var) {
  if (storage != SQLITE_INTEGER) return false;
  int64_t x = sqlite3_value_int64(v);
  if (x < kDateMin || x > kDateMax) return false;
  store(var, static_cast<int32_t>(x));
  return true;
}

bool write_dtime(sqlite3_value *v, int storage, ifx_sqlvar_t &var, const Slot &slot) {
  if (storage != SQLITE_TEXT) return false;
  // The host variable's own qualifier wins, as in write_host; the column's
  // when it has none.
  int16_t qual;
  std::memcpy(&qual, var.sqldata + offsetof(dtime_t, dt_qual), sizeof qual);
  if (qual == 0) qual = static_cast<int16_t>(var.sqllen);
  if (qual == 0) qual = slot.qual;
  if (qual != slot.qual) return false;
  dtime_t dt;
  if (!slot.dtime(value_text(v), qual, dt)) return false;
  store(var, dt);
  return true;
}

Slot choose(const sql::ColumnDesc &col, const ifx_sqlvar_t &var) {
  using Path = RowWriter::Path;
  Slot slot;
  slot.key = RowWriter::key_of(var);
  int coltype = col.sqltype;
  bool plain_num = numeric_storage_is_plain(coltype);
  bool plain_text = text_storage_is_plain(coltype);
  Path path = Path::General;
  switch (plain_type(var.sqltype)) {
    case SQLSMINT:
    case CSHORTTYPE:
      if (plain_num) path = Path::Int16;
      break;
    case SQLINT:
    case SQLSERIAL:
    case CINTTYPE:
      if (plain_num) path = Path::Int32;
      break;
    case CLONGTYPE:
      if (plain_num) path = Path::Int64;
      break;
    case SQLFLOAT:
    case CDOUBLETYPE:
      if (plain_num) path = Path::Double;
      break;
    case SQLSMFLOAT:
    case CFLOATTYPE:
      if (plain_num) path = Path::Float;
      break;
    case SQLCHAR:
    case SQLNCHAR:
    case CCHARTYPE:
      if (plain_text) path = Path::Char;
      break;
    case SQLVCHAR:
    case SQLNVCHAR:
    case CVCHARTYPE:
      if (plain_text) path = Path::Varchar;
      break;
    case CSTRINGTYPE:
      if (plain_text) path = Path::String;
      break;
    case SQLDECIMAL:
    case SQLMONEY:
    case CDECIMALTYPE:
    case CMONEYTYPE:
      slot.scale = col.sqllen & 255;
      if ((coltype == SQLDECIMAL || coltype == SQLMONEY) && slot.scale != kDecFloating)
        path = Path::Decimal;
      break;
    case SQLDATE:
    case CDATETYPE:
      if (plain_num) path = Path::Date;
      break;
    case SQLDTIME:
    case CDTIMETYPE:
      if (coltype == SQLDTIME) {
        slot.qual = static_cast<int16_t>(col.sqllen);
        slot.dtime = dtime_reader(slot.qual);
        if (slot.dtime != nullptr) path = Path::Dtime;
      }
      break;
    default:
      break;
  }
  slot.path = path;
  return slot;
}

// One value along its slot's path; false when it needs the general path.
bool write_fast(const Slot &slot, sqlite3_value *v, ifx_sqlvar_t &var, bool &cut) {
  using Path = RowWriter::Path;
  int storage = sqlite3_value_type(v);
  switch (slot.path) {
    case Path::General:
      return false;
    case Path::Int16:
      return write_integer<int16_t>(v, storage, var);
    case Path::Int32:
      return write_integer<int32_t>(v, storage, var);
    case Path::Int64:
      return write_integer<long>(v, storage, var);
    case Path::Double:
      return write_floating<double>(v, storage, var);
    case Path::Float:
      return write_floating<float>(v, storage, var);
    case Path::Char:
      return write_text<TextForm::Padded>(v, storage, var, cut);
    case Path::Varchar:
      return write_text<TextForm::AsIs>(v, storage, var, cut);
    case Path::String:
      return write_text<TextForm::Trimmed>(v, storage, var, cut);
    case Path::Decimal:
      return write_decimal(v, storage, var, slot);
    case Path::Date:
      return write_date(v, storage, var);
    case Path::Dtime:
      return write_dtime(v, storage, var, slot);
  }
  return false;
}

}  // namespace

bool RowWriter::write(sqlite3_stmt *st, const std::vector<sql::ColumnDesc> &cols, ifx_sqlda_t &out,
                      LocatorBuffers &app_locs) {
  int n = std::min<int>(out.sqld, static_cast<int>(cols.size()));
  if (n <= 0) return false;
  if (slots_.size() < static_cast<std::size_t>(n)) slots_.resize(static_cast<std::size_t>(n));
  // Held in locals: the stores into host buffers (char*) could otherwise
  // alias the vectors' and the descriptor's fields and force reloads.
  Slot *const slots = slots_.data();
  const sql::ColumnDesc *const descs = cols.data();
  ifx_sqlvar_t *const vars = out.sqlvar;
  bool cut = false;
  for (int i = 0; i < n; ++i) {
    ifx_sqlvar_t &var = vars[i];
    Slot &slot = slots[i];
    if (slot.key != key_of(var)) slot = choose(descs[i], var);
    // The column's value as the statement holds it; valid until the next
    // step, and read here by the thread that stepped it.
    if (slot.path != Path::General && var.sqldata != nullptr &&
        write_fast(slot, sqlite3_column_value(st, i), var, cut))
      continue;
    LocatorBuffers *owned = descriptor_locators(&out);
    cut |= write_host(var, read_column(st, i, descs[i]), descs[i], owned ? *owned : app_locs);
  }
  return cut;
}

}  // namespace esql
