// Host variables to storage forms and back, converted the server-side way.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "esql/internal/exec_p.h"
#include "esql/internal/row_p.h"
#include "esql/internal/status_p.h"
#include "esql/value/value.h"

namespace esql {

namespace {

bool is_text_type(int t) {
  switch (t) {
    case SQLCHAR:
    case SQLNCHAR:
    case SQLVCHAR:
    case SQLNVCHAR:
    case CCHARTYPE:
    case CSTRINGTYPE:
    case CVCHARTYPE:
    case CFIXCHARTYPE:
      return true;
    default:
      return false;
  }
}

int plain_type(int16_t sqltype) {
  int t = sqltype;
  if (t >= SQLNONULL && t < SQLNONULL + SQLMAXTYPES) t &= SQLTYPE;
  return t;
}

void check(int rc) {
  if (rc < 0) throw Error(rc);
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text form of a value, as a server converts it to a character column.
std::string_view to_text(const Value &v, std::string &buf) {
  switch (v.kind) {
    case Value::Text:
    case Value::Bytes:
      return v.text;
    case Value::Int:
      buf = std::to_string(v.i);
      return buf;
    case Value::Real: {
      dec_t d;
      check(dec_from_double(v.d, d));
      buf = dec_to_text(d);
      return buf;
    }
    case Value::Dec:
      buf = dec_to_text(v.dec);
      return buf;
    case Value::Date:
      check(date_format(static_cast<int32_t>(v.i), buf));
      return buf;
    case Value::Dtime:
      check(dt_to_ansi(v.dt, buf));
      return buf;
    case Value::Intrvl:
      check(iv_to_ansi(v.iv, buf));
      return buf;
    case Value::Null:
      break;
  }
  buf.clear();
  return buf;
}

dec_t to_dec(const Value &v) {
  dec_t d{};
  switch (v.kind) {
    case Value::Int:
      dec_from_int64(v.i, d);
      return d;
    case Value::Real:
      check(dec_from_double(v.d, d));
      return d;
    case Value::Dec:
      return v.dec;
    case Value::Date:
      dec_from_int64(v.i, d);
      return d;
    case Value::Text:
      check(dec_from_text(trim_blanks(v.text), d));
      return d;
    default:
      throw Error(kDtBadConversion);
  }
}

int64_t to_int(const Value &v, int64_t limit, int range_code) {
  int64_t r = 0;
  switch (v.kind) {
    case Value::Int:
    case Value::Date:
      r = v.i;
      break;
    case Value::Real: {
      double x = std::round(v.d);
      if (!std::isfinite(x) || x > 9.2e18 || x < -9.2e18) throw Error(range_code);
      r = static_cast<int64_t>(x);
      break;
    }
    case Value::Dec:
    case Value::Text: {
      dec_t d = to_dec(v);
      dec_round(d, 0);
      if (dec_to_int64(d, r) < 0) throw Error(range_code);
      break;
    }
    default:
      throw Error(kDtBadConversion);
  }
  if (r > limit || r < -limit) throw Error(range_code);
  return r;
}

double to_double(const Value &v) {
  switch (v.kind) {
    case Value::Int:
    case Value::Date:
      return static_cast<double>(v.i);
    case Value::Real:
      return v.d;
    case Value::Dec:
    case Value::Text: {
      double x = 0;
      check(dec_to_double(to_dec(v), x));
      return x;
    }
    default:
      throw Error(kDtBadConversion);
  }
}

int32_t to_date(const Value &v) {
  switch (v.kind) {
    case Value::Date:
    case Value::Int:
      if (v.i < kDateMin || v.i > kDateMax) throw Error(kBadDayNumber);
      return static_cast<int32_t>(v.i);
    case Value::Text: {
      int32_t day = 0;
      check(date_parse(trim_blanks(v.text), day));
      return day;
    }
    case Value::Dtime: {
      int32_t day = 0;
      check(dt_to_date(v.dt, day));
      return day;
    }
    default:
      throw Error(kDtBadConversion);
  }
}

dtime_t to_dtime(const Value &v, int16_t qual) {
  dtime_t out{};
  out.dt_qual = qual;
  switch (v.kind) {
    case Value::Dtime:
      if (v.dt.dt_qual == qual) return v.dt;
      check(dt_extend(v.dt, out));
      return out;
    case Value::Text:
      check(dt_from_ansi(v.text, out));
      return out;
    case Value::Date:
      check(dt_from_date(static_cast<int32_t>(v.i), qual, out));
      return out;
    default:
      throw Error(kDtBadConversion);
  }
}

intrvl_t to_intrvl(const Value &v, int16_t qual) {
  intrvl_t out{};
  out.in_qual = qual;
  switch (v.kind) {
    case Value::Intrvl:
      if (v.iv.in_qual == qual) return v.iv;
      check(iv_extend(v.iv, out));
      return out;
    case Value::Text:
      check(iv_from_ansi(v.text, out));
      return out;
    default:
      throw Error(kDtBadConversion);
  }
}

void bind_dec(sqlite3_stmt *st, int idx, const dec_t &d) {
  // Up to 15 significant digits a double holds exactly enough to come back
  // after rounding to the column's scale; longer values keep every digit.
  if (dec_significant_digits(d) <= 15) {
    double x = 0;
    check(dec_to_double(d, x));
    sqlite3_bind_double(st, idx, x);
  } else {
    std::string t = dec_to_text(d);
    sqlite3_bind_text(st, idx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
}

void bind_text(sqlite3_stmt *st, int idx, std::string_view t) {
  sqlite3_bind_text(st, idx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

std::size_t varchar_max(int32_t sqllen) {
  // VARCHAR lengths may arrive as min * 256 + max, as syscolumns keeps them.
  return static_cast<std::size_t>(sqllen > 255 ? (sqllen & 255) : sqllen);
}

// The fast way back from a REAL written for DECIMAL(p, scale): the stored
// double is the nearest one to a value with `scale` places, so value *
// 10^scale lies within rounding noise of an integer, whose digits are the
// decimal's.  Anything else (a value not written by the runtime) goes the
// exact way through its shortest text.  Returns false then.
inline bool scaled_from_double(double x, int scale, dec_t &out) {
  static constexpr double kPow10[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (static_cast<unsigned>(scale) > 15) return false;
  double scaled = x * kPow10[scale];
  if (!(std::fabs(scaled) < 1e15)) return false;
  double whole = std::nearbyint(scaled);
  // Off by more than 1e-7 * max(1, |whole|): not a value of this scale.
  double off = std::fabs(scaled - whole);
  if (off > 1e-7 && off > 1e-7 * std::fabs(whole)) return false;
  auto n = static_cast<int64_t>(whole);
  bool negative = n < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  int places = scale;
  if (places % 2) {  // base-100 digits: align the point to a digit pair
    u *= 10;
    ++places;
  }
  out = dec_t{};
  if (u == 0) {
    out.dec_pos = 1;
    return true;
  }
  // Base-100 digits written from the end of the first half, most
  // significant first once done; the zero second half lets them be copied
  // out in one block.
  char digits[2 * DECSIZE] = {};
  int first = DECSIZE;
  while (u > 0) {
    digits[--first] = static_cast<char>(u % 100);
    u /= 100;
  }
  int count = DECSIZE - first;
  int frac_pairs = places / 2;
  int last = DECSIZE;  // least significant zero pairs are dropped
  while (digits[last - 1] == 0) --last;
  out.dec_pos = negative ? 0 : 1;
  out.dec_exp = static_cast<int16_t>(count - frac_pairs);
  out.dec_ndgts = static_cast<int16_t>(last - first);
  std::memcpy(out.dec_dgts, digits + first, sizeof out.dec_dgts);
  return true;
}

// The fast way from a stored DATETIME text, which the runtime wrote in the
// fixed-width ANSI form of the column's qualifier.  Any text that does not
// have exactly that shape goes through the full parser.
bool dtime_from_stored(std::string_view text, int16_t qual, dtime_t &out) {
  DtimeReader read = dtime_reader(qual);
  return read != nullptr && read(text, qual, out);
}

// A value stored as column storage `type` (SQLite class) read by the
// declared Informix type.
template <class Get>
Value read_stored(int storage, const sql::ColumnDesc &col, Get &&get) {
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
        if (iv_from_count(get.i(), static_cast<int16_t>(col.sqllen), v.iv) == 0) {
          v.kind = Value::Intrvl;
          return v;
        }
      }
      break;
    case SQLDECIMAL:
    case SQLMONEY: {
      int scale = col.sqllen & 255;
      if (storage == SQLITE_FLOAT) {
        if (scale == kDecFloating || !scaled_from_double(get.d(), scale, v.dec)) {
          check(dec_from_double(get.d(), v.dec));
          if (scale != kDecFloating) dec_round(v.dec, scale);
        }
      } else if (storage == SQLITE_INTEGER) {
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

struct StmtGet {
  sqlite3_stmt *st;
  int i_;
  int64_t i() const { return sqlite3_column_int64(st, i_); }
  double d() const { return sqlite3_column_double(st, i_); }
  std::string_view text() const {
    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i_));
    return {t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i_))};
  }
  std::string_view blob() const {
    const char *b = static_cast<const char *>(sqlite3_column_blob(st, i_));
    return {b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i_))};
  }
};

struct CellGet {
  const Cell &c;
  int64_t i() const { return c.i; }
  double d() const { return c.d; }
  std::string_view text() const { return c.s; }
  std::string_view blob() const { return c.s; }
};

// Short copies and blank fills done in place with overlapping word moves;
// the values of most character columns are a few dozen bytes, where a
// library call costs as much as the copy.
inline void copy_bytes(char *dst, const char *src, std::size_t n) {
  auto two = [&](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, src, sizeof head);
    std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
    std::memcpy(dst, &head, sizeof head);
    std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
  };
  struct Word16 {
    uint64_t a, b;
  };
  if (n > 32) {
    std::memcpy(dst, src, n);
  } else if (n >= 16) {
    two(Word16{});
  } else if (n >= 8) {
    two(uint64_t{});
  } else if (n >= 4) {
    two(uint32_t{});
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
  }
}

inline void fill_blanks(char *dst, std::size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  if (n > 16) {
    std::memset(dst, ' ', n);
  } else if (n >= 8) {
    std::memcpy(dst, &kBlanks, 8);
    std::memcpy(dst + n - 8, &kBlanks, 8);
  } else if (n >= 4) {
    std::memcpy(dst, &kBlanks, 4);
    std::memcpy(dst + n - 4, &kBlanks, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = ' ';
  }
}

// Writes text into a character host variable of buffer size `size`: CHAR
// blank-padded to size - 1, VARCHAR as it is; both zero-terminated.
inline bool put_text(ifx_sqlvar_t &var, std::string_view t, bool pad) {
  if (var.sqllen <= 0) return !t.empty();
  std::size_t cap = static_cast<std::size_t>(var.sqllen) - 1;
  bool cut = t.size() > cap;
  std::size_t n = cut ? cap : t.size();
  copy_bytes(var.sqldata, t.data(), n);
  if (pad && n < cap) {
    fill_blanks(var.sqldata + n, cap - n);
    n = cap;
  }
  var.sqldata[n] = '\0';
  if (cut && var.sqlind) *var.sqlind = static_cast<int16_t>(std::min<std::size_t>(t.size(), 32767));
  return cut;
}

}  // namespace

// ---- DATETIME storage form ------------------------------------------------------

namespace {

// Where the digits and separators of one qualifier's stored text lie.
struct DtimeShape {
  bool valid = false;
  bool odd_fraction = false;  // the last digit pair has one digit and a 0
  int size = 0;               // characters of the text
  int int_pairs = 0;          // base-100 digits before the fraction
  int pairs = 0;              // base-100 digits in all
  int seps = 0;
  int pair_at[13] = {};  // where each digit pair starts
  int sep_at[6] = {};
  char sep[6] = {};  // the separator expected at sep_at
};

constexpr DtimeShape dtime_shape(int first, int last) {
  DtimeShape l;
  if (first > TU_SECOND || last < first || last > TU_F5 || (first % 2) ||
      (last <= TU_SECOND && (last % 2)))
    return l;
  constexpr char kSep[] = {0, 0, '-', 0, '-', 0, ' ', 0, ':', 0, ':'};
  int pos = 0;
  auto separator = [&](char c) {
    l.sep_at[l.seps] = pos++;
    l.sep[l.seps++] = c;
  };
  auto digits = [&](int count) {  // count digits from pos, in pairs
    for (int k = 0; k < count; k += 2) {
      l.pair_at[l.pairs++] = pos;
      pos += std::min(2, count - k);
    }
  };
  for (int f = first; f <= std::min(last, int{TU_SECOND}); f += 2) {
    if (f != first) separator(kSep[f]);
    digits(f == TU_YEAR ? 4 : 2);
  }
  l.int_pairs = l.pairs;
  if (last > TU_SECOND) {
    separator('.');
    digits(last - TU_SECOND);
    l.odd_fraction = (last - TU_SECOND) % 2 != 0;
  }
  l.size = pos;
  l.valid = true;
  return l;
}

// Eight characters of a stored text are checked at once: with the bytes
// expected ('0' where a digit goes, the separator elsewhere) subtracted,
// each byte must come out at most 9 where a digit goes and 0 where a
// separator does.  A byte below the one expected borrows from the byte
// above it, but is itself seen as bad first.  The same difference, times
// ten plus itself shifted down a byte, holds in each byte the value of the
// digit pair starting there (the last byte of a chunk lacks its second
// digit, so chunks start every seven characters).
struct DtimeChunks {
  static constexpr int kMax = 5;
  int count = 0;
  int at[kMax] = {};
  uint64_t expect[kMax] = {};
  uint64_t adjust[kMax] = {};  // per byte 0x7F - the largest value allowed
  int pair_chunk[13] = {};     // the chunk each digit pair is read from
  int pair_shift[13] = {};
};

constexpr DtimeChunks dtime_chunks(const DtimeShape &s) {
  DtimeChunks c;
  if (s.size < 8) return c;
  for (int at = 0; at <= s.size - 8; at += 7) c.at[c.count++] = at;
  if (c.at[c.count - 1] != s.size - 8) c.at[c.count++] = s.size - 8;
  for (int k = 0; k < c.count; ++k) {
    for (int b = 0; b < 8; ++b) {
      char e = '0';
      uint64_t adj = 0x7F - 9;
      for (int j = 0; j < s.seps; ++j) {
        if (s.sep_at[j] == c.at[k] + b) {
          e = s.sep[j];
          adj = 0x7F;
        }
      }
      c.expect[k] |= uint64_t{static_cast<unsigned char>(e)} << (8 * b);
      c.adjust[k] |= adj << (8 * b);
    }
  }
  for (int j = 0; j < s.pairs; ++j) {
    int p = s.pair_at[j];
    for (int k = 0; k < c.count; ++k) {
      if (p - c.at[k] >= 0 && p - c.at[k] <= 6) {
        c.pair_chunk[j] = k;
        c.pair_shift[j] = 8 * (p - c.at[k]);
        break;
      }
    }
  }
  return c;
}

template <int First, int Last>
inline constexpr DtimeShape kDtimeShape = dtime_shape(First, Last);
template <int First, int Last>
inline constexpr DtimeChunks kDtimeChunks = dtime_chunks(kDtimeShape<First, Last>);

// The digits of the text, joined, are the dtime_t's decimal: the integral
// fields before the point, the fraction after it, in base-100 pairs.  The
// shape is a constant here, so the loops unroll into straight-line code.
template <int First, int Last>
bool read_dtime_shape(std::string_view text, int16_t qual, dtime_t &out) {
  constexpr const DtimeShape &kShape = kDtimeShape<First, Last>;
  constexpr const DtimeChunks &kChunks = kDtimeChunks<First, Last>;
  if (text.size() != static_cast<std::size_t>(kShape.size)) return false;
  const auto *t = reinterpret_cast<const unsigned char *>(text.data());
  // Zero beyond the last pair, so the digits copy out in one block.
  char pairs[DECSIZE + 16] = {};
  constexpr int kFull = kShape.pairs - (kShape.odd_fraction ? 1 : 0);
  if constexpr (kChunks.count > 0) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t value[DtimeChunks::kMax];
    uint64_t bad = 0;
    for (int k = 0; k < kChunks.count; ++k) {
      uint64_t x;
      std::memcpy(&x, t + kChunks.at[k], sizeof x);
      if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
      uint64_t d = x - kChunks.expect[k];
      bad |= (((d & ~kHigh) + kChunks.adjust[k]) | d) & kHigh;
      value[k] = d * 10 + (d >> 8);
    }
    if (bad != 0) return false;
    for (int j = 0; j < kFull; ++j)
      pairs[j] = static_cast<char>(value[kChunks.pair_chunk[j]] >> kChunks.pair_shift[j]);
  } else {
    bool bad = false;
    for (int s = 0; s < kShape.seps; ++s)
      bad |= t[kShape.sep_at[s]] != static_cast<unsigned char>(kShape.sep[s]);
    for (int j = 0; j < kShape.pairs; ++j) {
      bad |= static_cast<unsigned char>(t[kShape.pair_at[j]] - '0') > 9;
      if (j < kFull) bad |= static_cast<unsigned char>(t[kShape.pair_at[j] + 1] - '0') > 9;
    }
    if (bad) return false;
    for (int j = 0; j < kFull; ++j)
      pairs[j] = static_cast<char>(t[kShape.pair_at[j]] * 10 + t[kShape.pair_at[j] + 1] - '0' * 11);
  }
  if constexpr (kShape.odd_fraction)
    pairs[kFull] = static_cast<char>((t[kShape.pair_at[kFull]] - '0') * 10);
  out = dtime_t{};
  out.dt_qual = qual;
  dec_t &d = out.dt_dec;
  d.dec_pos = 1;
  int lo = 0, hi = kShape.pairs;
  while (lo < hi && pairs[lo] == 0) ++lo;
  while (hi > lo && pairs[hi - 1] == 0) --hi;
  if (lo == hi) return true;  // zero
  d.dec_exp = static_cast<int16_t>(kShape.int_pairs - lo);
  d.dec_ndgts = static_cast<int16_t>(hi - lo);
  std::memcpy(d.dec_dgts, pairs + lo, sizeof d.dec_dgts);
  return true;
}

template <int Code>
constexpr DtimeReader reader_for() {
  constexpr int kFirst = Code >> 4, kLast = Code & 15;
  if constexpr (kDtimeShape<kFirst, kLast>.valid) {
    return read_dtime_shape<kFirst, kLast>;
  } else {
    return nullptr;
  }
}

template <int... Codes>
constexpr std::array<DtimeReader, sizeof...(Codes)> reader_table(
    std::integer_sequence<int, Codes...>) {
  return {reader_for<Codes>()...};
}

// Indexed by first field * 16 + last field.
constexpr auto kDtimeReaders = reader_table(std::make_integer_sequence<int, 256>{});

}  // namespace

DtimeReader dtime_reader(int16_t qual) {
  return kDtimeReaders[static_cast<std::size_t>(TU_START(qual) * 16 + TU_END(qual))];
}

// ---- LocatorBuffers ------------------------------------------------------------

LocatorBuffers::~LocatorBuffers() {
  for (char *b : blocks_) std::free(b);
}

char *LocatorBuffers::provide(ifx_loc_t &loc, std::size_t n) {
  auto it = std::find(blocks_.begin(), blocks_.end(), loc.loc_buffer);
  if (it != blocks_.end()) {
    char *grown = static_cast<char *>(std::realloc(*it, n));
    if (grown == nullptr) throw Error(-1211);
    *it = grown;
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
  if (type == SQLNULL || data == nullptr || (var.sqlind && *var.sqlind < 0)) return v;
  if (is_text_type(type)) {
    // The NULL form of character buffers takes two bytes; a one-byte buffer
    // can only hold the empty text.
    if (var.sqllen != 1 && data[0] == '\0' && data[1] == 1) return v;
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
    bool text = type == SQLTEXT || (type == CLOCATORTYPE && loc->loc_type == SQLTEXT);
    v.kind = text ? Value::Text : Value::Bytes;
    std::size_t n = loc->loc_size > 0 ? static_cast<std::size_t>(loc->loc_size) : 0;
    v.text = std::string_view(loc->loc_buffer ? loc->loc_buffer : "", loc->loc_buffer ? n : 0);
    return v;
  }
  if (value_is_null(type, data)) return v;
  switch (type) {
    case SQLSMINT:
    case CSHORTTYPE: {
      int16_t x;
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

// ---- Value -> storage ------------------------------------------------------------

void bind_value(sqlite3_stmt *st, int idx, const Value &v, const sql::ColumnDesc &expected,
                const ConvertContext &ctx) {
  if (v.kind == Value::Null) {
    sqlite3_bind_null(st, idx);
    return;
  }
  std::string buf;
  switch (expected.sqltype) {
    case SQLCHAR:
    case SQLNCHAR: {
      std::string_view t = to_text(v, buf);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      if (expected.sqllen > 0 && t.size() > static_cast<std::size_t>(expected.sqllen)) {
        if (ctx.ansi) throw Error(-1279);
        t = t.substr(0, static_cast<std::size_t>(expected.sqllen));
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      }
      bind_text(st, idx, t);
      return;
    }
    case SQLVCHAR:
    case SQLNVCHAR: {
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
      sqlite3_bind_double(st, idx, static_cast<double>(static_cast<float>(to_double(v))));
      return;
    case SQLDECIMAL:
    case SQLMONEY: {
      dec_t d = to_dec(v);
      dec_t fitted{};
      if (expected.sqllen > 0) {
        check(dec_fit_word(d, expected.sqllen, fitted));
      } else {
        fitted = d;
      }
      bind_dec(st, idx, fitted);
      return;
    }
    case SQLDATE:
      sqlite3_bind_int64(st, idx, to_date(v));
      return;
    case SQLDTIME: {
      int16_t qual = static_cast<int16_t>(expected.sqllen);
      if (qual == 0) qual = v.kind == Value::Dtime ? v.dt.dt_qual : TU_DTENCODE(TU_YEAR, TU_F5);
      dtime_t dt = to_dtime(v, qual);
      check(dt_to_ansi(dt, buf));
      bind_text(st, idx, buf);
      return;
    }
    case SQLINTERVAL: {
      int16_t qual = static_cast<int16_t>(expected.sqllen);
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
  return read_stored(sqlite3_column_type(st, i), col, StmtGet{st, i});
}

Value read_cell(const Cell &c, const sql::ColumnDesc &col) {
  return read_stored(c.type, col, CellGet{c});
}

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
    default:
      break;
  }
  return c;
}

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
      loc->loc_indicator = -1;
      loc->loc_size = 0;
    } else if (is_text_type(type) && var.sqllen < 2) {
      if (var.sqllen == 1) data[0] = '\0';
    } else if (value_set_null(type, data) < 0) {
      throw Error(kDtBadConversion);
    }
    return false;
  }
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
      if (loc->loc_bufsize < 0 || (loc->loc_buffer == nullptr && loc->loc_bufsize == 0)) {
        char *b = locs.provide(*loc, n + 1);
        std::memcpy(b, t.data(), n);
        b[n] = '\0';
        loc->loc_bufsize = -1;
      } else {
        std::size_t cap = static_cast<std::size_t>(loc->loc_bufsize);
        cut = n > cap;
        n = std::min(n, cap);
        if (n > 0) std::memcpy(loc->loc_buffer, t.data(), n);
      }
      loc->loc_size = static_cast<int32_t>(n);
      loc->loc_indicator = 0;
      loc->loc_status = 0;
      if (type != CLOCATORTYPE) loc->loc_type = static_cast<int16_t>(type);
      return cut;
    }
    default:
      throw Error(kDtBadConversion);
  }
}

// ---- The cursor's fetch path ------------------------------------------------------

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
