// dec_t arithmetic: every operation unpacks to an exact digit string, works
// exactly, and rounds once when packing the result.
#include "esql/value/decimal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "esql/value/decimal_p.h"
#include "esql/value/errors.h"

namespace esql {
namespace detail {
namespace {

constexpr int kMaxExp = 63;   // 0.d * 100^63 < 10^126
constexpr int kMinExp = -64;  // 0.01 * 100^-64 = 10^-130

// Magnitude helpers on digit strings without leading zeros.
int compare_mag(const std::string &a, const std::string &b) {
  // Length alone can decide only because neither string has leading zeros; "099" would wrongly
  // beat "12".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Zero comes out as the empty string, which is how all these helpers represent it.
std::string strip_leading(std::string s) {
  size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

std::string add_mag(const std::string &a, const std::string &b) {
  std::string r;
  r.reserve(std::max(a.size(), b.size()) + 1);
  int carry = 0;
  // Runs from the last digit leftwards; the carry in the condition adds the extra leading digit of
  // sums such as 95 + 7 = 102.
  for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
    int s = carry;
    if (i < a.size()) s += a[a.size() - 1 - i] - '0';
    if (i < b.size()) s += b[b.size() - 1 - i] - '0';
    r.push_back(static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  std::reverse(r.begin(), r.end());
  return strip_leading(r);
}

// a - b with a >= b.
std::string sub_mag(const std::string &a, const std::string &b) {
  std::string r;
  r.reserve(a.size());
  int borrow = 0;
  // A borrow left after the last digit would be dropped silently, so callers compare the
  // magnitudes first and pass the larger one as a.
  for (size_t i = 0; i < a.size(); ++i) {
    int s = (a[a.size() - 1 - i] - '0') - borrow;
    if (i < b.size()) s -= b[b.size() - 1 - i] - '0';
    borrow = s < 0;
    if (s < 0) s += 10;
    r.push_back(static_cast<char>('0' + s));
  }
  std::reverse(r.begin(), r.end());
  return strip_leading(r);
}

std::string mul_mag(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty()) return {};
  // Column products are summed first and carried afterwards in one sweep from the right. For 12 *
  // 34 the columns are 0, 3, 10, 8, which become 0, 4, 0, 8, and the leading zero is then
  // stripped.
  std::vector<int> acc(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
  for (size_t k = acc.size() - 1; k > 0; --k) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  std::string r;
  for (int v : acc) r.push_back(static_cast<char>('0' + v));
  return strip_leading(r);
}

// floor(a / b), b nonzero.
std::string div_mag(const std::string &a, const std::string &b) {
  // Schoolbook long division, one quotient digit per digit of a. The remainder is below b before
  // each new digit, so count stays at 9 or less. An empty b would keep the inner loop running
  // forever.
  std::string q, rem;
  for (char c : a) {
    rem.push_back(c);
    rem = strip_leading(rem);
    int count = 0;
    while (compare_mag(rem, b) >= 0) {
      rem = sub_mag(rem, b);
      ++count;
    }
    q.push_back(static_cast<char>('0' + count));
  }
  return strip_leading(q);
}

// Adds one unit in the last place of a digit string (may grow by a digit).
std::string increment(std::string s) {
  int i = static_cast<int>(s.size()) - 1;
  while (i >= 0 && s[static_cast<size_t>(i)] == '9') s[static_cast<size_t>(i--)] = '0';
  // All digits were nines and are zeros by now, so "99" becomes "100".
  if (i < 0) return "1" + s;
  ++s[static_cast<size_t>(i)];
  return s;
}

// Rounds k / 2 towards positive infinity, for negative k too: 3 gives 2, and -3 gives -1.
int64_t ceil_div2(int64_t k) { return k >= 0 ? (k + 1) / 2 : -((-k) / 2); }

}  // namespace

// Brings a number to its single normal form, with no zeros at either end of the digits: "0012300"
// with exp10 -4 becomes "123" with exp10 -2. Zero has empty digits, exponent 0 and no minus sign,
// so there is no negative zero.
void normalize(DecNumber &n) {
  n.digits = strip_leading(std::move(n.digits));
  size_t end = n.digits.size();
  while (end > 0 && n.digits[end - 1] == '0') --end;
  n.exp10 += static_cast<int64_t>(n.digits.size() - end);
  n.digits.resize(end);
  if (n.digits.empty()) {
    n.negative = false;
    n.exp10 = 0;
  }
}

// The pairs are base-100 digits with the point dec_exp pairs from the left: pairs 1, 23, 45 with
// dec_exp 2 give 12345 and exp10 -2, which is 123.45. NULL is not recognised here, so callers test
// for it first.
DecNumber unpack(const dec_t &d) {
  DecNumber n;
  // Keeps a count outside the array's size from reading beyond dec_dgts.
  int count = std::clamp<int>(d.dec_ndgts, 0, DECSIZE);
  for (int i = 0; i < count; ++i) {
    int v = static_cast<unsigned char>(d.dec_dgts[i]) % 100;
    n.digits.push_back(static_cast<char>('0' + v / 10));
    n.digits.push_back(static_cast<char>('0' + v % 10));
  }
  n.exp10 = 2 * (static_cast<int64_t>(d.dec_exp) - count);
  n.negative = d.dec_pos == 0;
  normalize(n);
  return n;
}

// Rounds half away from zero to what dec_t can hold. On overflow or underflow out is left
// untouched.
int pack(DecNumber n, dec_t &out) {
  normalize(n);
  for (;;) {
    if (n.digits.empty()) {
      dec_set_zero(out);
      return 0;
    }
    const int64_t len = static_cast<int64_t>(n.digits.size());
    const int64_t before_point = len + n.exp10;
    const int64_t dexp = ceil_div2(before_point);
    if (dexp > kMaxExp) return kDecOverflow;
    // Pairs must line up with the decimal point, so an odd number of integer digits needs a zero
    // in front. 123.45 has before_point 3, dexp 2 and pad 1, giving the pairs 01 23 45.
    const int64_t pad = 2 * dexp - before_point;
    // The alignment zero uses up a digit position, so such a number keeps one significant digit
    // fewer.
    const int64_t room = 2 * DECSIZE - pad;
    if (len > room) {
      const bool up = n.digits[static_cast<size_t>(room)] >= '5';
      n.digits.resize(static_cast<size_t>(room));
      n.exp10 += len - room;
      if (up) n.digits = increment(n.digits);
      normalize(n);
      continue;  // a carry may have moved the point's alignment
    }
    // Tested only once the digits fit, because a carry from rounding can raise the exponent.
    if (dexp < kMinExp) return kDecUnderflow;
    std::string s(static_cast<size_t>(pad), '0');
    s += n.digits;
    // Completes the last pair. It cannot exceed the array, since the length is at most 2 *
    // DECSIZE, which is even.
    if (s.size() % 2) s.push_back('0');
    std::memset(&out, 0, sizeof out);
    out.dec_exp = static_cast<int16_t>(dexp);
    out.dec_pos = n.negative ? 0 : 1;
    out.dec_ndgts = static_cast<int16_t>(s.size() / 2);
    for (size_t i = 0; i < s.size() / 2; ++i)
      out.dec_dgts[i] = static_cast<char>((s[2 * i] - '0') * 10 + (s[2 * i + 1] - '0'));
    return 0;
  }
}

// Expects a normalized number. A negative scale rounds to the left of the point: 12345 at scale -2
// becomes 123 with exp10 2.
void round_to_scale(DecNumber &n, int64_t scale, bool truncate) {
  if (n.digits.empty() || n.exp10 >= -scale) return;
  const int64_t drop = -scale - n.exp10;  // digits to remove from the right
  const int64_t len = static_cast<int64_t>(n.digits.size());
  bool up = false;
  // The number is below a tenth of the last kept unit, so it goes to zero: 0.05 at scale 0. With
  // drop equal to len the first digit still decides, and 0.5 rounds up to 1.
  if (drop > len) {
    n.digits.clear();
  } else {
    up = !truncate && n.digits[static_cast<size_t>(len - drop)] >= '5';
    n.digits.resize(static_cast<size_t>(len - drop));
  }
  n.exp10 = -scale;
  if (up) n.digits = increment(n.digits.empty() ? std::string("0") : n.digits);
  const bool negative = n.negative;
  normalize(n);
  if (!n.digits.empty()) n.negative = negative;
}

std::string plain_text(const DecNumber &n) {
  if (n.digits.empty()) return "0";
  std::string r = n.negative ? "-" : "";
  if (n.exp10 >= 0) {
    r += n.digits;
    r.append(static_cast<size_t>(n.exp10), '0');
    return r;
  }
  // Number of digits in front of the point, negative when zeros follow it: "12345" with exp10 -2
  // splits into 123.45, while "123" with exp10 -5 has point -2 and gives 0.00123.
  const int64_t point = static_cast<int64_t>(n.digits.size()) + n.exp10;
  if (point > 0) {
    r += n.digits.substr(0, static_cast<size_t>(point));
    r += '.';
    r += n.digits.substr(static_cast<size_t>(point));
  } else {
    r += "0.";
    r.append(static_cast<size_t>(-point), '0');
    r += n.digits;
  }
  return r;
}

}  // namespace detail

using detail::DecNumber;

bool dec_is_null(const dec_t &d) { return d.dec_pos == -1; }

void dec_set_null(dec_t &d) {
  std::memset(&d, 0, sizeof d);
  d.dec_pos = -1;
}

void dec_set_zero(dec_t &d) {
  std::memset(&d, 0, sizeof d);
  d.dec_pos = 1;
}

int dec_from_text(std::string_view text, dec_t &out) {
  size_t i = 0;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  while (blank(i)) ++i;
  DecNumber n;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  bool any_digit = false, point = false;
  int64_t fraction_digits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      // Leading zeros are not stored, but those after the point are still counted as fraction
      // digits: "0.05" has digits "5" and exp10 -2.
      if (!(n.digits.empty() && c == '0')) n.digits.push_back(c);
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Catches empty text, a lone sign and a lone point.
  if (!any_digit) return kNonNumeric;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exp = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exp = text[i++] == '-';
    bool exp_digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      exp_digit = true;
      // Far beyond any representable exponent already; keep it bounded.
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!exp_digit) return kBadExponent;
    if (negative_exp) exponent = -exponent;
  }
  while (blank(i)) ++i;
  // A NUL ends the text, so whatever follows it in the view is ignored.
  if (i < text.size() && text[i] != '\0') return kNonNumeric;
  n.exp10 = exponent - fraction_digits;
  return detail::pack(std::move(n), out);
}

std::string dec_to_text(const dec_t &d) { return dec_to_text(d, -1); }

std::string dec_to_text(const dec_t &d, int scale) {
  if (dec_is_null(d)) return {};
  DecNumber n = detail::unpack(d);
  if (scale < 0) return detail::plain_text(n);
  // After rounding, the text has no more than scale fraction digits, which keeps the count of
  // zeros appended below from going negative: 1.5 at scale 3 gets two.
  detail::round_to_scale(n, scale, false);
  std::string r = detail::plain_text(n);
  const size_t point = r.find('.');
  const size_t have = point == std::string::npos ? 0 : r.size() - point - 1;
  if (scale > 0 && point == std::string::npos) r += '.';
  r.append(static_cast<size_t>(scale) - have, '0');
  return r;
}

int dec_from_double(double value, dec_t &out) {
  // NaN is the one value that differs from itself; it and the infinities have no decimal form and
  // are refused as overflow.
  if (!(value == value) || value > std::numeric_limits<double>::max() ||
      value < -std::numeric_limits<double>::max())
    return kDecOverflow;
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back to the same double, so
  // 0.1 is stored as 0.1 and not with its binary tail.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return dec_from_text(std::string_view(buf, static_cast<size_t>(res.ptr - buf)), out);
}

namespace {

// The double nearest to d straight from its digits, when they make an
// integer of at most 14 decimal digits scaled by at most 10^22: the integer
// and the power of ten are then exact doubles and one multiplication or
// division rounds once, to the same double the decimal text parses to.
// False for anything else (and for zero, whose text form decides its sign).
bool exact_double(const dec_t &d, double &out) {
  static constexpr double kPow10[] = {1e0,  1e2,  1e4,  1e6,  1e8,  1e10,
                                      1e12, 1e14, 1e16, 1e18, 1e20, 1e22};
  // Seven pairs are at most 14 digits, well below 2^53, so m converts to double without rounding.
  if ((d.dec_pos != 0 && d.dec_pos != 1) || d.dec_ndgts < 1 || d.dec_ndgts > 7) return false;
  int64_t m = 0;
  for (int k = 0; k < d.dec_ndgts; ++k) {
    const auto pair = static_cast<unsigned char>(d.dec_dgts[k]);
    if (pair > 99) return false;
    m = m * 100 + pair;
  }
  if (m == 0) return false;
  const int pairs = d.dec_exp - d.dec_ndgts;  // value = m * 100^pairs
  if (pairs < -11 || pairs > 11) return false;
  double v = static_cast<double>(m);
  // The table holds powers of 100. Pairs 12, 34 with dec_exp 1 give m = 1234 and pairs = -1, hence
  // 1234 / 100. Dividing matters: 0.01 is not an exact double, and multiplying by it would round
  // twice.
  v = pairs >= 0 ? v * kPow10[pairs] : v / kPow10[-pairs];
  out = d.dec_pos == 0 ? -v : v;
  return true;
}

}  // namespace

int dec_to_double(const dec_t &d, double &out) {
  if (dec_is_null(d)) return -1;
  if (exact_double(d, out)) return 0;
  const std::string text = dec_to_text(d);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc()) return kDecOverflow;
  out = v;
  return 0;
}

void dec_from_int64(int64_t value, dec_t &out) {
  const std::string text = std::to_string(value);
  dec_from_text(text, out);  // at most 19 digits: always fits
}

int dec_to_int64(const dec_t &d, int64_t &out) {
  if (dec_is_null(d)) return -1;
  DecNumber n = detail::unpack(d);
  // Drops the fraction towards zero, so -1.9 gives -1.
  detail::round_to_scale(n, 0, true);
  if (n.digits.empty()) {
    out = 0;
    return 0;
  }
  // Refuses long numbers before their zeros are written out. A 19-digit number may still be too
  // large; from_chars reports that below.
  if (static_cast<int64_t>(n.digits.size()) + n.exp10 > 19) return kDecOverflow;
  const std::string text = detail::plain_text(n);
  int64_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc()) return kDecOverflow;
  out = v;
  return 0;
}

namespace {

// Compares magnitudes of normalized numbers.
int compare_abs(const DecNumber &a, const DecNumber &b) {
  if (a.digits.empty() || b.digits.empty())
    return a.digits.empty() ? (b.digits.empty() ? 0 : -1) : 1;
  const int64_t ka = static_cast<int64_t>(a.digits.size()) + a.exp10;
  const int64_t kb = static_cast<int64_t>(b.digits.size()) + b.exp10;
  // With no leading zeros, the position of the first digit decides. When it is equal, the digits
  // are padded on the right and compared as text: 12 against 12.34 becomes "1200" against "1234".
  if (ka != kb) return ka < kb ? -1 : 1;
  const size_t len = std::max(a.digits.size(), b.digits.size());
  std::string x = a.digits, y = b.digits;
  x.resize(len, '0');
  y.resize(len, '0');
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

DecNumber add_numbers(DecNumber a, DecNumber b) {
  const int64_t e = std::min(a.exp10, b.exp10);
  // Both numbers are brought to the smaller exponent: 1.5 + 20 becomes 15 + 200 with exp10 -1.
  // Zero stays empty, because padding it would create the leading zeros that compare_mag cannot
  // handle.
  if (!a.digits.empty()) a.digits.append(static_cast<size_t>(a.exp10 - e), '0');
  if (!b.digits.empty()) b.digits.append(static_cast<size_t>(b.exp10 - e), '0');
  DecNumber r;
  r.exp10 = e;
  if (a.negative == b.negative) {
    r.digits = detail::add_mag(a.digits, b.digits);
    // With opposite signs the larger magnitude gives its sign to the result; an exact zero loses
    // its sign in normalize.
    r.negative = a.negative;
  } else if (detail::compare_mag(a.digits, b.digits) >= 0) {
    r.digits = detail::sub_mag(a.digits, b.digits);
    r.negative = a.negative;
  } else {
    r.digits = detail::sub_mag(b.digits, a.digits);
    r.negative = b.negative;
  }
  detail::normalize(r);
  return r;
}

}  // namespace

int dec_compare(const dec_t &a, const dec_t &b) {
  if (dec_is_null(a) || dec_is_null(b)) return kDecNullCompare;
  const DecNumber x = detail::unpack(a), y = detail::unpack(b);
  const int sx = x.digits.empty() ? 0 : (x.negative ? -1 : 1);
  const int sy = y.digits.empty() ? 0 : (y.negative ? -1 : 1);
  if (sx != sy) return sx < sy ? -1 : 1;
  const int c = compare_abs(x, y);
  // Among negative numbers the larger magnitude is the smaller value.
  return sx < 0 ? -c : c;
}

int dec_add(const dec_t &a, const dec_t &b, dec_t &out) {
  if (dec_is_null(a) || dec_is_null(b)) {
    dec_set_null(out);
    return 0;
  }
  // Both operands are unpacked before out is written, so out may be the same object as a or b.
  // This holds for the other operations as well.
  return detail::pack(add_numbers(detail::unpack(a), detail::unpack(b)), out);
}

int dec_sub(const dec_t &a, const dec_t &b, dec_t &out) {
  if (dec_is_null(a) || dec_is_null(b)) {
    dec_set_null(out);
    return 0;
  }
  DecNumber y = detail::unpack(b);
  // Zero is left unsigned to keep the normal form.
  if (!y.digits.empty()) y.negative = !y.negative;
  return detail::pack(add_numbers(detail::unpack(a), std::move(y)), out);
}

int dec_mul(const dec_t &a, const dec_t &b, dec_t &out) {
  if (dec_is_null(a) || dec_is_null(b)) {
    dec_set_null(out);
    return 0;
  }
  const DecNumber x = detail::unpack(a), y = detail::unpack(b);
  DecNumber r;
  r.digits = detail::mul_mag(x.digits, y.digits);
  r.exp10 = x.exp10 + y.exp10;
  r.negative = x.negative != y.negative;
  return detail::pack(std::move(r), out);
}

int dec_div(const dec_t &a, const dec_t &b, dec_t &out) {
  if (dec_is_null(a) || dec_is_null(b)) {
    dec_set_null(out);
    return 0;
  }
  const DecNumber x = detail::unpack(a), y = detail::unpack(b);
  if (y.digits.empty()) return kDivideByZero;
  if (x.digits.empty()) {
    dec_set_zero(out);
    return 0;
  }
  // Enough quotient digits that the final rounding to at most 32 digits sees
  // at least one digit beyond them; truncating further down cannot change it.
  const int64_t shift =
      std::max<int64_t>(0, 2 * DECSIZE + 3 + static_cast<int64_t>(y.digits.size()) -
                               static_cast<int64_t>(x.digits.size()));
  // For 1 / 3 the shift is 35: a 1 with 35 zeros divided by 3 gives 35 threes, and exp10 -35 puts
  // the point back in front of them.
  std::string dividend = x.digits;
  dividend.append(static_cast<size_t>(shift), '0');
  DecNumber r;
  r.digits = detail::div_mag(dividend, y.digits);
  r.exp10 = x.exp10 - y.exp10 - shift;
  r.negative = x.negative != y.negative;
  return detail::pack(std::move(r), out);
}

void dec_round(dec_t &d, int scale) {
  if (dec_is_null(d)) return;
  DecNumber n = detail::unpack(d);
  // Negative scales are treated as 0, so this never rounds to tens or hundreds;
  // dec_round_significant does that through round_to_scale directly.
  detail::round_to_scale(n, std::max(scale, 0), false);
  detail::pack(std::move(n), d);  // rounding a stored value cannot leave the range
}

void dec_trunc(dec_t &d, int scale) {
  if (dec_is_null(d)) return;
  DecNumber n = detail::unpack(d);
  detail::round_to_scale(n, std::max(scale, 0), true);
  detail::pack(std::move(n), d);
}

void dec_round_significant(dec_t &d, int digits) {
  if (dec_is_null(d)) return;
  DecNumber n = detail::unpack(d);
  digits = std::clamp(digits, 1, kDecMaxDigits);
  const int64_t len = static_cast<int64_t>(n.digits.size());
  if (len <= digits) return;
  // Turns a digit count into a scale: 12345 with 3 digits wanted gives -(0 + 5 - 3) = -2 and the
  // result 12300.
  detail::round_to_scale(n, -(n.exp10 + len - digits), false);
  if (detail::pack(std::move(n), d) != 0) dec_set_null(d);  // unreachable for stored values
}

int dec_significant_digits(const dec_t &d) {
  if (dec_is_null(d)) return 0;
  const DecNumber n = detail::unpack(d);
  // Trailing zeros of an integer are counted although they are not stored: 1200 gives 4, 0.05
  // gives 1, and zero gives 0.
  return static_cast<int>(n.digits.size() + static_cast<size_t>(std::max<int64_t>(n.exp10, 0)));
}

int dec_integer_digits(const dec_t &d) {
  if (dec_is_null(d)) return 0;
  const DecNumber n = detail::unpack(d);
  return static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(n.digits.size()) + n.exp10));
}

int dec_scale(const dec_t &d) {
  if (dec_is_null(d)) return 0;
  // Counts only fraction digits up to the last nonzero one, so 1.50 has scale 1.
  return static_cast<int>(std::max<int64_t>(0, -detail::unpack(d).exp10));
}

int dec_fit(const dec_t &in, int precision, int scale, dec_t &out) {
  if (dec_is_null(in)) {
    out = in;
    return 0;
  }
  if (precision < 1 || precision > kDecMaxDigits) return kDecPrecision;
  // Works on a copy, so a value that does not fit leaves out unchanged.
  dec_t v = in;
  if (scale == kDecFloating) {
    dec_round_significant(v, precision);
  } else {
    if (scale < 0 || scale > precision) return kDecPrecision;
    dec_round(v, scale);
    // Checked after rounding because a carry can add an integer digit: 99.96 at precision 3 and
    // scale 1 rounds to 100.0, which needs three integer digits where two are allowed.
    if (dec_integer_digits(v) > precision - scale) return kDecPrecision;
  }
  out = v;
  return 0;
}

int dec_fit_word(const dec_t &in, int precision_word, dec_t &out) {
  // The high byte is the precision and the low byte the scale: 2050 = 8 * 256 + 2 means precision
  // 8 and scale 2.
  return dec_fit(in, (precision_word >> 8) & 255, precision_word & 255, out);
}

}  // namespace esql
