// SQL functions that carry Informix semantics into SQLite: dates as day
// numbers, DATETIME as its ANSI text, INTERVAL as a count of its smallest
// unit (the storage forms of esql/README.md), MATCHES and LIKE, and the
// arithmetic whose failures a server reports (division by zero).
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "esql/internal/sqlite_stmt_p.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/sql/internal/translate_p.h"
#include "esql/sql/translator.h"
#include "esql/value/value.h"

namespace esql::sql {

namespace {

using Ctx = sqlite3_context;
using Val = sqlite3_value;

bool any_null(int n, Val **v) {
  for (int i = 0; i < n; ++i)
    if (sqlite3_value_type(v[i]) == SQLITE_NULL) return true;
  return false;
}

// A value of the given Informix type as fields of a point in time.
int to_fields(Ctx *c, Val *v, int code, int qual, DtFields &f) {
  if (code == SQLDTIME) {
    dtime_t dt{};
    dt.dt_qual = static_cast<int16_t>(qual);
    if (int rc = dt_from_ansi(text_of(v), dt)) return rc;
    return dt_to_fields(dt, f);
  }
  int32_t day = 0;
  if (sqlite3_value_type(v) == SQLITE_TEXT) {
    if (int rc = date_parse(text_of(v), settings_of(session_of(c)), date_today(), day)) return rc;
  } else {
    day = static_cast<int32_t>(sqlite3_value_int64(v));
  }
  Ymd ymd;
  if (int rc = date_to_ymd(day, ymd)) return rc;
  f.year = ymd.year;
  f.month = ymd.month;
  f.day = ymd.day;
  return 0;
}

void f_today(Ctx *c, int, Val **) { sqlite3_result_int64(c, date_today()); }

void f_current(Ctx *c, int, Val **v) {
  dtime_t dt{};
  dt.dt_qual = static_cast<int16_t>(sqlite3_value_int(v[0]));
  dt_current(dt);
  std::string s;
  if (int rc = dt_to_ansi(dt, s)) return fail(c, rc);
  result_text(c, s);
}

void f_user(Ctx *c, int, Val **) { result_text(c, session_of(c).user); }
void f_server(Ctx *c, int, Val **) { result_text(c, session_of(c).dbservername); }

void f_mdy(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  int32_t day = 0;
  if (int rc = date_from_ymd(sqlite3_value_int(v[2]), sqlite3_value_int(v[0]),
                             sqlite3_value_int(v[1]), day))
    return fail(c, rc);
  sqlite3_result_int64(c, day);
}

template <int Which>
void f_part(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  DtFields f;
  if (int rc = to_fields(c, v[0], sqlite3_value_int(v[1]), sqlite3_value_int(v[2]), f))
    return fail(c, rc);
  if (Which == 0) sqlite3_result_int(c, f.day);
  if (Which == 1) sqlite3_result_int(c, f.month);
  if (Which == 2) sqlite3_result_int(c, f.year);
  if (Which == 3) {
    int32_t day = 0;
    if (int rc = date_from_ymd(f.year, f.month, f.day, day)) return fail(c, rc);
    sqlite3_result_int(c, date_weekday(day));
  }
}

void f_date(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  const int code = sqlite3_value_int(v[1]);
  if (code == SQLDATE || (code != SQLDTIME && sqlite3_value_type(v[0]) == SQLITE_INTEGER))
    return sqlite3_result_int64(c, sqlite3_value_int64(v[0]));
  DtFields f;
  if (int rc = to_fields(c, v[0], code, sqlite3_value_int(v[2]), f)) return fail(c, rc);
  int32_t day = 0;
  if (int rc = date_from_ymd(f.year, f.month, f.day, day)) return fail(c, rc);
  sqlite3_result_int64(c, day);
}

// ifx_extend(value, type code, source qualifier, target qualifier)
void f_extend(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  const int code = sqlite3_value_int(v[1]);
  dtime_t in{}, out{};
  out.dt_qual = static_cast<int16_t>(sqlite3_value_int(v[3]));
  int rc = 0;
  if (code == SQLDTIME) {
    in.dt_qual = static_cast<int16_t>(sqlite3_value_int(v[2]));
    rc = dt_from_ansi(text_of(v[0]), in);
  } else {
    int32_t day = 0;
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT)
      rc = date_parse(text_of(v[0]), settings_of(session_of(c)), date_today(), day);
    else
      day = static_cast<int32_t>(sqlite3_value_int64(v[0]));
    if (rc == 0) rc = dt_from_date(day, qual_datetime(TU_YEAR, TU_DAY), in);
  }
  if (rc == 0) rc = dt_extend(in, out);
  std::string s;
  if (rc == 0) rc = dt_to_ansi(out, s);
  if (rc) return fail(c, rc);
  result_text(c, s);
}

// ifx_dt_sub(a, qa, b, qb, result qualifier) -> interval count
void f_dt_sub(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  dtime_t a{}, b{};
  a.dt_qual = static_cast<int16_t>(sqlite3_value_int(v[1]));
  b.dt_qual = static_cast<int16_t>(sqlite3_value_int(v[3]));
  intrvl_t iv{};
  iv.in_qual = static_cast<int16_t>(sqlite3_value_int(v[4]));
  int rc = dt_from_ansi(text_of(v[0]), a);
  if (rc == 0) rc = dt_from_ansi(text_of(v[2]), b);
  if (rc == 0) rc = dt_subtract(a, b, iv);
  int64_t count = 0;
  if (rc == 0) rc = iv_to_count(iv, count);
  if (rc) return fail(c, rc);
  sqlite3_result_int64(c, count);
}

// ifx_dt_add(dt, qual, interval count, interval qual, sign) -> datetime text
void f_dt_add(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  dtime_t dt{}, out{};
  dt.dt_qual = static_cast<int16_t>(sqlite3_value_int(v[1]));
  intrvl_t iv{};
  int rc = dt_from_ansi(text_of(v[0]), dt);
  if (rc == 0)
    rc =
        iv_from_count(sqlite3_value_int64(v[2]), static_cast<int16_t>(sqlite3_value_int(v[3])), iv);
  out.dt_qual = dt.dt_qual;
  if (rc == 0) rc = dt_add_interval(dt, iv, sqlite3_value_int(v[4]), out);
  std::string s;
  if (rc == 0) rc = dt_to_ansi(out, s);
  if (rc) return fail(c, rc);
  result_text(c, s);
}

bool is_zero(Val *v) { return sqlite3_value_double(v) == 0.0; }

void f_div(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  if (is_zero(v[1])) return fail(c, kDivideByZero);
  sqlite3_result_double(c, sqlite3_value_double(v[0]) / sqlite3_value_double(v[1]));
}

// ifx_rowcount(table): the rows of a table of the main database, for
// UPDATE STATISTICS.
void f_rowcount(Ctx *c, int, Val **v) {
  const std::string sql = "SELECT count(*) FROM main." + quote_ident(text_of(v[0]));
  StmtHandle st = prepare_stmt(sqlite3_context_db_handle(c), sql);
  if (st && sqlite3_step(st.get()) == SQLITE_ROW)
    return sqlite3_result_int64(c, sqlite3_column_int64(st.get(), 0));
  sqlite3_result_null(c);
}

// ifx_lpad / ifx_rpad (s, n, pad): s cut or filled with repeats of pad to
// n bytes, on the left or the right.
template <bool Left>
void f_side_pad(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  const std::string_view str = text_of(v[0]);
  const std::string_view pad = text_of(v[2]);
  const int64_t want = sqlite3_value_int64(v[1]);
  if (want <= 0) return result_text(c, std::string());
  if (want > 32767) return fail(c, -1279);  // longer than any character value
  const auto size = static_cast<std::size_t>(want);
  if (str.size() >= size || pad.empty()) return result_text(c, std::string(str.substr(0, size)));
  std::string fill;
  while (fill.size() < size - str.size()) fill += pad;
  fill.resize(size - str.size());
  result_text(c, Left ? fill + std::string(str) : std::string(str) + fill);
}

// ifx_initcap(s): each word's first letter in upper case, the others in
// lower case; a word is a run of letters and digits.
void f_initcap(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  std::string s(text_of(v[0]));
  bool in_word = false;
  for (char &ch : s) {
    const bool alpha = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    const bool alnum = alpha || (ch >= '0' && ch <= '9');
    if (alpha) {
      const bool upper = ch >= 'A' && ch <= 'Z';
      if (!in_word && !upper) ch = static_cast<char>(ch - 'a' + 'A');
      if (in_word && upper) ch = static_cast<char>(ch - 'A' + 'a');
    }
    in_word = alnum;
  }
  result_text(c, s);
}

// ifx_hex(n): an integer as 0x and eight hexadecimal digits (sixteen when
// it does not fit 32 bits), two's complement for negative numbers.
void f_hex(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  const int64_t n = sqlite3_value_int64(v[0]);
  const bool wide = n < INT32_MIN || n > UINT32_MAX;
  const uint64_t bits = wide ? static_cast<uint64_t>(n) : static_cast<uint32_t>(n);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  for (int shift = wide ? 60 : 28; shift >= 0; shift -= 4) out += kDigits[(bits >> shift) & 15];
  result_text(c, out);
}

// ifx_error(code): fails the statement with the server's code.
void f_error(Ctx *c, int, Val **v) { fail(c, sqlite3_value_int(v[0])); }

void f_mod(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  const int64_t b = sqlite3_value_int64(v[1]);
  if (b == 0) return fail(c, kDivideByZero);
  const int64_t a = sqlite3_value_int64(v[0]);
  sqlite3_result_int64(c, (a == INT64_MIN && b == -1) ? 0 : a % b);
}

template <bool Truncate>
void f_round(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  const int places = sqlite3_value_int(v[1]);
  if (places < -32 || places > 32) return fail(c, kDecOverflow);
  const double x = sqlite3_value_double(v[0]);
  const double scale = std::pow(10.0, places);
  const double r = Truncate ? std::trunc(x * scale) / scale : std::round(x * scale) / scale;
  if (sqlite3_value_type(v[0]) == SQLITE_INTEGER && places >= 0)
    return sqlite3_result_int64(c, sqlite3_value_int64(v[0]));
  sqlite3_result_double(c, r);
}

void f_length(Ctx *c, int, Val **v) {
  const int t = sqlite3_value_type(v[0]);
  if (t == SQLITE_NULL) return sqlite3_result_null(c);
  if (t == SQLITE_BLOB) return sqlite3_result_int(c, sqlite3_value_bytes(v[0]));
  std::string_view s = text_of(v[0]);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  sqlite3_result_int64(c, static_cast<int64_t>(s.size()));
}

// Pattern matching over bytes.  MATCHES: * ? [set] [^set], LIKE: % _ ; the
// escape character (backslash by default) makes the next one literal, but
// not inside a bracket set.
bool match(std::string_view s, std::string_view p, char esc, bool matches) {
  const char many = matches ? '*' : '%';
  const char one = matches ? '?' : '_';
  std::size_t si = 0, pi = 0, star_p = std::string_view::npos, star_s = 0;
  while (si < s.size()) {
    bool advanced = false;
    if (pi < p.size()) {
      const char pc = p[pi];
      if (pc == esc && pi + 1 < p.size()) {
        if (p[pi + 1] == s[si]) {
          pi += 2;
          ++si;
          advanced = true;
        }
      } else if (pc == many) {
        star_p = pi++;
        star_s = si;
        continue;
      } else if (pc == one) {
        ++pi;
        ++si;
        advanced = true;
      } else if (matches && pc == '[') {
        std::size_t k = pi + 1;
        bool neg = false;
        if (k < p.size() && p[k] == '^') {
          neg = true;
          ++k;
        }
        bool hit = false;
        const std::size_t first = k;
        while (k < p.size() && (p[k] != ']' || k == first)) {
          if (k + 2 < p.size() && p[k + 1] == '-' && p[k + 2] != ']') {
            if (s[si] >= p[k] && s[si] <= p[k + 2]) hit = true;
            k += 3;
          } else {
            if (s[si] == p[k]) hit = true;
            ++k;
          }
        }
        if (k < p.size() && hit != neg) {
          pi = k + 1;
          ++si;
          advanced = true;
        }
      } else if (pc == s[si]) {
        ++pi;
        ++si;
        advanced = true;
      }
    }
    if (advanced) continue;
    if (star_p == std::string_view::npos) return false;
    pi = star_p + 1;
    si = ++star_s;
  }
  while (pi < p.size() && p[pi] == many) ++pi;
  return pi == p.size();
}

bool escape_of(Val *v, char &esc) {
  const std::string_view e = text_of(v);
  if (e.size() != 1) return false;
  esc = e[0];
  return true;
}

template <bool Matches>
void f_match(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  char esc = '\\';
  if (n > 2 && !escape_of(v[2], esc)) return fail(c, -1213);
  sqlite3_result_int(c, match(text_of(v[0]), text_of(v[1]), esc, Matches) ? 1 : 0);
}

// ifx_pad(value, n): a stored CHAR value blank-padded to its declared
// length n, the value a server holds.  Other values pass unchanged.
void f_pad(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) != SQLITE_TEXT) return sqlite3_result_value(c, v[0]);
  const std::string_view s = text_of(v[0]);
  const int64_t n = sqlite3_value_int64(v[1]);
  if (n <= static_cast<int64_t>(s.size()) || n > 32767) return sqlite3_result_value(c, v[0]);
  std::string r(s);
  r.resize(static_cast<std::size_t>(n), ' ');
  result_text(c, r);
}

// ifx_cmatches / ifx_clike (value, n, pattern [, escape]): a CHAR(n) value
// stored without its trailing blanks matches when the blank-padded value
// does (so 'abc *' and 'abc  ' match a CHAR(5) abc), and also when the value
// without the padding does ('abc' matches too).
template <bool Matches>
void f_char_match(Ctx *c, int n, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[2]) == SQLITE_NULL ||
      (n > 3 && sqlite3_value_type(v[3]) == SQLITE_NULL))
    return sqlite3_result_null(c);
  char esc = '\\';
  if (n > 3 && !escape_of(v[3], esc)) return fail(c, -1213);
  std::string_view s = text_of(v[0]);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  const std::string_view p = text_of(v[2]);
  bool hit = match(s, p, esc, Matches);
  const int64_t len = sqlite3_value_int64(v[1]);
  if (!hit && len > static_cast<int64_t>(s.size()) && len <= 32767) {
    std::string full(s);
    full.resize(static_cast<std::size_t>(len), ' ');
    hit = match(full, p, esc, Matches);
  }
  sqlite3_result_int(c, hit ? 1 : 0);
}

// The storage form: REAL up to 15 significant digits, canonical TEXT beyond.
void result_dec(Ctx *c, const dec_t &d) {
  if (dec_significant_digits(d) <= 15) {
    double x = 0;
    if (int rc = dec_to_double(d, x)) return fail(c, rc);
    return sqlite3_result_double(c, x);
  }
  result_text(c, dec_to_text(d));
}

// A text whose byte order is the numeric order of the decimal: a class
// byte (0 negative, 1 zero, 2 positive), the decimal exponent e of
// 0.DIGITS * 10^e biased into three digits, then the digits without
// trailing zeros.  Negative values have exponent and digits complemented
// and end in '~', which sorts after every digit, so that -0.12 > -0.123.
std::string dec_key(const dec_t &d) {
  std::string t = dec_to_text(d);
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.erase(0, 1);
  const std::size_t point = t.find('.');
  const std::string whole = t.substr(0, point);
  const std::string all =
      whole + (point == std::string::npos ? std::string{} : t.substr(point + 1));
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return "1";
  const std::size_t last = all.find_last_not_of('0');
  std::string digits = all.substr(first, last - first + 1);
  int exp = static_cast<int>(whole.size()) - static_cast<int>(first) + 500;
  if (negative) {
    exp = 999 - exp;
    for (char &ch : digits) ch = static_cast<char>('9' - (ch - '0'));
  }
  char e[4];
  e[0] = static_cast<char>('0' + exp / 100);
  e[1] = static_cast<char>('0' + exp / 10 % 10);
  e[2] = static_cast<char>('0' + exp % 10);
  e[3] = 0;
  return std::string(negative ? "0" : "2") + e + digits + (negative ? "~" : "");
}

void f_deckey(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  dec_t d{};
  if (to_dec(v[0], d) != 0) {
    // Not a number (a text no DECIMAL column holds): after every number,
    // in its own byte order.
    return result_text(c, "3" + std::string(text_of(v[0])));
  }
  result_text(c, dec_key(d));
}

// SUM and AVG of DECIMAL values in dec_t arithmetic, so that no digit is
// lost to a double and REAL and TEXT values add up alike.
struct DecSum {
  dec_t total;
  int64_t count;
  int error;
};

// ifx_decround / ifx_dectrunc (d, places): a DECIMAL rounded or cut to
// `places` decimals in decimal arithmetic (places < 0 as ifx_round does).
template <bool Truncate>
void f_decround(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  const int places = sqlite3_value_int(v[1]);
  if (places < 0) return f_round<Truncate>(c, n, v);
  if (places > 32) return fail(c, kDecOverflow);
  dec_t d{};
  if (int rc = to_dec(v[0], d)) return fail(c, rc);
  if (Truncate)
    dec_trunc(d, places);
  else
    dec_round(d, places);
  result_dec(c, d);
}

// ifx_decarith(a, op, b): + - * / of two exact numbers in dec_t
// arithmetic, the result in the DECIMAL storage form.
void f_decarith(Ctx *c, int n, Val **v) {
  if (any_null(n, v)) return sqlite3_result_null(c);
  dec_t a{}, b{}, r{};
  if (int rc = to_dec(v[0], a)) return fail(c, rc);
  if (int rc = to_dec(v[2], b)) return fail(c, rc);
  const std::string_view op = text_of(v[1]);
  int rc = 0;
  if (op == "+") {
    rc = dec_add(a, b, r);
  } else if (op == "-") {
    rc = dec_sub(a, b, r);
  } else if (op == "*") {
    rc = dec_mul(a, b, r);
  } else {
    rc = dec_div(a, b, r);  // kDivideByZero for b = 0
  }
  if (rc) return fail(c, rc);
  result_dec(c, r);
}

void decsum_step(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return;
  auto *s = static_cast<DecSum *>(sqlite3_aggregate_context(c, sizeof(DecSum)));
  if (!s) return sqlite3_result_error_nomem(c);
  if (s->error) return;
  dec_t d{};
  if (int rc = to_dec(v[0], d)) {
    s->error = rc;
    return;
  }
  if (s->count == 0) {
    s->total = d;
  } else {
    dec_t sum{};
    if (int rc = dec_add(s->total, d, sum)) {
      s->error = rc;
      return;
    }
    s->total = sum;
  }
  ++s->count;
}

template <bool Average>
void decsum_final(Ctx *c) {
  auto *s = static_cast<DecSum *>(sqlite3_aggregate_context(c, 0));
  if (s && s->error) return fail(c, s->error);
  if (!s || s->count == 0) return sqlite3_result_null(c);
  if (!Average) return result_dec(c, s->total);
  dec_t n{}, avg{};
  dec_from_int64(s->count, n);
  if (int rc = dec_div(s->total, n, avg)) return fail(c, rc);
  result_dec(c, avg);
}

// MIN and MAX by the decimal key; the result is the value as stored.
struct DecPick {
  sqlite3_value *best;
  std::string *key;
};

template <bool Max>
void decpick_step(Ctx *c, int, Val **v) {
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return;
  auto *s = static_cast<DecPick *>(sqlite3_aggregate_context(c, sizeof(DecPick)));
  if (!s) return sqlite3_result_error_nomem(c);
  dec_t d{};
  std::string key = to_dec(v[0], d) == 0 ? dec_key(d) : "3" + std::string(text_of(v[0]));
  if (s->best && (Max ? key <= *s->key : key >= *s->key)) return;
  sqlite3_value *copy = sqlite3_value_dup(v[0]);
  if (!copy) return sqlite3_result_error_nomem(c);
  sqlite3_value_free(s->best);
  s->best = copy;
  if (s->key)
    *s->key = std::move(key);
  else
    s->key = new std::string(std::move(key));
}

void decpick_final(Ctx *c) {
  auto *s = static_cast<DecPick *>(sqlite3_aggregate_context(c, 0));
  if (!s || !s->best) return sqlite3_result_null(c);
  sqlite3_result_value(c, s->best);
  sqlite3_value_free(s->best);
  delete s->key;
  s->best = nullptr;
  s->key = nullptr;
}

}  // namespace

void register_functions(sqlite3 *db, const Session &s) {
  auto shared = std::make_shared<const Session>(s);
  struct Fn {
    const char *name;
    int args;
    void (*fn)(Ctx *, int, Val **);
    bool deterministic;
  };
  static const Fn fns[] = {
      {"ifx_today", 0, f_today, false},
      {"ifx_current", 1, f_current, false},
      {"ifx_user", 0, f_user, false},
      {"ifx_dbservername", 0, f_server, false},
      {"ifx_mdy", 3, f_mdy, true},
      {"ifx_day", 3, f_part<0>, true},
      {"ifx_month", 3, f_part<1>, true},
      {"ifx_year", 3, f_part<2>, true},
      {"ifx_weekday", 3, f_part<3>, true},
      {"ifx_date", 3, f_date, true},
      {"ifx_extend", 4, f_extend, false},
      {"ifx_dt_sub", 5, f_dt_sub, true},
      {"ifx_dt_add", 5, f_dt_add, true},
      {"ifx_div", 2, f_div, true},
      {"ifx_error", 1, f_error, true},
      {"ifx_lpad", 3, f_side_pad<true>, true},
      {"ifx_rpad", 3, f_side_pad<false>, true},
      {"ifx_initcap", 1, f_initcap, true},
      {"ifx_hex", 1, f_hex, true},
      {"ifx_rowcount", 1, f_rowcount, false},
      {"ifx_mod", 2, f_mod, true},
      {"ifx_round", 2, f_round<false>, true},
      {"ifx_trunc", 2, f_round<true>, true},
      {"ifx_decround", 2, f_decround<false>, true},
      {"ifx_dectrunc", 2, f_decround<true>, true},
      {"ifx_length", 1, f_length, true},
      {"ifx_matches", 2, f_match<true>, true},
      {"ifx_matches", 3, f_match<true>, true},
      {"ifx_like", 2, f_match<false>, true},
      {"ifx_like", 3, f_match<false>, true},
      {"ifx_pad", 2, f_pad, true},
      {"ifx_cmatches", 3, f_char_match<true>, true},
      {"ifx_cmatches", 4, f_char_match<true>, true},
      {"ifx_clike", 3, f_char_match<false>, true},
      {"ifx_clike", 4, f_char_match<false>, true},
      {"ifx_deckey", 1, f_deckey, true},
      {"ifx_decarith", 3, f_decarith, true},
      {"ifx_convert", 5, convert_function, true},
      {"ifx_convert", 6, convert_function, true},
  };
  for (const Fn &f : fns) {
    auto *data = new std::shared_ptr<const Session>(shared);
    const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(
        db, f.name, f.args, flags, data, f.fn, nullptr, nullptr,
        [](void *p) { delete static_cast<std::shared_ptr<const Session> *>(p); });
  }
  struct Agg {
    const char *name;
    void (*step)(Ctx *, int, Val **);
    void (*final)(Ctx *);
  };
  static const Agg aggs[] = {
      {"ifx_decsum", decsum_step, decsum_final<false>},
      {"ifx_decavg", decsum_step, decsum_final<true>},
      {"ifx_decmin", decpick_step<false>, decpick_final},
      {"ifx_decmax", decpick_step<true>, decpick_final},
  };
  for (const Agg &a : aggs)
    sqlite3_create_function_v2(db, a.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               a.step, a.final, nullptr);
}

}  // namespace esql::sql
