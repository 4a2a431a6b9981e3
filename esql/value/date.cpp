// DATE day numbers and their texts by DBDATE and by masks.
#include "esql/value/date.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "esql/value/datetime.h"
#include "esql/value/errors.h"
#include "esql/value/names_p.h"
#include "esql/value/ascii_p.h"

namespace esql {
namespace {

namespace ch = std::chrono;

// A DATE counts days from 31 December 1899 (day 0), in the proleptic
// Gregorian calendar.
constexpr ch::sys_days kDayZero{ch::year{1899} / ch::December / 31};

// The day number of a date already checked (or one only compared with
// another, as when DBCENTURY picks the closest century).
int64_t day_number(int year, int month, int day) {
  // The casts to unsigned need a month and day already in range. 1 January 1900 gives 1, and dates
  // before day zero give negative numbers.
  const ch::year_month_day ymd{ch::year{year}, ch::month{static_cast<unsigned>(month)},
                               ch::day{static_cast<unsigned>(day)}};
  return (ch::sys_days{ymd} - kDayZero).count();
}

std::string two_digits(int v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + (v / 10) % 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

// Years below 1000 keep their leading zeros: 7 becomes "00" and "07", so "0007".
std::string four_digits(int v) { return two_digits(v / 100) + two_digits(v % 100); }

using ascii::is_blank;
using ascii::is_digit;
using ascii::lower;

// Value of a run of digits, saturated far above any field's range.
int run_value(std::string_view digits) {
  // Growth stops once v reaches 100000, so the result is at most 999999 and a very long run cannot
  // overflow int. An empty run gives 0.
  int v = 0;
  for (char c : digits) {
    if (v < 100000) v = v * 10 + (c - '0');
  }
  return v;
}

// The month must be checked before the day, because the day's upper limit comes from
// days_in_month.
int check_ymd(int year, int month, int day) {
  if (year < 1 || year > 9999) return kBadYear;
  if (month < 1 || month > 12) return kBadMonth;
  if (day < 1 || day > days_in_month(year, month)) return kBadDay;
  return 0;
}

// A year field: 1 or 2 digits go through DBCENTURY, 3 or 4 are taken as
// written, more are no year.
int year_of(std::string_view digits, int month, int day, char dbcentury, int32_t today, int &year) {
  // The count of written digits decides, not the value: "99" is completed by DBCENTURY while
  // "0099" is the year 99. The month and day may still be unchecked here; they just help to choose
  // the century.
  if (digits.size() > 4) return kBadYear;
  year = run_value(digits);
  if (digits.size() <= 2) year = expand_year(year, month, day, dbcentury, today);
  return 0;
}

}  // namespace

bool is_leap_year(int year) { return ch::year{year}.is_leap(); }

int days_in_month(int year, int month) {
  // A bad month is turned away before the chrono types see it. The zero also makes a day test such
  // as day > days_in_month fail for any real day.
  if (month < 1 || month > 12) return 0;
  const ch::year_month_day_last last{ch::year{year},
                                     ch::month_day_last{ch::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

int date_from_ymd(int year, int month, int day, int32_t &out) {
  if (int rc = check_ymd(year, month, day)) return rc;
  out = static_cast<int32_t>(day_number(year, month, day));
  return 0;
}

// kDateNull lies below kDateMin, so a NULL date ends in kBadDayNumber here, and so do the
// formatting functions that start with this call.
int date_to_ymd(int32_t day, Ymd &out) {
  if (day < kDateMin || day > kDateMax) return kBadDayNumber;
  const ch::year_month_day ymd{kDayZero + ch::days{day}};
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return 0;
}

int date_weekday(int32_t day) {
  if (day < kDateMin || day > kDateMax) return -1;
  return static_cast<int>(ch::weekday{kDayZero + ch::days{day}}.c_encoding());  // 0 is Sunday
}

int32_t date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  int32_t out = 0;
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  date_from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, out);
  return out;
}

// Puts short_year, expected in 0..99, into a century near today. The result may fall outside
// 1..9999 or name a day that does not exist; callers still pass it through date_from_ymd, which
// checks.
int expand_year(int short_year, int month, int day, char dbcentury, int32_t today) {
  Ymd t;
  // A today that is no valid day number falls back to 1 January 2000, so the current century is
  // then 20.
  if (date_to_ymd(today, t) != 0) t = Ymd{2000, 1, 1};
  const int century = t.year / 100;
  auto candidate = [&](int c) { return c * 100 + short_year; };
  // Dates compared as (year, month, day): a day the month lacks still
  // orders where it would fall.
  auto key = [&](int y) { return (static_cast<int64_t>(y) * 100 + month) * 100 + day; };
  const int64_t now_key = (static_cast<int64_t>(t.year) * 100 + t.month) * 100 + t.day;
  switch (dbcentury) {
    // The date must lie strictly before today. With today 2024-05-10, 24-05-09 becomes 2024, but
    // 24-05-10 is not in the past and becomes 1924.
    case 'P': {
      const int y = candidate(century);
      return key(y) < now_key ? y : candidate(century - 1);
    }
    // The mirror of the past rule, also strict. With today 2024-05-10, 24-05-11 stays in 2024 and
    // 24-05-10 moves on to 2124.
    case 'F': {
      const int y = candidate(century);
      return key(y) > now_key ? y : candidate(century + 1);
    }
    // Measures the distance in days for the previous, current and next century. In 2024, "80" is
    // about 44 years from 1980 and 56 from 2080, so 1980 wins. On a tie the earlier century stays,
    // since a later one must be strictly closer.
    case 'C': {
      int best = candidate(century);
      int64_t best_distance = -1;
      for (int c = century - 1; c <= century + 1; ++c) {
        const int y = candidate(c);
        const int dim = days_in_month(y, month);
        // day_number needs a real date, so the day is clamped to the month: 29 February is
        // measured as the 28th in 1900. A bad month is measured as 1 January. This affects the
        // distance alone; the caller's own month and day are validated later.
        const int d = dim == 0 ? 1 : (day < 1 ? 1 : (day > dim ? dim : day));
        const int64_t distance =
            std::llabs(day_number(y, month < 1 || month > 12 ? 1 : month, d) - today);
        if (best_distance < 0 || distance < best_distance) {
          best = y;
          best_distance = distance;
        }
      }
      return best;
    }
    default:
      return candidate(century);
  }
}

namespace {

// GL_DATE texts go through the DATETIME %-directive reader and writer on a
// YEAR TO DAY value.
constexpr int16_t kYearToDay = TU_DTENCODE(TU_YEAR, TU_DAY);

// Reads the text as a YEAR TO DAY value and turns its fields into a day number. The qualifier is
// set before dt_parse because dt is also its input, and any parse failure is reported as
// kBadDateText.
int gl_date_parse(std::string_view text, const ClientSettings &settings, int32_t today,
                  int32_t &out) {
  Ymd t;
  if (date_to_ymd(today, t) != 0) t = Ymd{2000, 1, 1};
  const DtFields now{t.year, t.month, t.day, 0, 0, 0, 0};
  dtime_t dt{};
  dt.dt_qual = kYearToDay;
  if (dt_parse(text, settings.gl_date, settings, now, dt) != 0) return kBadDateText;
  DtFields f;
  if (dt_to_fields(dt, f) != 0) return kBadDateText;
  return date_from_ymd(f.year, f.month, f.day, out);
}

}  // namespace

int date_parse(std::string_view text, const ClientSettings &settings, int32_t today, int32_t &out) {
  // A GL_DATE setting takes over completely here; DBDATE is then not consulted for the order of
  // the fields.
  if (!settings.gl_date.empty()) return gl_date_parse(text, settings, today, out);
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::vector<std::string_view> groups;
  // Collects at most three runs of digits and stops right after the third. "01/31/2024 10:15"
  // yields 01, 31 and 2024, and the scan rests on the blank before the time.
  while (i < text.size() && groups.size() < 3) {
    if (is_digit(text[i])) {
      const size_t start = i;
      while (i < text.size() && is_digit(text[i])) ++i;
      groups.push_back(text.substr(start, i - start));
    } else if (groups.empty()) {
      return kBadDateText;  // a date starts with a digit
    } else {
      ++i;  // any non-digit separates the fields
    }
  }
  // A time of day after a blank is allowed and ignored; anything else is not.
  if (i < text.size() && !is_blank(text[i])) return kBadDateText;
  const DbDateFormat &f = settings.dbdate;
  std::string_view field[3];  // by position in the DBDATE order
  if (groups.size() == 1) {
    const std::string_view all = groups[0];
    // Without separators the widths must be known beforehand: six digits mean a two-digit year,
    // eight a four-digit one. With the order M, D, Y, "01312024" is cut into 01, 31 and 2024.
    if (all.size() != 6 && all.size() != 8) return kBadDateText;
    const size_t year_width = all.size() == 8 ? 4 : 2;
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
      const size_t w = f.order[k] == 'Y' ? year_width : 2;
      field[k] = all.substr(pos, w);
      pos += w;
    }
  } else if (groups.size() == 3) {
    for (int k = 0; k < 3; ++k) field[k] = groups[static_cast<size_t>(k)];
  } else {
    return kBadDateText;
  }
  int month = 0, day = 0;
  std::string_view year_digits;
  for (int k = 0; k < 3; ++k) {
    // A month or day of more than two digits is set to 100, which check_ymd rejects. So "001" is
    // an error although its value is 1.
    if (f.order[k] == 'M')
      month = field[k].size() > 2 ? 100 : run_value(field[k]);
    else if (f.order[k] == 'D')
      day = field[k].size() > 2 ? 100 : run_value(field[k]);
    else
      year_digits = field[k];
  }
  int year = 0;
  // The year is settled first because date_from_ymd needs it to know the length of February. A
  // year of five or more digits is therefore reported before a bad month or day.
  if (int rc = year_of(year_digits, month, day, settings.dbcentury, today, year)) return rc;
  return date_from_ymd(year, month, day, out);
}

int date_parse(std::string_view text, int32_t &out) {
  return date_parse(text, current_settings(), date_today(), out);
}

// Writes the fields in DBDATE order; an order letter other than M or D stands for the year. A zero
// separator joins them, so 31 January 2024 can come out as "01312024". On failure out is
// unchanged.
int date_format(int32_t day, const DbDateFormat &format, std::string &out) {
  Ymd d;
  if (int rc = date_to_ymd(day, d)) return rc;
  std::string s;
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && format.separator != '\0') s += format.separator;
    switch (format.order[k]) {
      case 'M':
        s += two_digits(d.month);
        break;
      case 'D':
        s += two_digits(d.day);
        break;
      default:
        s += format.four_digit_year ? four_digits(d.year) : two_digits(d.year % 100);
        break;
    }
  }
  out = std::move(s);
  return 0;
}

int date_format(int32_t day, const ClientSettings &settings, std::string &out) {
  if (settings.gl_date.empty()) return date_format(day, settings.dbdate, out);
  dtime_t dt{};
  // A day number out of range keeps its own error code from dt_from_date, whereas a failure while
  // writing becomes kBadDateFormat.
  if (int rc = dt_from_date(day, kYearToDay, dt)) return rc;
  const DtFields unused_now{};  // a YEAR TO DAY value has no field above it
  if (dt_format(dt, settings.gl_date, settings, unused_now, out) != 0) return kBadDateFormat;
  return 0;
}

int date_format(int32_t day, std::string &out) { return date_format(day, current_settings(), out); }

namespace {

enum class MaskToken { Literal, Day, WeekdayName, Month, MonthName, Year2, Year4, WeekdayNumber };

// The next token of a date mask; letters are taken in either case.
MaskToken next_mask_token(std::string_view mask, size_t &i) {
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < mask.size() && lower(mask[i + n]) == c) ++n;
    return n;
  };
  const char c = lower(mask[i]);
  const size_t n = c == 'd' || c == 'm' || c == 'y' || c == 'w' ? run(c) : 0;
  if (c == 'y' && n >= 4) {
    i += 4;
    return MaskToken::Year4;
  }
  if (c == 'y' && n >= 2) {
    i += 2;
    return MaskToken::Year2;
  }
  if (c == 'm' && n >= 3) {
    i += 3;
    return MaskToken::MonthName;
  }
  if (c == 'm' && n == 2) {
    i += 2;
    return MaskToken::Month;
  }
  if (c == 'd' && n >= 3) {
    i += 3;
    return MaskToken::WeekdayName;
  }
  if (c == 'd' && n == 2) {
    i += 2;
    return MaskToken::Day;
  }
  if (c == 'w' && n >= 2) {
    i += 2;
    return MaskToken::WeekdayNumber;
  }
  // Even an unknown character advances i by one, which is what makes the callers' loops over the
  // mask end.
  ++i;
  return MaskToken::Literal;
}

}  // namespace

int date_format_mask(int32_t day, std::string_view mask, std::string &out) {
  Ymd d;
  if (int rc = date_to_ymd(day, d)) return rc;
  // Taken after date_to_ymd has accepted the day, so it is 0..6 and can index the weekday names;
  // for a bad day it would be -1.
  const int weekday = date_weekday(day);
  std::string s;
  for (size_t i = 0; i < mask.size();) {
    const size_t start = i;
    switch (next_mask_token(mask, i)) {
      case MaskToken::Literal:
        // The character comes from the mask itself, so a literal keeps its case although tokens
        // are matched in lower case.
        s += mask[start];
        break;
      case MaskToken::Day:
        s += two_digits(d.day);
        break;
      case MaskToken::WeekdayName:
        s += detail::kWeekdayNames[weekday].substr(0, 3);
        break;
      case MaskToken::Month:
        s += two_digits(d.month);
        break;
      case MaskToken::MonthName:
        s += detail::kMonthNames[d.month - 1].substr(0, 3);
        break;
      case MaskToken::Year2:
        s += two_digits(d.year % 100);
        break;
      case MaskToken::Year4:
        s += four_digits(d.year);
        break;
      case MaskToken::WeekdayNumber:
        s += two_digits(weekday);
        break;
    }
  }
  out = std::move(s);
  return 0;
}

// Works in three steps: the mask gives the field order, the text is cut into three fields, and
// each field is read by its place in that order. The result then goes through the same year
// completion and range checks as date_parse.
int date_parse_mask(std::string_view mask, std::string_view text, char dbcentury, int32_t today,
                    int32_t &out) {
  // The order of year, month and day in the mask; how each is written there
  // does not bind the input.
  char order[3];
  int count = 0;
  bool seen_y = false, seen_m = false, seen_d = false;
  for (size_t i = 0; i < mask.size();) {
    const MaskToken t = next_mask_token(mask, i);
    // The seen flags let each kind of field count once, so order cannot overflow its three places.
    // A repeated field is ignored, and so are ddd and ww, which do not help to fix a date.
    if ((t == MaskToken::Year2 || t == MaskToken::Year4) && !seen_y) {
      seen_y = true;
      order[count++] = 'Y';
    } else if ((t == MaskToken::Month || t == MaskToken::MonthName) && !seen_m) {
      seen_m = true;
      order[count++] = 'M';
    } else if (t == MaskToken::Day && !seen_d) {
      seen_d = true;
      order[count++] = 'D';
    }
  }
  if (count < 3) return kBadDateFormat;

  size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  const std::string_view body = text.substr(b, e - b);
  // An empty body must not count as all digits. It goes to the delimited branch, finds no fields
  // and returns kBadDateText.
  bool all_digits = !body.empty();
  for (char c : body) all_digits = all_digits && is_digit(c);

  struct Field {
    std::string_view digits;
    int month_name = 0;  // 1..12 when the field is a month written as a word
  };
  std::vector<Field> fields;
  if (all_digits) {
    if (body.size() != 6 && body.size() != 8) return kDateNoDelimiters;
    const size_t year_width = body.size() == 8 ? 4 : 2;
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
      const size_t w = order[k] == 'Y' ? year_width : 2;
      fields.push_back({body.substr(pos, w), 0});
      pos += w;
    }
  } else {
    // Digits and letters end each other's runs, so "31st" gives the field 31 and a dropped word.
    // Scanning stops at the third field, and text after it is ignored.
    for (size_t i = 0; i < body.size() && fields.size() < 3;) {
      if (is_digit(body[i])) {
        const size_t start = i;
        while (i < body.size() && is_digit(body[i])) ++i;
        fields.push_back({body.substr(start, i - start), 0});
      } else if (std::isalpha(static_cast<unsigned char>(body[i]))) {
        const size_t start = i;
        while (i < body.size() && std::isalpha(static_cast<unsigned char>(body[i]))) ++i;
        // Words other than month names ("th", "of") are decoration.
        const int m = detail::month_from_word(body.substr(start, i - start));
        if (m != 0) fields.push_back({{}, m});
      } else {
        ++i;
      }
    }
    if (fields.size() < 3) return kBadDateText;
  }
  int month = 0, day = 0;
  std::string_view year_digits;
  for (int k = 0; k < 3; ++k) {
    const Field &f = fields[static_cast<size_t>(k)];
    if (order[k] == 'M') {
      // A month name is accepted just where the mask has its month. With the order M, D, Y, "31
      // Jan 2024" puts the name in the day's place and returns kBadDay.
      month = f.month_name != 0 ? f.month_name : (f.digits.size() > 2 ? 100 : run_value(f.digits));
    } else if (f.month_name != 0) {
      return order[k] == 'D' ? kBadDay : kBadYear;
    } else if (order[k] == 'D') {
      day = f.digits.size() > 2 ? 100 : run_value(f.digits);
    } else {
      year_digits = f.digits;
    }
  }
  int year = 0;
  if (int rc = year_of(year_digits, month, day, dbcentury, today, year)) return rc;
  return date_from_ymd(year, month, day, out);
}

int date_parse_mask(std::string_view mask, std::string_view text, int32_t &out) {
  // DBCENTURY and today are read here once, then passed down, so one parse works with a single
  // view of both.
  return date_parse_mask(mask, text, current_settings().dbcentury, date_today(), out);
}

}  // namespace esql
