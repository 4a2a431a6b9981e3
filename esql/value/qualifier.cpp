// DATETIME / INTERVAL qualifiers: checks, field widths, words.
#include "esql/value/qualifier.h"

#include <cctype>

#include "esql/value/errors.h"

namespace esql {
namespace {

constexpr const char *kFieldWords[7] = {"YEAR",   "MONTH",  "DAY",     "HOUR",
                                        "MINUTE", "SECOND", "FRACTION"};

bool valid_start(int s) { return s <= TU_FRAC && (s % 2 == 0); }
bool valid_end(int e) { return e <= TU_F5 && (e % 2 == 0 || e >= TU_F1); }

int leading_precision(int16_t qual) { return TU_LEN(qual) - (TU_END(qual) - TU_START(qual)); }

}  // namespace

int qual_field(int unit) { return unit >= TU_F1 ? TU_FRAC : unit; }
int qual_first_field(int16_t qual) { return qual_field(TU_START(qual)); }
int qual_last_field(int16_t qual) { return qual_field(TU_END(qual)); }
int qual_fraction_digits(int16_t qual) {
  return TU_END(qual) >= TU_F1 ? TU_END(qual) - TU_SECOND : 0;
}

int qual_check_datetime(int16_t qual) {
  const int s = TU_START(qual), e = TU_END(qual);
  if (!valid_start(s) || !valid_end(e)) return kDtBadQualifier;
  if (qual_field(s) > qual_field(e)) return kDtBadQualifier;
  return 0;
}

int qual_check_interval(int16_t qual) {
  if (qual_check_datetime(qual) != 0) return kDtBadQualifier;
  const int first = qual_first_field(qual), last = qual_last_field(qual);
  if ((first <= TU_MONTH) != (last <= TU_MONTH)) return kDtBadQualifier;  // classes never mix
  if (first != TU_FRAC) {
    const int p = leading_precision(qual);
    if (p < 1 || p > 9) return kDtBadQualifier;
  }
  return 0;
}

int qual_field_digits(int16_t qual, int field, bool interval) {
  const int first = qual_first_field(qual), last = qual_last_field(qual);
  if (field < first || field > last) return 0;
  if (field == TU_FRAC) return qual_fraction_digits(qual);
  if (interval && field == first) return leading_precision(qual);
  return field == TU_YEAR ? 4 : 2;
}

IntervalClass qual_class(int16_t qual) {
  return qual_first_field(qual) <= TU_MONTH ? IntervalClass::YearMonth : IntervalClass::DayFraction;
}

int16_t qual_datetime(int first, int last) {
  return TU_DTENCODE(static_cast<int16_t>(first), static_cast<int16_t>(last));
}

int16_t qual_interval(int first_precision, int first, int last) {
  return TU_IENCODE(static_cast<int16_t>(first_precision), static_cast<int16_t>(first),
                    static_cast<int16_t>(last));
}

std::string qual_to_text(int16_t qual, bool interval) {
  const int first = qual_first_field(qual), last = qual_last_field(qual);
  std::string s = kFieldWords[first / 2];
  if (interval && first != TU_FRAC) {
    const int p = leading_precision(qual);
    if (p != (first == TU_YEAR ? 4 : 2)) s += "(" + std::to_string(p) + ")";
  }
  s += " TO ";
  s += kFieldWords[last / 2];
  if (last == TU_FRAC) s += "(" + std::to_string(qual_fraction_digits(qual)) + ")";
  return s;
}

namespace {

struct Reader {
  std::string_view text;
  size_t pos = 0;

  void blanks() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  std::string word() {
    blanks();
    std::string w;
    while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos])))
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++])));
    return w;
  }
  // "(n)" or nothing (-1); -2 when malformed.
  int precision() {
    blanks();
    if (pos >= text.size() || text[pos] != '(') return -1;
    ++pos;
    blanks();
    int v = 0, digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 3) {
      v = v * 10 + (text[pos++] - '0');
      ++digits;
    }
    blanks();
    if (digits == 0 || pos >= text.size() || text[pos] != ')') return -2;
    ++pos;
    return v;
  }
};

int field_of_word(const std::string &w) {
  for (int k = 0; k < 7; ++k)
    if (w == kFieldWords[k]) return 2 * k;
  return -1;
}

}  // namespace

int qual_from_text(std::string_view text, bool interval, int16_t &out) {
  Reader r{text};
  const int first = field_of_word(r.word());
  if (first < 0) return kDtBadQualifier;
  const int first_p = r.precision();
  if (first_p == -2) return kDtBadQualifier;
  int last = first, last_p = first == TU_FRAC ? first_p : -1;
  const size_t mark = r.pos;
  const std::string to = r.word();
  if (to == "TO") {
    last = field_of_word(r.word());
    if (last < 0) return kDtBadQualifier;
    last_p = r.precision();
    if (last_p == -2) return kDtBadQualifier;
    if (last != TU_FRAC && last_p != -1) return kDtBadQualifier;
  } else {
    r.pos = mark;
  }
  r.blanks();
  if (r.pos != text.size()) return kDtBadQualifier;
  if (first != TU_FRAC && first_p != -1 && !interval) return kDtBadQualifier;
  int end = last;
  if (last == TU_FRAC) {
    const int digits = last_p < 0 ? 3 : last_p;
    if (digits < 1 || digits > 5) return kDtBadQualifier;
    end = TU_SECOND + digits;
  }
  int16_t q;
  if (interval) {
    const int p = first == TU_FRAC ? 2 : (first_p < 0 ? (first == TU_YEAR ? 4 : 2) : first_p);
    q = qual_interval(p, first, end);
    if (qual_check_interval(q) != 0) return kDtBadQualifier;
  } else {
    q = qual_datetime(first, end);
    if (qual_check_datetime(q) != 0) return kDtBadQualifier;
  }
  out = q;
  return 0;
}

}  // namespace esql
