// Field digits of DATETIME and INTERVAL values inside their dec_t.
#include "esql/value/layout_p.h"

#include <string>

#include "esql/value/decimal.h"
#include "esql/value/errors.h"
#include "esql/value/qualifier.h"

namespace esql::detail {
namespace {

constexpr int64_t kPow10[6] = {1, 10, 100, 1000, 10000, 100000};

}  // namespace

// Checks the qualifier before taking it apart; on false, out is untouched. Halved field codes
// become indexes into the value arrays.
bool layout_of(int16_t qual, bool interval, Layout &out) {
  if ((interval ? qual_check_interval(qual) : qual_check_datetime(qual)) != 0) return false;
  out.first = qual_first_field(qual) / 2;
  out.last = qual_last_field(qual) / 2;
  out.frac_digits = qual_fraction_digits(qual);
  out.interval = interval;
  out.lead_digits = qual_field_digits(qual, qual_first_field(qual), interval);
  return true;
}

// The interval test comes before the year test, because an interval's first field has a declared
// width, while a DATETIME year has four digits.
int field_width(const Layout &l, int k) {
  if (k == kFracIndex) return l.frac_digits;
  if (k == l.first && l.interval) return l.lead_digits;
  return k == 0 ? 4 : 2;
}

// Joins the fields as zero-padded text and lets dec_from_text build the decimal: 5 days 02:10:02
// in DAY(3) TO SECOND becomes "005021002". The padding keeps each field at a fixed place, which
// decode_fields relies on.
int encode_fields(const int64_t values[kFields], const Layout &l, bool negative, dec_t &out) {
  std::string text = negative ? "-" : "";
  for (int k = l.first; k <= l.last && k < kFracIndex; ++k) {
    const std::string v = std::to_string(values[k] < 0 ? 0 : values[k]);
    const size_t w = static_cast<size_t>(field_width(l, k));
    if (v.size() > w) return kDtOverflow;
    text.append(w - v.size(), '0');
    text += v;
  }
  if (l.last == kFracIndex) {
    // Without a whole part, the text starts at "0." as in "0.050".
    if (l.first == kFracIndex) text += '0';
    const int64_t digits = values[kFracIndex] / kPow10[5 - l.frac_digits];
    const std::string v = std::to_string(digits);
    text += '.';
    text.append(
        static_cast<size_t>(l.frac_digits) - std::min(v.size(), static_cast<size_t>(l.frac_digits)),
        '0');
    text += v;
  }
  return dec_from_text(text, out) == 0 ? 0 : kDtOverflow;
}

// Reads from the right, because the decimal has lost its leading zeros: 5021002 yields 02 seconds,
// 10 minutes, 02 hours, and the remaining 5 goes to the first field. Fields whose digits have run
// out become zero.
void decode_fields(const dec_t &d, const Layout &l, int64_t values[kFields], bool &negative) {
  for (int k = 0; k < kFields; ++k) values[k] = 0;
  std::string text = dec_to_text(d, l.frac_digits);
  negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  const std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
  for (int k = std::min(l.last, kFracIndex - 1); k >= l.first; --k) {
    std::string part;
    if (k == l.first) {
      part = whole;
      whole.clear();
    } else {
      const size_t take = std::min<size_t>(2, whole.size());
      part = whole.substr(whole.size() - take);
      whole.erase(whole.size() - take);
    }
    int64_t v = 0;
    for (char c : part)
      if (v < 100000000000LL) v = v * 10 + (c - '0');  // saturates far above any field
    values[k] = v;
  }
  if (l.last == kFracIndex && !frac.empty()) {
    int64_t v = 0;
    for (char c : frac) v = v * 10 + (c - '0');
    // Scales back to 10^-5 s: "050" is 50 * 100 = 5000. The fraction text may have at most five
    // digits, or the index would go negative.
    values[kFracIndex] = v * kPow10[5 - static_cast<int>(frac.size())];
  }
}

}  // namespace esql::detail
