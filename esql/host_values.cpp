// Host variables read into Values and written from them, by the host
// variable's type; the locator buffers the runtime allocates for them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "esql/internal/convert_p.h"
#include "esql/internal/host_text_p.h"
#include "esql/internal/row_p.h"
#include "esql/value/value.h"

namespace esql {

// ---- LocatorBuffers ------------------------------------------------------------

LocatorBuffers::~LocatorBuffers() {
  // Frees each block handed out, so a locator that still points at one must not be read once this
  // object is gone.
  for (char *b : blocks_) std::free(b);
}

// A buffer is resized only if its address is in blocks_, that is, if this object allocated it. Any
// other pointer, null included, gets a new block and is neither freed nor resized here.
char *LocatorBuffers::provide(ifx_loc_t &loc, std::size_t n) {
  auto it = std::find(blocks_.begin(), blocks_.end(), loc.loc_buffer);
  if (it != blocks_.end()) {
    char *grown = static_cast<char *>(std::realloc(*it, n));
    // A failed realloc leaves the old block valid and still listed, so throwing before the entry
    // is overwritten lets the destructor free it.
    if (grown == nullptr) throw Error(-1211);
    *it = grown;
    // The block may have moved, so list and locator must both take the new address: the next call
    // finds the block by comparing them.
    loc.loc_buffer = grown;
    return grown;
  }
  char *fresh = static_cast<char *>(std::malloc(n));
  if (fresh == nullptr) throw Error(-1211);
  blocks_.push_back(fresh);
  loc.loc_buffer = fresh;
  return fresh;
}

// ---- Host -> Value -------------------------------------------------------------

Value read_host(const ifx_sqlvar_t &var) {
  Value v;
  int type = plain_type(var.sqltype);
  const char *data = var.sqldata;
  // These cases return the default Value, which stands for NULL. The indicator is tested before
  // the data, so a negative one wins whatever the buffer holds.
  if (type == SQLNULL || data == nullptr || (var.sqlind && *var.sqlind < 0)) return v;
  if (is_text_type(type)) {
    // The NULL form of character buffers takes two bytes; a one-byte buffer
    // can only hold the empty text.
    if (var.sqllen != 1 && data[0] == '\0' && data[1] == 1) return v;
    // A fixed-length host counts in full, trailing blanks and zero bytes included. The others end
    // at the first zero byte, looked for within sqllen when that is positive: "ab" in a ten-byte
    // buffer gives 2. Without a length the text must be terminated.
    std::size_t n = type == CFIXCHARTYPE ? static_cast<std::size_t>(std::max(var.sqllen, 0))
                    : var.sqllen > 0     ? strnlen(data, static_cast<std::size_t>(var.sqllen))
                                         : std::strlen(data);
    v.kind = Value::Text;
    v.text = std::string_view(data, n);
    return v;
  }
  if (type == SQLBYTES || type == SQLTEXT || type == CLOCATORTYPE) {
    const auto *loc = reinterpret_cast<const ifx_loc_t *>(data);
    if (loc->loc_indicator == -1) return v;
    if (loc->loc_loctype != LOCMEMORY) throw Error(-451, 0, std::to_string(loc->loc_loctype));
    // A plain locator variable tells its kind only through loc_type: SQLTEXT reads as text,
    // anything else as bytes.
    bool text = type == SQLTEXT || (type == CLOCATORTYPE && loc->loc_type == SQLTEXT);
    v.kind = text ? Value::Text : Value::Bytes;
    // A negative size counts as 0, and a missing buffer gives an empty value, not NULL; only the
    // indicator makes a locator NULL.
    std::size_t n = loc->loc_size > 0 ? static_cast<std::size_t>(loc->loc_size) : 0;
    v.text = std::string_view(loc->loc_buffer ? loc->loc_buffer : "", loc->loc_buffer ? n : 0);
    return v;
  }
  // Text and locators have returned by now, since they carry NULL in their own ways; the remaining
  // types mark it within the data itself.
  if (value_is_null(type, data)) return v;
  switch (type) {
    case SQLSMINT:
    case CSHORTTYPE: {
      int16_t x;
      // Copied rather than dereferenced, because sqldata is a char pointer with no promise of
      // alignment; the cases below do the same.
      std::memcpy(&x, data, sizeof x);
      v.kind = Value::Int;
      v.i = x;
      return v;
    }
    case SQLINT:
    case SQLSERIAL:
    case CINTTYPE: {
      int32_t x;
      std::memcpy(&x, data, sizeof x);
      v.kind = Value::Int;
      v.i = x;
      return v;
    }
    case CLONGTYPE: {
      long x;
      std::memcpy(&x, data, sizeof x);
      v.kind = Value::Int;
      v.i = x;
      return v;
    }
    case SQLFLOAT:
    case CDOUBLETYPE: {
      std::memcpy(&v.d, data, sizeof v.d);
      v.kind = Value::Real;
      return v;
    }
    case SQLSMFLOAT:
    case CFLOATTYPE: {
      float x;
      std::memcpy(&x, data, sizeof x);
      v.kind = Value::Real;
      v.d = x;
      return v;
    }
    case SQLDECIMAL:
    case SQLMONEY:
    case CDECIMALTYPE:
    case CMONEYTYPE:
      std::memcpy(&v.dec, data, sizeof v.dec);
      v.kind = Value::Dec;
      return v;
    case SQLDATE:
    case CDATETYPE: {
      int32_t x;
      std::memcpy(&x, data, sizeof x);
      v.kind = Value::Date;
      v.i = x;
      return v;
    }
    case SQLDTIME:
    case CDTIMETYPE:
      std::memcpy(&v.dt, data, sizeof v.dt);
      // A qualifier in the host value wins; 0 means it has none, and sqllen supplies it. Intervals
      // below follow the same rule.
      if (v.dt.dt_qual == 0) v.dt.dt_qual = static_cast<int16_t>(var.sqllen);
      v.kind = Value::Dtime;
      return v;
    case SQLINTERVAL:
    case CINVTYPE:
      std::memcpy(&v.iv, data, sizeof v.iv);
      if (v.iv.in_qual == 0) v.iv.in_qual = static_cast<int16_t>(var.sqllen);
      v.kind = Value::Intrvl;
      return v;
    default:
      throw Error(kDtBadConversion);
  }
}

// Returns true only when text or locator data was cut to fit, which deliver gathers over the row
// into one warning. NULL is settled before the switch, so the cases there see real values only.
bool write_host(ifx_sqlvar_t &var, const Value &v, const sql::ColumnDesc &col,
                LocatorBuffers &locs) {
  int type = plain_type(var.sqltype);
  char *data = var.sqldata;
  if (data == nullptr) throw Error(kDtBadConversion);
  bool locator = type == SQLBYTES || type == SQLTEXT || type == CLOCATORTYPE;
  if (v.kind == Value::Null) {
    if (var.sqlind) *var.sqlind = -1;
    if (locator) {
      auto *loc = reinterpret_cast<ifx_loc_t *>(data);
      // The same mark read_host tests, so a NULL fetched into a locator reads back as NULL. Its
      // buffer is left alone.
      loc->loc_indicator = -1;
      loc->loc_size = 0;
    } else if (is_text_type(type) && var.sqllen < 2) {
      // Too short for the two-byte NULL form: one byte gets the empty text, and with sqllen 0
      // nothing is written, so only the indicator can tell of the NULL.
      if (var.sqllen == 1) data[0] = '\0';
    } else if (value_set_null(type, data) < 0) {
      throw Error(kDtBadConversion);
    }
    return false;
  }
  // Clears a -1 left by an earlier row.
  if (var.sqlind) *var.sqlind = 0;
  std::string buf;
  switch (type) {
    case SQLCHAR:
    case SQLNCHAR:
    case CCHARTYPE:
      return put_text(var, to_text(v, buf), true);
    case SQLVCHAR:
    case SQLNVCHAR:
    case CVCHARTYPE:
      return put_text(var, to_text(v, buf), false);
    case CSTRINGTYPE: {
      std::string_view t = to_text(v, buf);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      return put_text(var, t, false);
    }
    case CFIXCHARTYPE: {
      std::string_view t = to_text(v, buf);
      std::size_t cap = static_cast<std::size_t>(std::max(var.sqllen, 0));
      // Blank-padded with no terminator: "abc" fills five bytes as "abc" and two blanks, while two
      // bytes take "ab" and report a cut.
      std::size_t n = std::min(cap, t.size());
      std::memcpy(data, t.data(), n);
      std::memset(data + n, ' ', cap - n);
      return t.size() > cap;
    }
    case SQLSMINT:
    case CSHORTTYPE: {
      auto x = static_cast<int16_t>(to_int(v, 32767, kSmallintRange));
      std::memcpy(data, &x, sizeof x);
      return false;
    }
    case SQLINT:
    case SQLSERIAL:
    case CINTTYPE: {
      auto x = static_cast<int32_t>(to_int(v, 2147483647, kIntegerRange));
      std::memcpy(data, &x, sizeof x);
      return false;
    }
    case CLONGTYPE: {
      auto x = static_cast<long>(to_int(v, INT64_MAX, kIntegerRange));
      std::memcpy(data, &x, sizeof x);
      return false;
    }
    case SQLFLOAT:
    case CDOUBLETYPE: {
      double x = to_double(v);
      std::memcpy(data, &x, sizeof x);
      return false;
    }
    case SQLSMFLOAT:
    case CFLOATTYPE: {
      auto x = static_cast<float>(to_double(v));
      std::memcpy(data, &x, sizeof x);
      return false;
    }
    case SQLDECIMAL:
    case SQLMONEY:
    case CDECIMALTYPE:
    case CMONEYTYPE: {
      dec_t d = to_dec(v);
      std::memcpy(data, &d, sizeof d);
      return false;
    }
    case SQLDATE:
    case CDATETYPE: {
      int32_t x = to_date(v);
      std::memcpy(data, &x, sizeof x);
      return false;
    }
    case SQLDTIME:
    case CDTIMETYPE: {
      dtime_t host;
      std::memcpy(&host, data, sizeof host);
      // The host value is read before it is overwritten, so its qualifier must be set or 0
      // beforehand. After it comes sqllen, then the column's own qualifier if that is a DATETIME.
      int16_t qual = host.dt_qual != 0 ? host.dt_qual : static_cast<int16_t>(var.sqllen);
      if (qual == 0 && col.sqltype == SQLDTIME) qual = static_cast<int16_t>(col.sqllen);
      dtime_t dt = to_dtime(v, qual);
      std::memcpy(data, &dt, sizeof dt);
      return false;
    }
    case SQLINTERVAL:
    case CINVTYPE: {
      intrvl_t host;
      std::memcpy(&host, data, sizeof host);
      int16_t qual = host.in_qual != 0 ? host.in_qual : static_cast<int16_t>(var.sqllen);
      if (qual == 0 && col.sqltype == SQLINTERVAL) qual = static_cast<int16_t>(col.sqllen);
      intrvl_t iv = to_intrvl(v, qual);
      std::memcpy(data, &iv, sizeof iv);
      return false;
    }
    case SQLBYTES:
    case SQLTEXT:
    case CLOCATORTYPE: {
      auto *loc = reinterpret_cast<ifx_loc_t *>(data);
      if (loc->loc_loctype != LOCMEMORY) throw Error(-451, 0, std::to_string(loc->loc_loctype));
      std::string_view t = to_text(v, buf);
      bool cut = false;
      std::size_t n = t.size();
      // A negative size, or no buffer and size 0, asks the runtime to allocate; otherwise the
      // program's own buffer is used.
      if (loc->loc_bufsize < 0 || (loc->loc_buffer == nullptr && loc->loc_bufsize == 0)) {
        // The extra byte holds a terminator that loc_size does not count.
        char *b = locs.provide(*loc, n + 1);
        std::memcpy(b, t.data(), n);
        b[n] = '\0';
        // Keeps the locator in allocating mode. Left at 0 with a buffer now set, the next row
        // would take it for a program buffer of capacity 0 and cut everything.
        loc->loc_bufsize = -1;
      } else {
        std::size_t cap = static_cast<std::size_t>(loc->loc_bufsize);
        // Ten bytes into a capacity of 4 store 4, set loc_size to 4 and report a cut; no
        // terminator is added.
        cut = n > cap;
        n = std::min(n, cap);
        if (n > 0) std::memcpy(loc->loc_buffer, t.data(), n);
      }
      loc->loc_size = static_cast<int32_t>(n);
      loc->loc_indicator = 0;
      loc->loc_status = 0;
      // A plain locator keeps the loc_type the program set, which read_host relies on to tell text
      // from bytes.
      if (type != CLOCATORTYPE) loc->loc_type = static_cast<int16_t>(type);
      return cut;
    }
    default:
      throw Error(kDtBadConversion);
  }
}

}  // namespace esql
