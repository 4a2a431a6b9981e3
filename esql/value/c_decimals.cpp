// C entry points: dec_t conversions and arithmetic.
#include <cstring>
#include <string>

#include "client/ifxApi.h"
#include "esql/value/decimal.h"
#include "esql/value/decimal_p.h"
#include "esql/value/errors.h"

namespace {

// Exponential form with as many mantissa digits as `width` allows:
// "-1.2345e+12"; empty when not even one digit fits.
std::string exponential(const dec_t &d, int width) {
  esql::detail::DecNumber n = esql::detail::unpack(d);
  // An empty digit string is written as "0" and needs one column. Without this early return the
  // loop would not run, and zero would come back as "does not fit".
  if (n.digits.empty()) return width >= 1 ? "0" : "";
  // Starts with every digit and drops one per pass until the text fits. 123456 in width 7: three
  // digits give "1.23e+05", eight characters, so the next pass returns "1.2e+05".
  for (int digits = static_cast<int>(n.digits.size()); digits >= 1; --digits) {
    // Each pass rounds a fresh copy of the full number. Rounding an already rounded one could
    // carry twice: 1.449 to 1.45 to 1.5 instead of 1.4.
    esql::detail::DecNumber m = n;
    const int64_t len = static_cast<int64_t>(m.digits.size());
    if (len > digits) esql::detail::round_to_scale(m, -(m.exp10 + len - digits), false);
    // After rounding the mantissa may have lost trailing zeros or gained a digit.
    const int64_t exp10 = static_cast<int64_t>(m.digits.size()) + m.exp10 - 1;
    std::string mant = m.digits;
    std::string s = m.negative ? "-" : "";
    s += mant[0];
    if (mant.size() > 1) s += "." + mant.substr(1);
    s += exp10 < 0 ? "e-" : "e+";
    const std::string e = std::to_string(exp10 < 0 ? -exp10 : exp10);
    s += (e.size() < 2 ? "0" : "") + e;
    if (static_cast<int>(s.size()) <= width) return s;
  }
  return {};
}

}  // namespace

extern "C" {

// A negative len means the text runs to its terminator; otherwise it ends at len bytes or at an
// earlier zero byte.
int deccvasc(const char *text, int len, dec_t *out) {
  if (text == nullptr || out == nullptr) return esql::kNonNumeric;
  size_t n = 0;
  while ((len < 0 || n < static_cast<size_t>(len)) && text[n] != '\0') ++n;
  return esql::dec_from_text(std::string_view(text, n), *out);
}

// Tries plain text first, then fewer places, then the exponential form. When none fits, the buffer
// is filled with asterisks and -1 returned.
int dectoasc(const dec_t *d, char *buf, int len, int right) {
  if (d == nullptr || buf == nullptr || len < 1) return -1;
  std::string s;
  // A NULL decimal leaves s empty and skips every fitting step, so the buffer becomes all blanks
  // and the call succeeds.
  if (!esql::dec_is_null(*d)) {
    s = esql::dec_to_text(*d, right);
    // Places are reduced just for a negative right. A caller who named the number of places gets
    // them in full, or the exponential form.
    if (static_cast<int>(s.size()) > len && right < 0) {
      // As many places as fit, when the whole part does and a significant
      // digit is left: 0.000001 in three places is no "0", it needs the
      // exponent.
      const size_t point = s.find('.');
      if (point != std::string::npos && static_cast<int>(point) < len) {
        // One column goes to the point. 3.14159 in len 4 has its point at 1, which leaves 4 - 1 -
        // 1 = 2 places: "3.14".
        const int places = len - static_cast<int>(point) - 1;
        s = esql::dec_to_text(*d, places);
        if (s.size() > static_cast<size_t>(len) ||
            s.find_first_of("123456789") == std::string::npos)
          s.clear();
      }
    }
    if (s.empty() || static_cast<int>(s.size()) > len) s = exponential(*d, len);
    if (s.empty()) {
      std::memset(buf, '*', static_cast<size_t>(len));
      return -1;
    }
  }
  // Left-justified, blank-padded, without a terminator: the caller adds it.
  std::memcpy(buf, s.data(), s.size());
  std::memset(buf + s.size(), ' ', static_cast<size_t>(len) - s.size());
  return 0;
}

int deccvdbl(double value, dec_t *out) { return out ? esql::dec_from_double(value, *out) : -1; }
int dectodbl(const dec_t *d, double *out) { return d && out ? esql::dec_to_double(*d, *out) : -1; }

int deccvint(int value, dec_t *out) {
  if (out == nullptr) return -1;
  esql::dec_from_int64(value, *out);
  return 0;
}

int deccvlong(int32_t value, dec_t *out) {
  if (out == nullptr) return -1;
  esql::dec_from_int64(value, *out);
  return 0;
}

int dectoint(const dec_t *d, int *out) {
  if (d == nullptr || out == nullptr) return -1;
  int64_t v = 0;
  // A value too big for 64 bits gets the same code as one too big for int, so callers test for one
  // range error.
  if (int rc = esql::dec_to_int64(*d, v))
    return rc == esql::kDecOverflow ? esql::kIntegerRange : rc;
  if (v < INT32_MIN + 1 || v > INT32_MAX) return esql::kIntegerRange;  // INT32_MIN is NULL
  *out = static_cast<int>(v);
  return 0;
}

int dectolong(const dec_t *d, int32_t *out) {
  if (d == nullptr || out == nullptr) return -1;
  int v = 0;
  // Converts into a local first, so *out keeps its old value on failure.
  if (int rc = dectoint(d, &v)) return rc;
  *out = v;
  return 0;
}

int decadd(const dec_t *a, const dec_t *b, dec_t *sum) {
  return a && b && sum ? esql::dec_add(*a, *b, *sum) : -1;
}
int decsub(const dec_t *a, const dec_t *b, dec_t *diff) {
  return a && b && diff ? esql::dec_sub(*a, *b, *diff) : -1;
}
int decmul(const dec_t *a, const dec_t *b, dec_t *p) {
  return a && b && p ? esql::dec_mul(*a, *b, *p) : -1;
}
int decdiv(const dec_t *a, const dec_t *b, dec_t *q) {
  return a && b && q ? esql::dec_div(*a, *b, *q) : -1;
}

// A null pointer returns kDecNullCompare, not the -1 of the arithmetic calls above.
int deccmp(const dec_t *a, const dec_t *b) {
  return a && b ? esql::dec_compare(*a, *b) : esql::kDecNullCompare;
}

void deccopy(const dec_t *src, dec_t *dst) {
  if (src && dst) *dst = *src;
}

void decround(dec_t *d, int places) {
  if (d) esql::dec_round(*d, places);
}

void dectrunc(dec_t *d, int places) {
  if (d) esql::dec_trunc(*d, places);
}

}  // extern "C"
