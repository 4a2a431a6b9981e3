#include "host/rtl/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/sysutils.h"

namespace host {

namespace {

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

char upc(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

int current_year() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

// Decodes TTimeStamp.Date (days since 1 Jan 0001, plus one).
void decode_day_number(std::int64_t day, int &year, int &month, int &dayOfMonth) {
  std::int64_t d = day - 1;
  if (d < 0) {
    year = month = dayOfMonth = 0;
    return;
  }
  std::int64_t y400 = d / 146097;
  d %= 146097;
  std::int64_t y100 = d / 36524;
  d %= 36524;
  if (y100 == 4) {
    y100 = 3;
    d += 36524;
  }
  std::int64_t y4 = d / 1461;
  d %= 1461;
  std::int64_t y1 = d / 365;
  d %= 365;
  if (y1 == 4) {
    y1 = 3;
    d += 365;
  }
  year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  const int *table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  month = 1;
  while (d >= table[month - 1]) {
    d -= table[month - 1];
    ++month;
  }
  dayOfMonth = static_cast<int>(d) + 1;
}

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  void blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool number(int &value, int &digits) {
    blanks();
    std::size_t start = pos_;
    long v = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 9) {
      v = v * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    digits = static_cast<int>(pos_ - start);
    value = static_cast<int>(v);
    return digits > 0;
  }
  bool ch(char c) {
    blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    blanks();
    if (w.empty() || s_.size() - pos_ < w.size()) return false;
    if (!SameText(s_.substr(pos_, w.size()), w)) return false;
    pos_ += w.size();
    return true;
  }
  bool at_end() {
    blanks();
    return pos_ == s_.size();
  }
  std::size_t pos() const { return pos_; }
  void seek(std::size_t p) { pos_ = p; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

enum class DateOrder { DMY, MDY, YMD };

DateOrder date_order(std::string_view fmt) {
  for (char c : fmt) {
    switch (upc(c)) {
      case 'D':
        return DateOrder::DMY;
      case 'M':
        return DateOrder::MDY;
      case 'Y':
        return DateOrder::YMD;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

bool scan_date(Scanner &sc, TDateTime &out) {
  const TFormatSettings &fs = FormatSettings;
  int n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if (!sc.number(n[0], digits[0])) return false;
  if (!sc.ch(fs.DateSeparator)) return false;
  if (!sc.number(n[1], digits[1])) return false;
  int parts = 2;
  std::size_t save = sc.pos();
  if (sc.ch(fs.DateSeparator)) {
    if (!sc.number(n[2], digits[2])) return false;
    parts = 3;
  } else {
    sc.seek(save);
  }
  int y = 0, m = 0, d = 0, ydigits = 4;
  DateOrder order = date_order(fs.ShortDateFormat);
  if (parts == 2) {
    y = current_year();
    if (order == DateOrder::DMY) {
      d = n[0];
      m = n[1];
    } else {
      m = n[0];
      d = n[1];
    }
  } else {
    switch (order) {
      case DateOrder::DMY:
        d = n[0];
        m = n[1];
        y = n[2];
        ydigits = digits[2];
        break;
      case DateOrder::MDY:
        m = n[0];
        d = n[1];
        y = n[2];
        ydigits = digits[2];
        break;
      case DateOrder::YMD:
        y = n[0];
        m = n[1];
        d = n[2];
        ydigits = digits[0];
        break;
    }
    if (ydigits <= 2) {
      int cur = current_year();
      int window = fs.TwoDigitYearCenturyWindow;
      if (window > 0) {
        int threshold = cur - window;
        y += threshold / 100 * 100;
        if (y < threshold) y += 100;
      } else {
        y += cur / 100 * 100;
      }
    }
  }
  return TryEncodeDate(y, m, d, out);
}

bool scan_time(Scanner &sc, TDateTime &out) {
  const TFormatSettings &fs = FormatSettings;
  int h = 0, mi = 0, s = 0, ms = 0, digits = 0;
  if (!sc.number(h, digits)) return false;
  if (sc.ch(fs.TimeSeparator)) {
    if (!sc.number(mi, digits)) return false;
    if (sc.ch(fs.TimeSeparator)) {
      if (!sc.number(s, digits)) return false;
      if (sc.ch(fs.DecimalSeparator)) {
        if (!sc.number(ms, digits)) return false;
      }
    }
  }
  int ampm = 0;  // 1 = AM, 2 = PM
  if (sc.word(fs.TimeAMString) || sc.word("AM")) {
    ampm = 1;
  } else if (sc.word(fs.TimePMString) || sc.word("PM")) {
    ampm = 2;
  }
  if (ampm != 0) {
    if (h > 12) return false;
    if (ampm == 1 && h == 12) h = 0;
    if (ampm == 2 && h < 12) h += 12;
  }
  return TryEncodeTime(h, mi, s, ms, out);
}

bool pm(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  return h >= 12;
}

bool has_ampm_after(std::string_view fmt, std::size_t i) {
  for (; i < fmt.size(); ++i) {
    if (fmt[i] == '\'' || fmt[i] == '"') {
      char q = fmt[i++];
      while (i < fmt.size() && fmt[i] != q) ++i;
      continue;
    }
    std::string_view rest = fmt.substr(i);
    if ((rest.size() >= 5 && SameText(rest.substr(0, 5), "am/pm")) ||
        (rest.size() >= 3 && SameText(rest.substr(0, 3), "a/p")) ||
        (rest.size() >= 4 && SameText(rest.substr(0, 4), "ampm"))) {
      return true;
    }
  }
  return false;
}

void append_format(std::string &out, std::string_view fmt, TDateTime dt, int depth) {
  const TFormatSettings &fs = FormatSettings;
  if (depth > 2) return;  // nested pictures (c in ShortDateFormat) stop here
  int year, month, day, hour, minute, sec, msec;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, minute, sec, msec);
  char lastToken = ' ';
  std::size_t i = 0;
  while (i < fmt.size()) {
    char starter = fmt[i];
    char token = upc(starter);
    std::size_t count = 1;
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    auto run = [&](char c) {
      std::size_t n = 0;
      while (i + n < fmt.size() && upc(fmt[i + n]) == c) ++n;
      return n;
    };
    switch (token) {
      case 'Y': {
        count = run('Y');
        if (count <= 2) {
          out += pad(year % 100, 2);
        } else {
          out += pad(year, 4);
        }
        break;
      }
      case 'M': {
        count = run('M');
        switch (count) {
          case 1:
            out += std::to_string(month);
            break;
          case 2:
            out += pad(month, 2);
            break;
          case 3:
            out += fs.ShortMonthNames[static_cast<std::size_t>(month - 1)];
            break;
          default:
            out += fs.LongMonthNames[static_cast<std::size_t>(month - 1)];
            break;
        }
        break;
      }
      case 'D': {
        count = run('D');
        int dow = DayOfWeek(dt) - 1;
        switch (count) {
          case 1:
            out += std::to_string(day);
            break;
          case 2:
            out += pad(day, 2);
            break;
          case 3:
            out += fs.ShortDayNames[static_cast<std::size_t>(dow)];
            break;
          case 4:
            out += fs.LongDayNames[static_cast<std::size_t>(dow)];
            break;
          case 5:
            append_format(out, fs.ShortDateFormat, dt, depth + 1);
            break;
          default:
            append_format(out, fs.LongDateFormat, dt, depth + 1);
            break;
        }
        break;
      }
      case 'H': {
        count = run('H');
        int h = hour;
        if (has_ampm_after(fmt, i + count)) {
          h = hour % 12;
          if (h == 0) h = 12;
        }
        out += count == 1 ? std::to_string(h) : pad(h, 2);
        break;
      }
      case 'N': {
        count = run(upc(starter));
        out += count == 1 ? std::to_string(minute) : pad(minute, 2);
        break;
      }
      case 'S': {
        count = run('S');
        out += count == 1 ? std::to_string(sec) : pad(sec, 2);
        break;
      }
      case 'Z': {
        count = run('Z');
        out += count == 1 ? std::to_string(msec) : pad(msec, 3);
        break;
      }
      case 'T': {
        count = run('T');
        append_format(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, depth + 1);
        break;
      }
      case 'C': {
        count = run('C');
        append_format(out, fs.ShortDateFormat, dt, depth + 1);
        if (hour != 0 || minute != 0 || sec != 0 || msec != 0) {
          out += ' ';
          append_format(out, fs.LongTimeFormat, dt, depth + 1);
        }
        break;
      }
      case 'A': {
        std::string_view rest = fmt.substr(i);
        bool isPm = pm(dt);
        if (rest.size() >= 5 && SameText(rest.substr(0, 5), "am/pm")) {
          std::string_view w = isPm ? rest.substr(3, 2) : rest.substr(0, 2);
          out += w;
          count = 5;
        } else if (rest.size() >= 3 && SameText(rest.substr(0, 3), "a/p")) {
          out += isPm ? rest[2] : rest[0];
          count = 3;
        } else if (rest.size() >= 4 && SameText(rest.substr(0, 4), "ampm")) {
          out += isPm ? fs.TimePMString : fs.TimeAMString;
          count = 4;
        } else {
          out += starter;
        }
        break;
      }
      case '/':
        out += fs.DateSeparator;
        break;
      case ':':
        out += fs.TimeSeparator;
        break;
      case '\'':
      case '"': {
        std::size_t end = fmt.find(starter, i + 1);
        if (end == std::string_view::npos) end = fmt.size();
        out += fmt.substr(i + 1, end - i - 1);
        count = (end == fmt.size() ? end : end + 1) - i;
        break;
      }
      default:
        out += starter;
        break;
    }
    i += count;
  }
}

}  // namespace

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  double whole = std::trunc(DateTime);
  double frac = std::fabs(DateTime - whole);
  auto ms = static_cast<std::int64_t>(std::llround(frac * MSecsPerDay));
  auto days = static_cast<std::int64_t>(whole);
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++days;
  }
  TTimeStamp ts;
  ts.Time = static_cast<std::int32_t>(ms);
  ts.Date = static_cast<std::int32_t>(days + DateDelta);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp &TimeStamp) {
  if (TimeStamp.Time < 0 || TimeStamp.Time >= MSecsPerDay) {
    throw EConvertError("Invalid argument to time encode");
  }
  if (TimeStamp.Date <= 0) throw EConvertError("Invalid argument to date encode");
  double days = static_cast<double>(TimeStamp.Date) - DateDelta;
  double t = static_cast<double>(TimeStamp.Time) / MSecsPerDay;
  return days >= 0 ? days + t : days - t;
}

double TimeStampToMSecs(const TTimeStamp &TimeStamp) {
  return static_cast<double>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

TTimeStamp MSecsToTimeStamp(double MSecs) {
  TTimeStamp ts;
  ts.Date = static_cast<std::int32_t>(std::floor(MSecs / MSecsPerDay));
  ts.Time = static_cast<std::int32_t>(MSecs - static_cast<double>(ts.Date) * MSecsPerDay);
  return ts;
}

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInMonth(int Year, int Month) {
  if (Month < 1 || Month > 12) return 0;
  return kMonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month)) {
    return false;
  }
  const int *table = kMonthDays[IsLeapYear(Year) ? 1 : 0];
  std::int64_t dayOfYear = Day;
  for (int m = 1; m < Month; ++m) dayOfYear += table[m - 1];
  std::int64_t i = Year - 1;
  std::int64_t n = i * 365 + i / 4 - i / 100 + i / 400 + dayOfYear;
  Date = static_cast<double>(n - DateDelta);
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Time) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
      MSec > 999) {
    return false;
  }
  Time = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime d = 0;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime t = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t))
    throw EConvertError("Invalid argument to time encode");
  return t;
}

void DecodeDate(TDateTime Date, int &Year, int &Month, int &Day) {
  decode_day_number(DateTimeToTimeStamp(Date).Date, Year, Month, Day);
}

void DecodeTime(TDateTime Time, int &Hour, int &Min, int &Sec, int &MSec) {
  std::int32_t ms = DateTimeToTimeStamp(Time).Time;
  Hour = ms / 3600000;
  ms %= 3600000;
  Min = ms / 60000;
  ms %= 60000;
  Sec = ms / 1000;
  MSec = ms % 1000;
}

int DayOfWeek(TDateTime Date) { return DateTimeToTimeStamp(Date).Date % 7 + 1; }

TDateTime Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime n = Now();
  return n - std::trunc(n);
}

void DateTimeToString(std::string &Result, std::string_view Format, TDateTime DateTime) {
  Result.clear();
  append_format(Result, Format.empty() ? std::string_view("c") : Format, DateTime, 0);
}

std::string FormatDateTime(std::string_view Format, TDateTime DateTime) {
  std::string r;
  DateTimeToString(r, Format, DateTime);
  return r;
}

std::string DateTimeToStr(TDateTime DateTime) { return FormatDateTime("c", DateTime); }
std::string DateToStr(TDateTime DateTime) { return FormatDateTime("ddddd", DateTime); }
std::string TimeToStr(TDateTime DateTime) { return FormatDateTime("tt", DateTime); }

bool TryStrToDate(std::string_view S, TDateTime &Value) {
  Scanner sc(S);
  TDateTime d = 0;
  if (!scan_date(sc, d) || !sc.at_end()) return false;
  Value = d;
  return true;
}

bool TryStrToTime(std::string_view S, TDateTime &Value) {
  Scanner sc(S);
  TDateTime t = 0;
  if (!scan_time(sc, t) || !sc.at_end()) return false;
  Value = t;
  return true;
}

bool TryStrToDateTime(std::string_view S, TDateTime &Value) {
  Scanner sc(S);
  TDateTime d = 0;
  if (scan_date(sc, d)) {
    if (sc.at_end()) {
      Value = d;
      return true;
    }
    TDateTime t = 0;
    if (!scan_time(sc, t) || !sc.at_end()) return false;
    Value = d < 0 ? d - t : d + t;
    return true;
  }
  return TryStrToTime(S, Value);
}

TDateTime StrToDate(std::string_view S) {
  TDateTime v = 0;
  if (!TryStrToDate(S, v)) throw EConvertError("'" + std::string(S) + "' is not a valid date");
  return v;
}

TDateTime StrToTime(std::string_view S) {
  TDateTime v = 0;
  if (!TryStrToTime(S, v)) throw EConvertError("'" + std::string(S) + "' is not a valid time");
  return v;
}

TDateTime StrToDateTime(std::string_view S) {
  TDateTime v = 0;
  if (!TryStrToDateTime(S, v)) {
    throw EConvertError("'" + std::string(S) + "' is not a valid date and time");
  }
  return v;
}

}  // namespace host
