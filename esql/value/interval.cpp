// INTERVAL values: counts of the smallest unit, ANSI text, arithmetic.
#include "esql/value/interval.h"

#include <cstring>

#include "esql/value/decimal.h"
#include "esql/value/errors.h"
#include "esql/value/layout_p.h"

namespace esql {
namespace {

using detail::kFields;
using detail::kFracIndex;
using detail::Layout;

// Units per field by field index: months for YEAR/MONTH, 10^-5 s below.
constexpr int64_t kUnits[kFields] = {12,     1, 86400LL * 100000, 3600LL * 100000, 60LL * 100000,
                                     100000, 1};
// Indexed by a number of digits. 10^(5 - frac_digits) is the weight of the last kept fraction
// digit in units of 10^-5 s, so 100 for three digits, and 10^lead is the first value too wide for
// a first field of lead digits. The index must stay within 0..9.
constexpr int64_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                100000, 1000000, 10000000, 100000000, 1000000000};
// Upper bounds of the fields after the first.
constexpr int64_t kLimit[kFields] = {0, 11, 0, 23, 59, 59, 99999};

}  // namespace

bool iv_is_null(const intrvl_t &iv) { return dec_is_null(iv.in_dec); }

void iv_set_null(intrvl_t &iv) { dec_set_null(iv.in_dec); }

// Halving a field code gives its index in kUnits. Codes from TU_F1 up are folded into TU_FRAC
// first, so that the fraction widths share one entry.
int64_t iv_unit_count(int field) {
  const int k = (field >= TU_F1 ? TU_FRAC : field) / 2;
  return k >= 0 && k < kFields ? kUnits[k] : 0;
}

// Sums field times unit, which puts different qualifiers of one class on a common scale: 1 day 2
// hours is 8640000000 + 2 * 360000000 = 9360000000. The sum uses magnitudes and takes the sign
// last; count is written only on success.
int iv_to_count(const intrvl_t &iv, int64_t &count) {
  if (iv_is_null(iv)) return -1;
  Layout l;
  if (!detail::layout_of(iv.in_qual, true, l)) return kDtBadQualifier;
  int64_t v[kFields];
  bool negative = false;
  detail::decode_fields(iv.in_dec, l, v, negative);
  int64_t total = 0;
  for (int k = l.first; k <= l.last; ++k) {
    int64_t part = 0;
    // The check is needed because decode_fields lets a first field grow to nearly 10^12, and that
    // many days do not fit in 64 bits.
    if (__builtin_mul_overflow(v[k], kUnits[k], &part) ||
        __builtin_add_overflow(total, part, &total))
      return kDtOverflow;
  }
  count = negative ? -total : total;
  return 0;
}

// Splits the magnitude from the largest field down, each remainder feeding the next. For HOUR TO
// SECOND, 366150000 gives 1 hour, rest 6150000, then 1 minute, rest 150000, then 1 second; the
// last 50000 is dropped.
int iv_from_count(int64_t count, int16_t qual, intrvl_t &out) {
  Layout l;
  if (!detail::layout_of(qual, true, l)) return kDtBadQualifier;
  const bool negative = count < 0;
  // Negating as unsigned gives the magnitude without the signed overflow that -count would cause
  // at the lowest int64_t.
  uint64_t rest = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  int64_t v[kFields] = {0, 0, 0, 0, 0, 0, 0};
  for (int k = l.first; k <= l.last; ++k) {
    const uint64_t unit = static_cast<uint64_t>(kUnits[k]);
    v[k] = static_cast<int64_t>(rest / unit);
    rest %= unit;
  }
  // Clears the fraction digits the qualifier does not keep, so 12345 becomes 12300 with three
  // digits. This must come before the zero test below, which would otherwise count digits that are
  // not stored.
  if (l.last == kFracIndex) v[kFracIndex] -= v[kFracIndex] % kPow10[5 - l.frac_digits];
  const int lead = l.first == kFracIndex ? l.frac_digits : l.lead_digits;
  // A leading fraction is compared in its own digits: for three digits, one full second is 100000
  // / 100 = 1000, which is no longer below 10^3 and is refused.
  const int64_t lead_value =
      l.first == kFracIndex ? v[kFracIndex] / kPow10[5 - l.frac_digits] : v[l.first];
  // A result wider than the declared first field is the same failure as
  // such a text: too many digits in the first field.
  if (lead_value >= kPow10[lead]) return kDtFirstFieldDigits;
  // The sign is kept only if some field survived the truncation; -50000 in HOUR TO SECOND becomes
  // a plain zero.
  bool any = false;
  for (int k = l.first; k <= l.last; ++k) any = any || v[k] != 0;
  // Built aside and copied on success, so a failure leaves out unchanged and out may be the same
  // object as an operand.
  intrvl_t r;
  std::memset(&r, 0, sizeof r);
  r.in_qual = qual;
  if (int rc = detail::encode_fields(v, l, negative && any, r.in_dec)) return rc;
  out = r;
  return 0;
}

int iv_to_ansi(const intrvl_t &iv, std::string &out) {
  if (iv_is_null(iv)) {
    out.clear();
    return 0;
  }
  Layout l;
  if (!detail::layout_of(iv.in_qual, true, l)) return kDtBadQualifier;
  int64_t v[kFields];
  bool negative = false;
  detail::decode_fields(iv.in_dec, l, v, negative);
  std::string s;
  for (int k = l.first; k <= l.last; ++k) {
    std::string digits;
    if (k == kFracIndex) {
      digits = std::to_string(v[k] / kPow10[5 - l.frac_digits]);
      if (k > l.first) s += '.';
      if (k == l.first) {
        // Fraction digits keep their places (.050 is "050", never " 50").
        if (static_cast<int>(digits.size()) < l.frac_digits)
          digits.insert(0, static_cast<size_t>(l.frac_digits) - digits.size(), '0');
        s += (negative ? "-" : "") + digits;
        continue;
      }
      // Restores zeros lost in the number: 500 units with three digits is 5, written as "005".
      s.append(static_cast<size_t>(l.frac_digits) -
                   std::min<size_t>(digits.size(), static_cast<size_t>(l.frac_digits)),
               '0');
      s += digits;
      continue;
    }
    digits = std::to_string(v[k]);
    if (k == l.first) {
      // Right-justified in the declared precision, the sign against the digits.
      std::string lead = (negative ? "-" : "") + digits;
      if (static_cast<int>(lead.size()) < l.lead_digits)
        lead.insert(0, static_cast<size_t>(l.lead_digits) - lead.size(), ' ');
      s += lead;
    } else {
      // Index 1 is the month and index 3 the hour; minutes and seconds take the colon.
      s += k == 1 ? '-' : (k == 3 ? ' ' : ':');
      if (digits.size() < 2) s += '0';
      s += digits;
    }
  }
  out = std::move(s);
  return 0;
}

// Walks the fields in qualifier order, checking separator, digit count and range, and encodes them
// only once the whole text has been accepted. in_qual is read before anything is written and
// survives both success and failure.
int iv_from_ansi(std::string_view text, intrvl_t &iv) {
  Layout l;
  if (!detail::layout_of(iv.in_qual, true, l)) {
    iv_set_null(iv);
    return kDtBadQualifier;
  }
  auto fail = [&](int rc) {
    iv_set_null(iv);
    return rc;
  };
  size_t i = 0;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  while (blank(i)) ++i;
  if (i >= text.size()) {
    iv_set_null(iv);
    return 0;
  }
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  int64_t v[kFields] = {0, 0, 0, 0, 0, 0, 0};
  for (int k = l.first; k <= l.last; ++k) {
    if (k > l.first) {
      if (i >= text.size()) {
        // A text may stop before the fraction, which then stays zero; a stop before another field
        // is an error.
        if (k == kFracIndex) break;
        return fail(kDtFieldRange);
      }
      if (k == 3) {
        if (!blank(i)) return fail(digit(i) ? kDtFieldRange : kDtNonNumeric);
        while (blank(i)) ++i;
      } else {
        const char sep = k == 1 ? '-' : (k == kFracIndex ? '.' : ':');
        if (text[i] != sep) return fail(digit(i) ? kDtFieldRange : kDtNonNumeric);
        ++i;
      }
    }
    const size_t start = i;
    while (digit(i)) ++i;
    const size_t n = i - start;
    if (n == 0) return fail(kDtNonNumeric);
    if (k == kFracIndex) {
      const size_t width = k == l.first ? static_cast<size_t>(l.frac_digits) : 5;
      if (k == l.first && n > width) return fail(kDtFirstFieldDigits);
      int64_t f = 0;
      // Scales to 10^-5 s by padding on the right: "05" becomes 05000, that is 5000. After a
      // seconds field, digits past the fifth are ignored, while a leading fraction was already
      // held to its declared width.
      for (size_t j = 0; j < 5; ++j) f = f * 10 + (j < n ? text[start + j] - '0' : 0);
      v[k] = f;
      continue;
    }
    // The first field is bounded by its declared width alone, so HOUR(3) accepts 100 hours; later
    // fields have at most two digits and must also respect kLimit.
    const size_t width = k == l.first ? static_cast<size_t>(l.lead_digits) : 2;
    if (n > width) return fail(k == l.first ? kDtFirstFieldDigits : kDtFieldRange);
    int64_t x = 0;
    for (size_t j = start; j < i; ++j) x = x * 10 + (text[j] - '0');
    if (k > l.first && x > kLimit[k]) return fail(kDtFieldRange);
    v[k] = x;
  }
  while (blank(i)) ++i;
  if (i < text.size()) return fail(kDtExtraChars);
  if (l.last == kFracIndex) v[kFracIndex] -= v[kFracIndex] % kPow10[5 - l.frac_digits];
  bool any = false;
  for (int k = l.first; k <= l.last; ++k) any = any || v[k] != 0;
  // The qualifier is saved because the memset clears it along with the old value.
  const int16_t q = iv.in_qual;
  std::memset(&iv, 0, sizeof iv);
  iv.in_qual = q;
  if (int rc = detail::encode_fields(v, l, negative && any, iv.in_dec)) return fail(rc);
  return 0;
}

namespace {

// Both operands must be non-NULL: iv_to_count reports NULL as -1, which iv_compare would pass on
// as "less".
int same_class_counts(const intrvl_t &a, const intrvl_t &b, int64_t &x, int64_t &y) {
  if (qual_check_interval(a.in_qual) != 0 || qual_check_interval(b.in_qual) != 0)
    return kDtBadQualifier;
  if (qual_class(a.in_qual) != qual_class(b.in_qual)) return kDtIncompatible;
  if (int rc = iv_to_count(a, x)) return rc;
  return iv_to_count(b, y);
}

int null_result(int16_t qual, intrvl_t &out) {
  out.in_qual = qual;
  iv_set_null(out);
  return 0;
}

// Multiplies or divides the count as a decimal, so fractional factors work: one hour times 1.5 is
// 360000000 * 1.5 = 540000000, or 1:30 in HOUR TO MINUTE.
int scale_count(const intrvl_t &iv, const dec_t &factor, bool divide, intrvl_t &out) {
  if (qual_check_interval(iv.in_qual) != 0) return kDtBadQualifier;
  if (iv_is_null(iv) || dec_is_null(factor)) return null_result(iv.in_qual, out);
  int64_t count = 0;
  if (int rc = iv_to_count(iv, count)) return rc;
  dec_t c, r;
  dec_from_int64(count, c);
  const int rc = divide ? dec_div(c, factor, r) : dec_mul(c, factor, r);
  if (rc == kDivideByZero) return rc;
  int64_t result = 0;
  // dec_to_int64 truncates toward zero here. Apart from division by zero, which keeps its own
  // code, failures up to this point become kDtOverflow.
  if (rc != 0 || dec_to_int64(r, result) != 0) return kDtOverflow;
  return iv_from_count(result, iv.in_qual, out);
}

}  // namespace

int iv_add(const intrvl_t &a, const intrvl_t &b, intrvl_t &out) {
  int64_t x = 0, y = 0, s = 0;
  if (!iv_is_null(a) && !iv_is_null(b)) {
    if (int rc = same_class_counts(a, b, x, y)) return rc;
  } else {
    // NULL is settled before the classes are compared, so a NULL operand gives NULL in a's
    // qualifier even when b is of the other class.
    return null_result(a.in_qual, out);
  }
  if (__builtin_add_overflow(x, y, &s)) return kDtOverflow;
  return iv_from_count(s, a.in_qual, out);
}

int iv_sub(const intrvl_t &a, const intrvl_t &b, intrvl_t &out) {
  int64_t x = 0, y = 0, s = 0;
  if (!iv_is_null(a) && !iv_is_null(b)) {
    if (int rc = same_class_counts(a, b, x, y)) return rc;
  } else {
    return null_result(a.in_qual, out);
  }
  if (__builtin_sub_overflow(x, y, &s)) return kDtOverflow;
  return iv_from_count(s, a.in_qual, out);
}

int iv_mul(const intrvl_t &iv, const dec_t &factor, intrvl_t &out) {
  return scale_count(iv, factor, false, out);
}

int iv_div(const intrvl_t &iv, const dec_t &divisor, intrvl_t &out) {
  return scale_count(iv, divisor, true, out);
}

// out.in_qual is an input and must be set by the caller. Unlike iv_add, the classes are checked
// before NULL.
int iv_extend(const intrvl_t &in, intrvl_t &out) {
  if (qual_check_interval(in.in_qual) != 0 || qual_check_interval(out.in_qual) != 0)
    return kDtBadQualifier;
  if (qual_class(in.in_qual) != qual_class(out.in_qual)) return kDtIncompatible;
  if (iv_is_null(in)) return null_result(out.in_qual, out);
  int64_t count = 0;
  if (int rc = iv_to_count(in, count)) return rc;
  return iv_from_count(count, out.in_qual, out);
}

int iv_compare(const intrvl_t &a, const intrvl_t &b) {
  // Results other than -1, 0 and 1 are status codes, so callers must test for them before using
  // the sign.
  if (iv_is_null(a) || iv_is_null(b)) return kDecNullCompare;
  int64_t x = 0, y = 0;
  if (int rc = same_class_counts(a, b, x, y)) return rc;
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace esql
