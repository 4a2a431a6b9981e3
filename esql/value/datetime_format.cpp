// DATETIME texts by %-directive formats (DBTIME / GL_DATETIME style).
#include <cctype>

#include "esql/value/date.h"
#include "esql/value/datetime.h"
#include "esql/value/errors.h"
#include "esql/value/names_p.h"

namespace esql {
namespace {

// Each value is widened to this qualifier before it is formatted, so any directive finds its field
// whatever qualifier the value came with.
constexpr int16_t kFullQual = TU_DTENCODE(TU_YEAR, TU_F5);
// Fractions are held in five digits, so the index is the number of digits missing from five:
// formatting divides by the entry, parsing multiplies by it.
constexpr int kPow10[6] = {1, 10, 100, 1000, 10000, 100000};

std::string default_format(int16_t qual) {
  std::string f = "%Y-%m-%d %H:%M:%S";
  const int digits = qual_fraction_digits(qual);
  if (digits > 0) f += ".%F" + std::to_string(digits);
  return f;
}

// Formatting and parsing share this struct, but parse_with looks only at conv and digits, so flags
// and widths are accepted and ignored when reading. A width or digits of -1 means none was given.
struct Spec {
  bool left = false;  // '-': pad on the right
  bool zero = false;  // '0': pad with zeros
  int width = -1;
  char conv = 0;
  int digits = -1;  // %Fn
};

// Reads "%[-0][width][.prec]X[n]" starting after the '%'; false at the end.
bool read_spec(std::string_view f, size_t &i, Spec &s) {
  // Leading zeros are flags and never width digits: "%05Y" sets zero and a width of 5.
  while (i < f.size() && (f[i] == '-' || f[i] == '0')) {
    if (f[i] == '-')
      s.left = true;
    else
      s.zero = true;
    ++i;
  }
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
    s.width = (s.width < 0 ? 0 : s.width) * 10 + (f[i] - '0');
    // The cap is applied after each digit, so a long run of digits can neither overflow the int
    // nor ask for a huge pad.
    if (s.width > 64) s.width = 64;
    ++i;
  }
  // A precision is skipped without being stored and has no effect on the result.
  if (i < f.size() && f[i] == '.') {
    ++i;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
  }
  if (i >= f.size()) return false;
  s.conv = f[i++];
  // One digit from 0 to 5 belongs to the directive. Any other character stays in the format, so
  // "%F7" is %F followed by a literal 7.
  if (s.conv == 'F' && i < f.size() && f[i] >= '0' && f[i] <= '5') s.digits = f[i++] - '0';
  return true;
}

std::string padded(long v, int width) {
  std::string d = std::to_string(v);
  if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<size_t>(width) - d.size(), '0');
  return d;
}

// The width only pads and never cuts. Left alignment wins over the zero flag, and zeros go only in
// front of numeric text, so a name with "%010B" is padded with blanks.
void emit(std::string &out, const Spec &s, std::string text, bool numeric) {
  if (s.width > static_cast<int>(text.size())) {
    const size_t pad = static_cast<size_t>(s.width) - text.size();
    if (s.left)
      text.append(pad, ' ');
    else
      text.insert(0, pad, s.zero && numeric ? '0' : ' ');
  }
  out += text;
}

}  // namespace

int dt_format(const dtime_t &dt, std::string_view format, const ClientSettings &settings,
              const DtFields &now, std::string &out) {
  // NULL is settled before the qualifier is checked, so it gives an empty string even when the
  // qualifier is unusable.
  if (dt_is_null(dt)) {
    out.clear();
    return 0;
  }
  if (qual_check_datetime(dt.dt_qual) != 0) return kDtBadQualifier;
  std::string fallback;
  if (format.empty()) {
    // The text is kept in a local because format is only a view and has to stay valid through the
    // loop below.
    fallback =
        settings.datetime_format.empty() ? default_format(dt.dt_qual) : settings.datetime_format;
    format = fallback;
  }
  dtime_t full;
  full.dt_qual = kFullQual;
  // A value without date fields takes them from `now`, so %d and %A work on an HOUR TO MINUTE
  // value. An error here leaves out as it was, since out is assigned only at the end.
  if (int rc = dt_extend(dt, now, full)) return rc;
  DtFields f;
  dt_to_fields(full, f);
  int32_t day = 0;
  date_from_ymd(f.year, f.month, f.day, day);
  const int weekday = date_weekday(day);
  const int own_digits = qual_fraction_digits(dt.dt_qual);
  std::string s;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      s += format[i++];
      continue;
    }
    ++i;
    Spec sp;
    // A '%' with no conversion character after it is written as a plain '%', together with none of
    // the flags or width read so far.
    if (!read_spec(format, i, sp)) {
      s += '%';
      break;
    }
    switch (sp.conv) {
      case 'Y':
        emit(s, sp, padded(f.year, 4), true);
        break;
      case 'y':
        emit(s, sp, padded(f.year % 100, 2), true);
        break;
      case 'C':
        emit(s, sp, padded(f.year / 100, 2), true);
        break;
      case 'm':
        emit(s, sp, padded(f.month, 2), true);
        break;
      case 'd':
        emit(s, sp, padded(f.day, 2), true);
        break;
      case 'e':
        emit(s, sp, (f.day < 10 ? " " : "") + std::to_string(f.day), true);
        break;
      case 'H':
        emit(s, sp, padded(f.hour, 2), true);
        break;
      case 'I':
        // Hours 0 and 12 both show as 12, and 13 shows as 01.
        emit(s, sp, padded(f.hour % 12 == 0 ? 12 : f.hour % 12, 2), true);
        break;
      case 'M':
        emit(s, sp, padded(f.minute, 2), true);
        break;
      case 'S':
        emit(s, sp, padded(f.second, 2), true);
        break;
      case 'F': {
        // The directive's own digit count comes first, then that of the value's qualifier, then 3.
        // Digits are cut, not rounded: a fraction of 12599 with n = 3 is 12599 / 100 = 125. %F0
        // writes nothing.
        const int n = sp.digits >= 0 ? sp.digits : (own_digits > 0 ? own_digits : 3);
        if (n > 0) emit(s, sp, padded(f.fraction / kPow10[5 - n], n), true);
        break;
      }
      case 'p':
        emit(s, sp, f.hour < 12 ? "AM" : "PM", false);
        break;
      case 'b':
      case 'h':
        emit(s, sp, std::string(detail::kMonthNames[f.month - 1].substr(0, 3)), false);
        break;
      case 'B':
        emit(s, sp, std::string(detail::kMonthNames[f.month - 1]), false);
        break;
      case 'a':
        emit(s, sp, std::string(detail::kWeekdayNames[weekday].substr(0, 3)), false);
        break;
      case 'A':
        emit(s, sp, std::string(detail::kWeekdayNames[weekday]), false);
        break;
      case 'w':
        emit(s, sp, std::to_string(weekday), true);
        break;
      case 'D':
        emit(s, sp, padded(f.month, 2) + "/" + padded(f.day, 2) + "/" + padded(f.year % 100, 2),
             false);
        break;
      case 'T':
        emit(s, sp, padded(f.hour, 2) + ":" + padded(f.minute, 2) + ":" + padded(f.second, 2),
             false);
        break;
      case 'R':
        emit(s, sp, padded(f.hour, 2) + ":" + padded(f.minute, 2), false);
        break;
      case 'n':
        s += '\n';
        break;
      case 't':
        s += '\t';
        break;
      case '%':
        s += '%';
        break;
      // An unknown directive is copied through, without its flags and width, whereas parse_with
      // rejects it.
      default:
        s += '%';
        s += sp.conv;
        break;
    }
  }
  out = std::move(s);
  return 0;
}

int dt_format(const dtime_t &dt, std::string_view format, std::string &out) {
  return dt_format(dt, format, current_settings(), dt_now(), out);
}

namespace {

// Field indexes as in the qualifier order: 0 year .. 6 fraction.
struct Parsed {
  int value[7] = {0, 0, 0, 0, 0, 0, 0};
  // Tells a field read as 0 from one that was not in the format; dt_parse derives the qualifier of
  // the parsed value from these flags.
  bool seen[7] = {false, false, false, false, false, false, false};
  bool two_digit_year = false;
  // Kept apart from value[3] because %p may come before or after %I; dt_parse combines the two
  // once the whole text is read.
  int twelve_hour = -1;  // %I
  int pm = -1;           // %p: 0 AM, 1 PM
};

struct TextReader {
  std::string_view text;
  size_t i = 0;
  bool digit() const { return i < text.size() && text[i] >= '0' && text[i] <= '9'; }
  bool blank() const {
    return i < text.size() && std::isspace(static_cast<unsigned char>(text[i]));
  }
  void blanks() {
    while (blank()) ++i;
  }
  // 1..max digits; -1 when there is none.
  int number(size_t max, size_t *count = nullptr) {
    const size_t start = i;
    // No caller asks for more than five digits, so v cannot overflow.
    int v = 0;
    while (digit() && i - start < max) v = v * 10 + (text[i++] - '0');
    // The count keeps what the number alone loses: "05" and "5" are both 5, but as fractions they
    // differ by a factor of ten.
    if (count) *count = i - start;
    return i == start ? -1 : v;
  }
};

// Walks format and text side by side. White space in the format matches any run of blanks, even an
// empty one; other literals must match exactly. Field ranges are not checked here, only the shape
// of the text.
int parse_with(std::string_view text, std::string_view format, Parsed &p) {
  TextReader r{text};
  r.blanks();
  auto field = [&](int k, size_t max) {
    const int v = r.number(max);
    if (v < 0) return false;
    p.value[k] = v;
    p.seen[k] = true;
    return true;
  };
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c != '%') {
      ++i;
      if (std::isspace(static_cast<unsigned char>(c))) {
        r.blanks();
        continue;
      }
      if (r.i >= r.text.size() || r.text[r.i] != c) return kDtNonNumeric;
      ++r.i;
      continue;
    }
    ++i;
    Spec sp;
    if (!read_spec(format, i, sp)) return kDtBadQualifier;
    bool ok = true;
    switch (sp.conv) {
      case 'Y':
        ok = field(0, 4);
        break;
      case 'y':
        ok = field(0, 2);
        p.two_digit_year = true;
        break;
      case 'm':
        ok = field(1, 2);
        break;
      case 'e':
        r.blanks();
        ok = field(2, 2);
        break;
      case 'd':
        ok = field(2, 2);
        break;
      case 'H':
        ok = field(3, 2);
        break;
      case 'I': {
        const int v = r.number(2);
        ok = v >= 0;
        p.twelve_hour = v;
        // The hour counts as seen although value[3] is filled only later, by dt_parse.
        p.seen[3] = true;
        break;
      }
      case 'M':
        ok = field(4, 2);
        break;
      case 'S':
        ok = field(5, 2);
        break;
      case 'F': {
        if (sp.digits == 0) break;  // %F0 writes no digits, so reads none
        size_t n = 0;
        const int v = r.number(sp.digits > 0 ? static_cast<size_t>(sp.digits) : 5, &n);
        ok = v >= 0;
        if (ok) {
          // Scales to five digits by the number actually read: "125" gives 125 * 100 = 12500, and
          // "05" gives 5 * 1000 = 5000.
          p.value[6] = v * kPow10[5 - n];
          p.seen[6] = true;
        }
        break;
      }
      case 'p': {
        const std::string_view rest = r.text.substr(r.i);
        if (rest.size() >= 2 && std::toupper(static_cast<unsigned char>(rest[1])) == 'M' &&
            (std::toupper(static_cast<unsigned char>(rest[0])) == 'A' ||
             std::toupper(static_cast<unsigned char>(rest[0])) == 'P')) {
          p.pm = std::toupper(static_cast<unsigned char>(rest[0])) == 'P';
          r.i += 2;
        } else {
          ok = false;
        }
        break;
      }
      case 'b':
      case 'h':
      case 'B': {
        int index = 0;
        const size_t n = detail::match_name(r.text.substr(r.i), detail::kMonthNames, 12, index);
        ok = n > 0;
        if (ok) {
          r.i += n;
          p.value[1] = index + 1;
          p.seen[1] = true;
        }
        break;
      }
      case 'a':
      case 'A': {
        int index = 0;
        // A weekday name is stepped over but not compared with the date.
        const size_t n = detail::match_name(r.text.substr(r.i), detail::kWeekdayNames, 7, index);
        ok = n > 0;
        r.i += n;
        break;
      }
      case 'w':
        ok = r.number(1) >= 0;
        break;
      case 'D': {
        // The order of the && terms matters: each length check guards the index after it, and a
        // mismatch stops the reading there.
        ok = field(1, 2) && r.i < r.text.size() && r.text[r.i++] == '/' && field(2, 2) &&
             r.i < r.text.size() && r.text[r.i++] == '/' && field(0, 2);
        p.two_digit_year = true;
        break;
      }
      case 'T':
        ok = field(3, 2) && r.i < r.text.size() && r.text[r.i++] == ':' && field(4, 2) &&
             r.i < r.text.size() && r.text[r.i++] == ':' && field(5, 2);
        break;
      case 'n':
      case 't':
        r.blanks();
        break;
      case '%':
        ok = r.i < r.text.size() && r.text[r.i++] == '%';
        break;
      default:
        return kDtBadQualifier;
    }
    if (!ok) return kDtNonNumeric;
  }
  r.blanks();
  if (r.i < r.text.size()) return kDtExtraChars;
  return 0;
}

}  // namespace

int dt_parse(std::string_view text, std::string_view format, const ClientSettings &settings,
             const DtFields &now, dtime_t &dt) {
  if (qual_check_datetime(dt.dt_qual) != 0) return kDtBadQualifier;
  Parsed p;
  int rc;
  if (!format.empty() || !settings.datetime_format.empty()) {
    rc = parse_with(text, format.empty() ? std::string_view(settings.datetime_format) : format, p);
  } else {
    // The default format; a fraction may follow the seconds or not.
    rc = parse_with(text, "%Y-%m-%d %H:%M:%S.%F", p);
    if (rc != 0) {
      // The first attempt may have filled fields before it failed, so the second starts from a
      // clean state. Its error code replaces the first one.
      p = Parsed{};
      rc = parse_with(text, "%Y-%m-%d %H:%M:%S", p);
    }
  }
  if (rc != 0) return rc;
  // first and last bound the fields read. A format naming hour and second but no minute leaves a
  // gap and is rejected, since a qualifier can only describe a contiguous range.
  int first = -1, last = -1;
  for (int k = 0; k < 7; ++k) {
    if (!p.seen[k]) continue;
    if (first < 0)
      first = k;
    else if (last != k - 1)
      return kDtBadQualifier;  // the fields must be contiguous
    last = k;
  }
  if (first < 0) return kDtBadQualifier;
  if (p.twelve_hour >= 0) {
    if (p.twelve_hour < 1 || p.twelve_hour > 12) return kDtFieldRange;
    // The remainder turns 12 into 0 first, so 12 AM is hour 0 and 12 PM is 12. Without %p the hour
    // is taken as AM.
    p.value[3] = p.twelve_hour % 12 + (p.pm == 1 ? 12 : 0);
  } else if (p.pm == 1 && p.value[3] < 12) {
    // With %H, PM moves only hours below 12: 3 becomes 15, while 12 and 15 stay.
    p.value[3] += 12;
  }
  DtFields f{p.value[0], p.value[1], p.value[2], p.value[3], p.value[4], p.value[5], p.value[6]};
  if (p.seen[0] && p.two_digit_year) {
    Ymd today_ymd{now.year, now.month, now.day};
    int32_t today = 0;
    // `today` is the reference for choosing the century; the local clock steps in when `now` holds
    // no valid date.
    if (date_from_ymd(today_ymd.year, today_ymd.month, today_ymd.day, today) != 0)
      today = date_today();
    f.year = expand_year(f.year, p.seen[1] ? f.month : 1, p.seen[2] ? f.day : 1, settings.dbcentury,
                         today);
  }
  // Qualifier codes of successive fields are two apart, hence the doubling. A fraction always ends
  // at TU_F5 because parse_with scaled it to five digits.
  const int last_unit = last == 6 ? TU_F5 : 2 * last;
  dtime_t parsed;
  if (int e = dt_from_fields(f, qual_datetime(2 * first, last_unit), parsed)) return e;
  // This is the only place dt is written; until here just its qualifier is read. Fields above
  // those in the text come from `now`.
  return dt_extend(parsed, now, dt);
}

int dt_parse(std::string_view text, std::string_view format, dtime_t &dt) {
  return dt_parse(text, format, current_settings(), dt_now(), dt);
}

}  // namespace esql
