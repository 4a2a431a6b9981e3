// Column data converted to a new type, as ALTER TABLE MODIFY does it: the
// stored value read by its old type, written in the storage form of the new
// one (esql/README.md), refused with the server's code when it does not fit
// rather than cut.
#include <sqlite3.h>

#include <string>
#include <string_view>

#include "client/ifxApi.h"
#include "esql/sql/internal/functions_p.h"
#include "esql/value/value.h"

namespace esql::sql {

namespace {

// A character value longer than its new column.
constexpr int kStringTooLong = -1279;

// The families of Informix type codes that convert alike. Both the gate in convertible and the
// dispatch in convert_function work on these, so codes of one family, such as SQLINT and SQLSMINT,
// differ only inside the handler.
enum class Kind { Char, Integer, Float, Decimal, Date, Dtime, Interval, Text, Bytes, Other };

Kind kind_of(int code) {
  switch (code) {
    case SQLCHAR:
    case SQLNCHAR:
    case SQLVCHAR:
    case SQLNVCHAR:
      return Kind::Char;
    case SQLSMINT:
    case SQLINT:
    case SQLSERIAL:
      return Kind::Integer;
    case SQLFLOAT:
    case SQLSMFLOAT:
      return Kind::Float;
    case SQLDECIMAL:
    case SQLMONEY:
      return Kind::Decimal;
    case SQLDATE:
      return Kind::Date;
    case SQLDTIME:
      return Kind::Dtime;
    case SQLINTERVAL:
      return Kind::Interval;
    case SQLTEXT:
      return Kind::Text;
    case SQLBYTES:
      return Kind::Bytes;
    default:
      // A type code not listed above ends here, and convertible refuses it as source and as
      // target.
      return Kind::Other;
  }
}

bool numeric(Kind k) { return k == Kind::Integer || k == Kind::Float || k == Kind::Decimal; }

// The value as a server shows it in a character column.
int to_chars(sqlite3_context *c, sqlite3_value *v, int code, int len, std::string &out) {
  switch (kind_of(code)) {
    case Kind::Char:
    case Kind::Text:
      out = std::string(text_of(v));
      return 0;
    case Kind::Integer:
    case Kind::Float:
    case Kind::Decimal: {
      dec_t d{};
      if (int rc = to_dec(v, d)) return rc;
      // The low byte of a DECIMAL length word is the scale; kDecFloating there marks a value with
      // no fixed number of decimals, which is written without a scale.
      const int scale = len & 255;
      out = kind_of(code) == Kind::Decimal && scale != kDecFloating ? dec_to_text(d, scale)
                                                                    : dec_to_text(d);
      return 0;
    }
    case Kind::Date:
      return date_format(static_cast<int32_t>(sqlite3_value_int64(v)),
                         settings_of(session_of(c)).dbdate, out);
    case Kind::Dtime:
      out = std::string(text_of(v));
      return 0;
    case Kind::Interval: {
      intrvl_t iv{};
      if (int rc = iv_from_count(sqlite3_value_int64(v), static_cast<int16_t>(len), iv)) return rc;
      return iv_to_ansi(iv, out);
    }
    default:
      return kDtBadConversion;
  }
}

// Trailing blanks go before the length test, so 'abc  ' fits CHAR(3). Between two VARCHAR types
// they are kept and count towards the length. An excess fails with kStringTooLong unless cut is
// set.
void to_character(sqlite3_context *c, sqlite3_value *v, int from, int from_len, int to, int to_len,
                  bool cut) {
  std::string s;
  if (int rc = to_chars(c, v, from, from_len, s)) return fail(c, rc);
  const bool fixed = to == SQLCHAR || to == SQLNCHAR;
  // CHAR is stored without trailing blanks; VARCHAR keeps them.
  if (fixed || kind_of(from) != Kind::Char || from == SQLCHAR || from == SQLNCHAR)
    while (!s.empty() && s.back() == ' ') s.pop_back();
  // For VARCHAR only the low byte of the length word is the maximum size: 2580 (10 * 256 + 20)
  // leaves room for 20 bytes. CHAR uses the whole word.
  const std::size_t room = static_cast<std::size_t>(fixed ? to_len : (to_len & 255));
  if (s.size() > room) {
    if (!cut) return fail(c, kStringTooLong);
    s.resize(room);
    // The cut can expose a blank inside the value: 'ab cd' cut to CHAR(3) is 'ab ', stored as
    // 'ab'.
    if (fixed)
      while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  result_text(c, s);
}

void to_integer(sqlite3_context *c, sqlite3_value *v, int from, int to) {
  int64_t n = 0;
  // A DATE is stored as its day number, so it is read as an integer like the integer types; other
  // sources go through dec_t.
  if (kind_of(from) == Kind::Integer || kind_of(from) == Kind::Date) {
    n = sqlite3_value_int64(v);
  } else {
    dec_t d{};
    if (int rc = to_dec(v, d)) return fail(c, rc);
    if (dec_to_int64(d, n) != 0) return fail(c, to == SQLSMINT ? kSmallintRange : kIntegerRange);
  }
  // The lowest two's complement value is left out here and below because Informix uses it for
  // null. SMALLINT is tested first so that 40000 gets the SMALLINT code, though it would pass the
  // INTEGER test.
  if (to == SQLSMINT && (n < -32767 || n > 32767)) return fail(c, kSmallintRange);
  if (n < -2147483647 || n > 2147483647) return fail(c, kIntegerRange);
  sqlite3_result_int64(c, n);
}

void to_float(sqlite3_context *c, sqlite3_value *v, int to) {
  dec_t d{};
  if (int rc = to_dec(v, d)) return fail(c, rc);
  double x = 0;
  if (int rc = dec_to_double(d, x)) return fail(c, rc);
  // Rounding to float and back stores what a SMALLFLOAT can hold: 0.1 becomes about 0.100000001.
  sqlite3_result_double(c, to == SQLSMFLOAT ? static_cast<double>(static_cast<float>(x)) : x);
}

void to_decimal(sqlite3_context *c, sqlite3_value *v, int to_len) {
  dec_t d{}, fitted{};
  if (int rc = to_dec(v, d)) return fail(c, rc);
  if (int rc = dec_fit_word(d, to_len, fitted)) return fail(c, rc);
  // The storage form: REAL up to 15 significant digits, canonical TEXT beyond.
  if (dec_significant_digits(fitted) <= 15) {
    // A double carries 15 significant decimal digits without loss, hence the limit.
    double x = 0;
    if (int rc = dec_to_double(fitted, x)) return fail(c, rc);
    return sqlite3_result_double(c, x);
  }
  result_text(c, dec_to_text(fitted));
}

void to_date(sqlite3_context *c, sqlite3_value *v, int from, int from_len) {
  int32_t day = 0;
  int rc = 0;
  switch (kind_of(from)) {
    case Kind::Date:
    case Kind::Integer:
      // An integer is taken as a day number and stored unchanged.
      return sqlite3_result_int64(c, sqlite3_value_int64(v));
    case Kind::Dtime: {
      dtime_t dt{};
      // The stored text doesn't carry its qualifier, so it must be set before dt_from_ansi reads
      // the text.
      dt.dt_qual = static_cast<int16_t>(from_len);
      rc = dt_from_ansi(text_of(v), dt);
      if (rc == 0) rc = dt_to_date(dt, day);
      break;
    }
    default:
      rc = date_parse(text_of(v), settings_of(session_of(c)), date_today(), day);
  }
  if (rc) return fail(c, rc);
  sqlite3_result_int64(c, day);
}

void to_dtime(sqlite3_context *c, sqlite3_value *v, int from, int from_len, int to_len) {
  dtime_t in{}, out{};
  out.dt_qual = static_cast<int16_t>(to_len);
  int rc = 0;
  if (kind_of(from) == Kind::Date) {
    rc = dt_from_date(static_cast<int32_t>(sqlite3_value_int64(v)), qual_datetime(TU_YEAR, TU_DAY),
                      in);
  } else {
    // Character text has no qualifier of its own and is read by that of the new column; a DATETIME
    // is read by its old one and then extended.
    in.dt_qual = static_cast<int16_t>(kind_of(from) == Kind::Dtime ? from_len : to_len);
    rc = dt_from_ansi(text_of(v), in);
  }
  if (rc == 0) rc = dt_extend(in, out);
  std::string s;
  if (rc == 0) rc = dt_to_ansi(out, s);
  if (rc) return fail(c, rc);
  result_text(c, s);
}

void to_interval(sqlite3_context *c, sqlite3_value *v, int from, int from_len, int to_len) {
  intrvl_t in{}, out{};
  out.in_qual = static_cast<int16_t>(to_len);
  int rc = 0;
  if (kind_of(from) == Kind::Interval) {
    // The count is in the smallest unit of its qualifier: 2 is two hours under HOUR TO HOUR but
    // two minutes under MINUTE TO MINUTE. It is therefore read with the old qualifier and written
    // with the new one.
    rc = iv_from_count(sqlite3_value_int64(v), static_cast<int16_t>(from_len), in);
  } else {
    in.in_qual = static_cast<int16_t>(to_len);
    rc = iv_from_ansi(text_of(v), in);
  }
  if (rc == 0) rc = iv_extend(in, out);
  int64_t count = 0;
  if (rc == 0) rc = iv_to_count(out, count);
  if (rc) return fail(c, rc);
  sqlite3_result_int64(c, count);
}

}  // namespace

ClientSettings settings_of(const Session &s) {
  ClientSettings c;
  c.dbdate = parse_dbdate(s.dbdate);
  c.dbcentury = parse_dbcentury(s.dbcentury);
  return c;
}

// Goes by SQLite's storage class, not the declared type, because a DECIMAL may be stored as REAL
// or as TEXT. Callers handle NULL beforehand, since it would be read as text here.
int to_dec(sqlite3_value *v, dec_t &out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      dec_from_int64(sqlite3_value_int64(v), out);
      return 0;
    case SQLITE_FLOAT:
      return dec_from_double(sqlite3_value_double(v), out);
    default:
      return dec_from_text(text_of(v), out);
  }
}

bool convertible(int from, int to) {
  const Kind f = kind_of(from), t = kind_of(to);
  if (f == Kind::Other || t == Kind::Other) return false;
  // Same kind says nothing about size: INTEGER to SMALLINT passes here and to_integer then checks
  // the range.
  if (f == t) return true;
  switch (t) {
    case Kind::Char:
      return f != Kind::Bytes && f != Kind::Text;
    case Kind::Integer:
      return numeric(f) || f == Kind::Char || f == Kind::Date;
    case Kind::Float:
    case Kind::Decimal:
      return numeric(f) || f == Kind::Char;
    case Kind::Date:
      return f == Kind::Char || f == Kind::Dtime || f == Kind::Integer;
    case Kind::Dtime:
      return f == Kind::Char || f == Kind::Date;
    case Kind::Interval:
      return f == Kind::Char;
    default:
      return false;  // BYTE and TEXT take only their own kind
  }
}

// Arguments are the value, old type code and length, new type code and length, and an optional
// flag that allows cutting character values.
void convert_function(sqlite3_context *c, int n, sqlite3_value **v) {
  // NULL is answered before the type check, so it converts even between types that convertible
  // refuses.
  if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
  const int from = sqlite3_value_int(v[1]), from_len = sqlite3_value_int(v[2]);
  const int to = sqlite3_value_int(v[3]), to_len = sqlite3_value_int(v[4]);
  if (!convertible(from, to)) return fail(c, kDtBadConversion);
  switch (kind_of(to)) {
    case Kind::Char:
      // The function is registered with five and with six arguments; testing n first avoids
      // reading past the end of v.
      return to_character(c, v[0], from, from_len, to, to_len, n > 5 && sqlite3_value_int(v[5]));
    case Kind::Integer:
      return to_integer(c, v[0], from, to);
    case Kind::Float:
      return to_float(c, v[0], to);
    case Kind::Decimal:
      return to_decimal(c, v[0], to_len);
    case Kind::Date:
      return to_date(c, v[0], from, from_len);
    case Kind::Dtime:
      return to_dtime(c, v[0], from, from_len, to_len);
    case Kind::Interval:
      return to_interval(c, v[0], from, from_len, to_len);
    default:
      return sqlite3_result_value(c, v[0]);  // TEXT to TEXT, BYTE to BYTE
  }
}

}  // namespace esql::sql
