// DATETIME values: fields, extension, ANSI text, arithmetic.
#include "esql/value/datetime.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "esql/value/date.h"
#include "esql/value/decimal.h"
#include "esql/value/errors.h"
#include "esql/value/interval.h"
#include "esql/value/layout_p.h"

namespace esql {
namespace {

using detail::kFields;
using detail::kFracIndex;
using detail::Layout;

// These indexes are the field numbers used throughout: a Layout's first and last refer to them,
// with 0 the year and 6 the fraction in units of 10^-5 seconds.
void to_array(const DtFields &f, int64_t v[kFields]) {
  v[0] = f.year;
  v[1] = f.month;
  v[2] = f.day;
  v[3] = f.hour;
  v[4] = f.minute;
  v[5] = f.second;
  v[6] = f.fraction;
}

DtFields from_array(const int64_t v[kFields]) {
  // Huge decoded values are capped at two billion, not wrapped into a small int that might look
  // valid. dt_from_fields then rejects them as out of range.
  auto narrow = [](int64_t x) { return static_cast<int>(x > 2000000000 ? 2000000000 : x); };
  return DtFields{narrow(v[0]), narrow(v[1]), narrow(v[2]), narrow(v[3]),
                  narrow(v[4]), narrow(v[5]), narrow(v[6])};
}

constexpr int16_t kFullQual = TU_DTENCODE(TU_YEAR, TU_F5);
// 8,640,000,000 units do not fit 32 bits, so the product must be formed in 64.
constexpr int64_t kUnitsPerDay = 86400LL * 100000;

// Rounds toward minus infinity, where C++ division rounds toward zero. One unit before day 0 must
// fall on day -1, not on day 0 with a negative time.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 10^-5 seconds since 1899-12-31 00:00 of a full set of valid fields.
int64_t absolute_units(const DtFields &f) {
  // The result of date_from_ymd is not looked at, so the fields must already be valid. Over the
  // whole calendar the sum stays near 2.6 * 10^16, well within 64 bits.
  int32_t day = 0;
  date_from_ymd(f.year, f.month, f.day, day);
  return static_cast<int64_t>(day) * kUnitsPerDay +
         ((static_cast<int64_t>(f.hour) * 60 + f.minute) * 60 + f.second) * 100000 + f.fraction;
}

// The inverse of absolute_units. The floored day leaves a rest of 0..8639999999, from which the
// fields are peeled off smallest first: the largest rest gives fraction 99999, second 59, minute
// 59, hour 23.
int fields_from_absolute(int64_t units, DtFields &f) {
  const int64_t day = floor_div(units, kUnitsPerDay);
  if (day < kDateMin || day > kDateMax) return kDtResultRange;
  int64_t rest = units - day * kUnitsPerDay;
  Ymd ymd;
  date_to_ymd(static_cast<int32_t>(day), ymd);
  f.year = ymd.year;
  f.month = ymd.month;
  f.day = ymd.day;
  f.fraction = static_cast<int>(rest % 100000);
  rest /= 100000;
  f.second = static_cast<int>(rest % 60);
  rest /= 60;
  f.minute = static_cast<int>(rest % 60);
  f.hour = static_cast<int>(rest / 60);
  return 0;
}

// Extends to YEAR TO FRACTION(5).
int full_fields(const dtime_t &dt, const DtFields &now, DtFields &out) {
  // dt_extend reads the target qualifier from its output argument, so it has to be set before the
  // call.
  dtime_t full;
  full.dt_qual = kFullQual;
  if (int rc = dt_extend(dt, now, full)) return rc;
  return dt_to_fields(full, out);
}

}  // namespace

// Date, time and fraction come from one clock reading and so belong to the same instant. A leap
// second 60 is reported as 59 because dt_from_fields accepts no more, and nanoseconds are cut to
// units of 10^-5 seconds.
DtFields dt_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return DtFields{tm.tm_year + 1900,
                  tm.tm_mon + 1,
                  tm.tm_mday,
                  tm.tm_hour,
                  tm.tm_min,
                  tm.tm_sec > 59 ? 59 : tm.tm_sec,
                  static_cast<int>(ts.tv_nsec / 10000)};
}

bool dt_is_null(const dtime_t &dt) { return dec_is_null(dt.dt_dec); }

// NULL is kept in the decimal alone; the qualifier stays, so the record can still serve as a
// target for later calls.
void dt_set_null(dtime_t &dt) { dec_set_null(dt.dt_dec); }

// Checks and stores just the fields that the qualifier covers; values in the others are ignored.
// The record is built aside and assigned at the end, so out is unchanged on any error.
int dt_from_fields(const DtFields &f, int16_t qual, dtime_t &out) {
  Layout l;
  if (!detail::layout_of(qual, false, l)) return kDtBadQualifier;
  auto in = [&](int k) { return k >= l.first && k <= l.last; };
  if (in(0) && (f.year < 1 || f.year > 9999)) return kDtFieldRange;
  if (in(1) && (f.month < 1 || f.month > 12)) return kDtFieldRange;
  if (in(2)) {
    // Without a year February may have 29 days; without a month, 31.
    const int dim = in(1) ? days_in_month(in(0) ? f.year : 2000, f.month) : 31;
    if (f.day < 1 || f.day > dim) return kDtFieldRange;
  }
  if (in(3) && (f.hour < 0 || f.hour > 23)) return kDtFieldRange;
  if (in(4) && (f.minute < 0 || f.minute > 59)) return kDtFieldRange;
  if (in(5) && (f.second < 0 || f.second > 59)) return kDtFieldRange;
  if (in(6) && (f.fraction < 0 || f.fraction > 99999)) return kDtFieldRange;
  int64_t v[kFields];
  to_array(f, v);
  dtime_t r;
  // Clears the whole record first, so digit bytes the encoder does not fill have a fixed value.
  std::memset(&r, 0, sizeof r);
  r.dt_qual = qual;
  if (int rc = detail::encode_fields(v, l, false, r.dt_dec)) return rc;
  out = r;
  return 0;
}

int dt_to_fields(const dtime_t &dt, DtFields &out) {
  // NULL is an error here, unlike in the text and extension functions, because there are no fields
  // to return. Callers that accept NULL test for it first.
  if (dt_is_null(dt)) return -1;
  Layout l;
  if (!detail::layout_of(dt.dt_qual, false, l)) return kDtBadQualifier;
  int64_t v[kFields];
  bool negative = false;
  detail::decode_fields(dt.dt_dec, l, v, negative);
  out = from_array(v);
  return 0;
}

namespace {

// Separator written before field k in the ANSI forms.
char separator_before(int k) {
  switch (k) {
    case 1:
    case 2:
      return '-';
    case 3:
      return ' ';
    case 4:
    case 5:
      return ':';
    default:
      return '.';
  }
}

// Pads with zeros on the left but does not cut: a value wider than width is written in full.
void append_padded(std::string &s, int64_t v, int width) {
  const std::string d = std::to_string(v);
  if (static_cast<int>(d.size()) < width) s.append(static_cast<size_t>(width) - d.size(), '0');
  s += d;
}

}  // namespace

// The digits of dt's decimal are the fields' digits joined
// (YYYYMMDDhhmmss.fffff cut to the qualifier), so the text is written
// straight from its digit pairs when every digit lies inside the fields the
// text shows: the general way's rounding to the shown fraction then changes
// nothing.
namespace {

// One qualifier's text with every digit zero ("0000-00-00 00:00:00.00000"
// cut to its fields) and where each digit pair of the value goes in it, by
// the qualifier's start and end codes (its low byte).
struct AnsiShape {
  bool valid = false;
  bool odd_fraction = false;  // the last pair shows only its tens
  int8_t size = 0;
  int8_t pairs = 0;
  int8_t int_pairs = 0;  // pairs before the point
  // Ten entries suffice for the longest form: 14 digits up to the second make seven pairs, and
  // five fraction digits make three more.
  int8_t pair_at[10] = {};
  char zero[32] = {};
};

const std::array<AnsiShape, 256> &ansi_shapes() {
  // Built on the first call, which C++ makes safe when threads arrive together, and only read
  // afterwards. Codes that are no DATETIME qualifier keep valid as false.
  static const std::array<AnsiShape, 256> shapes = [] {
    std::array<AnsiShape, 256> t{};
    for (int code = 0; code < 256; ++code) {
      Layout l;
      if (!detail::layout_of(static_cast<int16_t>(code), false, l)) continue;
      AnsiShape &a = t[static_cast<std::size_t>(code)];
      std::string text;
      auto digits = [&](int n) {  // n digits, in pairs from the left
        // Notes where each pair starts before the zeros are appended. YEAR TO MINUTE gets 0, 2, 5,
        // 8, 11 and 14. For an odd count the last pair starts on the final digit and reaches one
        // character past it.
        for (int k = 0; k < n; k += 2) a.pair_at[a.pairs++] = static_cast<int8_t>(text.size() + k);
        text.append(static_cast<std::size_t>(n), '0');
      };
      const int whole_last = std::min(l.last, kFracIndex - 1);
      for (int k = l.first; k <= whole_last; ++k) {
        if (k > l.first) text += separator_before(k);
        digits(k == 0 ? 4 : 2);
      }
      a.int_pairs = a.pairs;
      if (l.last == kFracIndex && l.frac_digits > 0) {
        if (l.first < kFracIndex) text += '.';
        digits(l.frac_digits);
        a.odd_fraction = l.frac_digits % 2 != 0;
      }
      a.valid = true;
      a.size = static_cast<int8_t>(text.size());
      std::memcpy(a.zero, text.data(), text.size());
    }
    return t;
  }();
  return shapes;
}

// The text of pair p starts at offset 2 * p, so 47 is found at 94.
constexpr char kPairText[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

// The quick way for ordinary values. False means "use dt_to_ansi's general way", not an error, and
// out may already hold part of a text by then, so its contents count only after true.
bool dt_to_ansi_chars(const dtime_t &dt, char *out, std::size_t &size) {
  const dec_t &d = dt.dt_dec;
  if (d.dec_pos != 1 || d.dec_ndgts < 0 || d.dec_ndgts > DECSIZE || dt.dt_qual < 0) return false;
  // The length byte of the qualifier says nothing the start and end do not.
  const AnsiShape &a = ansi_shapes()[static_cast<std::size_t>(dt.dt_qual & 0xFF)];
  if (!a.valid) return false;
  // The text and its terminator, no more: a caller's buffer may be exactly
  // as long as the longest text.
  const auto n = static_cast<std::size_t>(a.size) + 1;
  // Two fixed 16-byte copies cover any length from 16 to 32 by overlapping. For n = 26 they write
  // bytes 0..15 and 10..25, so nothing past the terminator is touched.
  if (n >= 16) {
    std::memcpy(out, a.zero, 16);
    std::memcpy(out + n - 16, a.zero + n - 16, 16);
  } else {
    std::memcpy(out, a.zero, n);
  }
  // Every digit pair must land on one of the text's pairs.
  const int shift = a.int_pairs - d.dec_exp;
  // Pairs the decimal leaves out at either end show as the template's zeros. For 00:05:09 in HOUR
  // TO SECOND, int_pairs is 3 and dec_exp 2, so shift is 1 and the stored pairs 05 and 09 land
  // after the first "00".
  if (d.dec_ndgts > 0 && (shift < 0 || shift + d.dec_ndgts > a.pairs)) return false;
  for (int k = 0; k < d.dec_ndgts; ++k) {
    const auto pair = static_cast<unsigned char>(d.dec_dgts[k]);
    if (pair > 99) return false;
    // The last pair of an odd fraction spills its zero onto the terminator.
    std::memcpy(out + static_cast<std::uint8_t>(a.pair_at[shift + k]), kPairText + 2 * pair, 2);
  }
  // An odd number of fraction digits shows only the tens of the last pair.
  if (a.odd_fraction && d.dec_ndgts > 0 && shift + d.dec_ndgts == a.pairs &&
      static_cast<unsigned char>(d.dec_dgts[d.dec_ndgts - 1]) % 10 != 0)
    return false;
  // Needed again after the loop, since the last pair of an odd fraction writes its second
  // character at this index.
  out[a.size] = '\0';
  size = static_cast<std::uint8_t>(a.size);
  return true;
}

// NULL becomes an empty text and counts as success. Other values try the quick way and fall back
// to decoding the fields when it declines.
int dt_to_ansi(const dtime_t &dt, std::string &out) {
  if (dt_is_null(dt)) {
    out.clear();
    return 0;
  }
  char fast[64];
  std::size_t size = 0;
  if (dt_to_ansi_chars(dt, fast, size)) {
    out.assign(fast, size);
    return 0;
  }
  Layout l;
  if (!detail::layout_of(dt.dt_qual, false, l)) return kDtBadQualifier;
  int64_t v[kFields];
  bool negative = false;
  detail::decode_fields(dt.dt_dec, l, v, negative);
  std::string s;
  for (int k = l.first; k <= l.last; ++k) {
    if (k > l.first) s += separator_before(k);
    if (k == kFracIndex) {
      // The fraction is held as five digits and divided down to those shown: with three digits,
      // 12300 / 100 gives 123.
      static constexpr int64_t kScale[6] = {100000, 10000, 1000, 100, 10, 1};
      append_padded(s, v[k] / kScale[l.frac_digits], l.frac_digits);
    } else {
      append_padded(s, v[k], detail::field_width(l, k));
    }
  }
  out = std::move(s);
  return 0;
}

// The qualifier in dt says which fields to expect, so the caller must set it beforehand. Fields
// are read from first to last with their exact separators. An empty text is kDtNonNumeric, not
// NULL.
int dt_from_ansi(std::string_view text, dtime_t &dt) {
  Layout l;
  if (!detail::layout_of(dt.dt_qual, false, l)) return kDtBadQualifier;
  size_t i = 0;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  while (blank(i)) ++i;
  int64_t v[kFields] = {0, 0, 0, 0, 0, 0, 0};
  int year_digits = 4;
  for (int k = l.first; k <= l.last; ++k) {
    if (k > l.first) {
      // Text may end early before the fraction alone. "2024-01" read as YEAR TO DAY lacks its day
      // and returns kDtFieldRange.
      if (i >= text.size()) {
        if (k == kFracIndex) break;  // a missing fraction is zero
        return kDtFieldRange;
      }
      const char sep = separator_before(k);
      if (sep == ' ') {
        if (!blank(i) && text[i] != 'T') return kDtNonNumeric;
        ++i;
        while (blank(i)) ++i;
      } else if (text[i] != sep) {
        return digit(i) ? kDtFieldRange : kDtNonNumeric;
      } else {
        ++i;
      }
    }
    const size_t start = i;
    while (digit(i)) ++i;
    const size_t n = i - start;
    if (n == 0) return kDtNonNumeric;
    if (k == kFracIndex) {
      int64_t f = 0;
      // Fraction digits count from the left, so short ones are filled with zeros on the right:
      // ".5" becomes 50000 and ".123456" becomes 12345.
      for (size_t j = 0; j < 5; ++j) f = f * 10 + (j < n ? text[start + j] - '0' : 0);
      v[k] = f;  // digits beyond the fifth are cut
      continue;
    }
    const size_t width = k == 0 ? 4 : 2;
    if (n > width) return k == l.first ? kDtFirstFieldDigits : kDtFieldRange;
    int64_t x = 0;
    for (size_t j = start; j < i; ++j) x = x * 10 + (text[j] - '0');
    v[k] = x;
    // The written length is kept because the value cannot tell "24", which needs a century, from
    // "0024", which is the year 24.
    if (k == 0) year_digits = static_cast<int>(n);
  }
  while (blank(i)) ++i;
  if (i < text.size()) return kDtExtraChars;
  DtFields f = from_array(v);
  if (l.first == 0 && year_digits <= 2) {
    const ClientSettings s = current_settings();
    // Fields the qualifier does not cover were left at 0, so 1 is passed in their place to give
    // the century choice a real month and day.
    f.year = expand_year(f.year, l.last >= 1 ? f.month : 1, l.last >= 2 ? f.day : 1, s.dbcentury,
                         date_today());
  }
  return dt_from_fields(f, dt.dt_qual, dt);
}

// The target qualifier is read from out. NULL stays NULL under that qualifier.
int dt_extend(const dtime_t &in, const DtFields &now, dtime_t &out) {
  if (dt_is_null(in)) {
    dt_set_null(out);
    return 0;
  }
  Layout src, dst;
  if (!detail::layout_of(in.dt_qual, false, src) || !detail::layout_of(out.dt_qual, false, dst))
    return kDtBadQualifier;
  int64_t v[kFields];
  bool negative = false;
  detail::decode_fields(in.dt_dec, src, v, negative);
  int64_t n[kFields];
  to_array(now, n);
  // Fields before the source's first come from now; those after its last get their lowest value.
  // On 2024-01-31, 10:15 extended to YEAR TO SECOND gives 2024-01-31 10:15:00. The mix can be
  // invalid, such as day 31 in a 30-day month, and dt_from_fields then returns kDtFieldRange.
  for (int k = 0; k < kFields; ++k) {
    if (k < src.first)
      v[k] = n[k];
    else if (k > src.last)
      v[k] = (k == 1 || k == 2) ? 1 : 0;
  }
  return dt_from_fields(from_array(v), out.dt_qual, out);
}

int dt_extend(const dtime_t &in, dtime_t &out) { return dt_extend(in, dt_now(), out); }

void dt_current(dtime_t &dt) {
  int16_t q = dt.dt_qual;
  // A usable qualifier set by the caller is kept; a zero or invalid one is replaced by the default
  // for the current time.
  if (q == 0 || qual_check_datetime(q) != 0) q = TU_CURRQUAL();
  dt_from_fields(dt_now(), q, dt);
}

int dt_from_date(int32_t day, int16_t qual, dtime_t &out) {
  Ymd ymd;
  if (int rc = date_to_ymd(day, ymd)) return rc;
  DtFields f{ymd.year, ymd.month, ymd.day, 0, 0, 0, 0};
  return dt_from_fields(f, qual, out);
}

int dt_to_date(const dtime_t &dt, int32_t &out) {
  if (dt_is_null(dt)) {
    out = kDateNull;
    return 0;
  }
  dtime_t ymd;
  ymd.dt_qual = TU_DTENCODE(TU_YEAR, TU_DAY);
  // The time of day is cut off, and a value without a year or month takes them from the current
  // date.
  if (int rc = dt_extend(dt, ymd)) return rc;
  DtFields f;
  dt_to_fields(ymd, f);
  return date_from_ymd(f.year, f.month, f.day, out);
}

// b is brought to a's qualifier, so the order of arguments matters. 2024-01-31 as YEAR TO DAY
// equals 2024-01-31 10:00:00 given as b; swapped, the missing time counts as 00:00:00 and a is
// later.
int dt_compare(const dtime_t &a, const dtime_t &b) {
  if (dt_is_null(a) || dt_is_null(b)) return kDecNullCompare;
  dtime_t bb;
  bb.dt_qual = a.dt_qual;
  if (int rc = dt_extend(b, bb)) return rc;
  return dec_compare(a.dt_dec, bb.dt_dec);
}

// Months have no fixed length in days, so a difference is either in years and months or in days
// and below. YEAR TO SECOND therefore gives DAY(9) TO SECOND, and HOUR TO MINUTE gives HOUR(2) TO
// MINUTE.
int16_t dt_difference_qualifier(int16_t q) {
  const int first = qual_first_field(q), last = qual_last_field(q);
  if (last <= TU_MONTH) return qual_interval(first == TU_YEAR ? 4 : 2, first, last);
  if (first <= TU_DAY) return qual_interval(9, TU_DAY, TU_END(q));
  return qual_interval(2, first, TU_END(q));
}

int dt_subtract(const dtime_t &a, const dtime_t &b, intrvl_t &out) {
  // Zero asks for the natural qualifier of the difference; another value is the caller's choice
  // and is kept if valid.
  if (out.in_qual == 0) out.in_qual = dt_difference_qualifier(a.dt_qual);
  if (qual_check_interval(out.in_qual) != 0 || qual_check_datetime(a.dt_qual) != 0 ||
      qual_check_datetime(b.dt_qual) != 0)
    return kDtBadQualifier;
  if (dt_is_null(a) || dt_is_null(b)) {
    iv_set_null(out);
    return 0;
  }
  // One clock reading serves all the extensions below. With separate readings, midnight could pass
  // between them and put a false day into the difference of two times.
  const DtFields now = dt_now();
  dtime_t bb;
  bb.dt_qual = a.dt_qual;
  // b is first cut to a's fields, so its finer ones do not count: 2024-01-31 minus 2024-01-30
  // 10:00:00 is a whole day when a is YEAR TO DAY.
  if (int rc = dt_extend(b, now, bb)) return rc;
  DtFields fa, fb;
  if (int rc = full_fields(a, now, fa)) return rc;
  if (int rc = full_fields(bb, now, fb)) return rc;
  int64_t diff;
  // The interval's class decides the unit of diff: months or 10^-5 seconds. 2024-03 minus 2023-11
  // is 24291 - 24287 = 4 months, and days play no part in it.
  if (qual_class(out.in_qual) == IntervalClass::YearMonth)
    diff = (static_cast<int64_t>(fa.year) * 12 + fa.month) -
           (static_cast<int64_t>(fb.year) * 12 + fb.month);
  else
    diff = absolute_units(fa) - absolute_units(fb);
  return iv_from_count(diff, out.in_qual, out);
}

int dt_add_interval(const dtime_t &dt, const intrvl_t &iv, int sign, dtime_t &out) {
  if (qual_check_datetime(dt.dt_qual) != 0 || qual_check_interval(iv.in_qual) != 0)
    return kDtBadQualifier;
  if (dt_is_null(dt) || iv_is_null(iv)) {
    out.dt_qual = dt.dt_qual;
    dt_set_null(out);
    return 0;
  }
  // An interval with finer fields than the DATETIME is refused, such as hours added to a YEAR TO
  // DAY value, since the result could not show them.
  if (qual_last_field(iv.in_qual) > qual_last_field(dt.dt_qual)) return kDtIncompatible;
  int64_t count = 0;
  if (int rc = iv_to_count(iv, count)) return rc;
  if (sign < 0) count = -count;
  DtFields f;
  if (int rc = full_fields(dt, dt_now(), f)) return rc;
  if (qual_class(iv.in_qual) == IntervalClass::YearMonth) {
    // Months are counted from 0 so that the division splits them cleanly. 2024-11 plus 3 months is
    // 24288 + 10 + 3 = 24301, which is year 2025 with 1 left over: February.
    const int64_t months = static_cast<int64_t>(f.year) * 12 + (f.month - 1) + count;
    const int64_t year = floor_div(months, 12);
    if (year < 1 || year > 9999) return kDtResultRange;
    f.year = static_cast<int>(year);
    f.month = static_cast<int>(months - year * 12) + 1;
    // A server does not move Jan 31 + 1 month to Feb 28: the day is missing.
    if (f.day > days_in_month(f.year, f.month)) return kDtResultRange;
  } else {
    const int64_t units = absolute_units(f);
    // Tests the room left before adding, because signed overflow in the sum itself would be
    // undefined behaviour.
    if ((count > 0 && units > INT64_MAX - count) || (count < 0 && units < INT64_MIN - count))
      return kDtResultRange;
    if (int rc = fields_from_absolute(units + count, f)) return rc;
  }
  const int16_t q = dt.dt_qual;
  // The full set of fields is cut back to dt's own qualifier, so leading fields borrowed from the
  // clock do not appear: 23:30 plus one hour in HOUR TO MINUTE gives 00:30.
  return dt_from_fields(f, q, out);
}

}  // namespace esql
