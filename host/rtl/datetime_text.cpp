// The text forms of TDateTime: FormatDateTime's pictures and the readers of
// dates and times, under FormatSettings.
#include <cmath>

#include "host/rtl/datetime.h"
#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/internal/ascii_p.h"

namespace host {

namespace {

// Width is a minimum: 5 at width 2 gives 05, while a longer number is never cut.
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

// A cursor over text it does not own, which must outlive it. The readers skip blanks first, and ch
// and word move past their target only on a match, though the skipped blanks stay consumed. A
// caller that needs the exact place back uses pos and seek.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  void blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Stops after nine digits, so the value fits an int; a tenth digit stays unread for the next
  // step to meet. The digit count is returned too because scan_date must tell the year 05 from
  // 0005.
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
    // An empty word never matches; otherwise an empty AM string in the settings would mark each
    // time as AM. blanks leaves pos_ at or before the end, so the subtraction cannot wrap.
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

// The first d, m or y in the format, in either case, settles the order: dd/mm/yyyy is DMY. A
// format with none of them counts as MDY.
DateOrder date_order(std::string_view fmt) {
  for (char c : fmt) {
    switch (ascii::upper(c)) {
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

// Collects two or three numbers first and assigns them to day, month and year afterwards, by the
// order of ShortDateFormat. On failure the scanner is left wherever reading stopped, so a caller
// wanting another try must start afresh.
bool scan_date(Scanner &sc, TDateTime &out) {
  const TFormatSettings &fs = FormatSettings;
  int n[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  if (!sc.number(n[0], digits[0])) return false;
  // One number alone is not a date. This is also what lets TryStrToDateTime fall back to a time
  // for 12:30, when the separators differ.
  if (!sc.ch(fs.DateSeparator)) return false;
  if (!sc.number(n[1], digits[1])) return false;
  int parts = 2;
  std::size_t save = sc.pos();
  // A second separator commits to a third number, so a date ending in a separator is refused.
  if (sc.ch(fs.DateSeparator)) {
    if (!sc.number(n[2], digits[2])) return false;
    parts = 3;
  } else {
    sc.seek(save);
  }
  int y = 0, m = 0, d = 0, ydigits = 4;
  DateOrder order = date_order(fs.ShortDateFormat);
  // Without a year, YMD reads as month then day, the same as MDY.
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
    // Only years typed with one or two digits are moved into a century; 0005 stays the year 5.
    if (ydigits <= 2) {
      int cur = current_year();
      int window = fs.TwoDigitYearCenturyWindow;
      if (window > 0) {
        // The window is the hundred years starting at threshold. In 2024 with a window of 50 the
        // threshold is 1974: 75 becomes 1975, while 30 first becomes 1930, lies below the
        // threshold and moves to 2030.
        int threshold = cur - window;
        y += threshold / 100 * 100;
        if (y < threshold) y += 100;
      } else {
        // With no window the year falls in the current century.
        y += cur / 100 * 100;
      }
    }
  }
  return TryEncodeDate(y, m, d, out);
}

// Each smaller unit is looked for only after the larger one, so a lone 7 is 07:00. Ranges are left
// to TryEncodeTime at the end, after the AM/PM shift.
bool scan_time(Scanner &sc, TDateTime &out) {
  const TFormatSettings &fs = FormatSettings;
  int h = 0, mi = 0, s = 0, ms = 0, digits = 0;
  if (!sc.number(h, digits)) return false;
  if (sc.ch(fs.TimeSeparator)) {
    if (!sc.number(mi, digits)) return false;
    if (sc.ch(fs.TimeSeparator)) {
      if (!sc.number(s, digits)) return false;
      // The digits here are a count of milliseconds, not a decimal fraction: .5 means 5 ms.
      if (sc.ch(fs.DecimalSeparator)) {
        if (!sc.number(ms, digits)) return false;
      }
    }
  }
  int ampm = 0;  // 1 = AM, 2 = PM
  // The strings from the settings are tried first, then plain AM and PM, which are accepted
  // whatever the settings say.
  if (sc.word(fs.TimeAMString) || sc.word("AM")) {
    ampm = 1;
  } else if (sc.word(fs.TimePMString) || sc.word("PM")) {
    ampm = 2;
  }
  if (ampm != 0) {
    // A marker calls for a 12-hour clock, so 13 PM is refused. 12 AM becomes 0, 12 PM stays 12 and
    // 1 PM becomes 13.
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

// Tells the hour directive whether a 12-hour clock is wanted. Only the picture from i onwards
// counts, so a marker before the hour has no effect on it. Quoted text is skipped, and the loop's
// own step passes the closing quote.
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

// Walks the picture one directive at a time, appending to out; each case sets count to the
// characters it used. The directives c, t, tt, ddddd and longer runs of d call it again with a
// format from the settings, one level deeper.
void append_format(std::string &out, std::string_view fmt, TDateTime dt, int depth) {
  const TFormatSettings &fs = FormatSettings;
  if (depth > 2) return;  // nested pictures (c in ShortDateFormat) stop here
  int year, month, day, hour, minute, sec, msec;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, minute, sec, msec);
  char last_token = ' ';
  std::size_t i = 0;
  while (i < fmt.size()) {
    char starter = fmt[i];
    char token = ascii::upper(starter);
    std::size_t count = 1;
    if (token >= 'A' && token <= 'Z') {
      // An m means minutes when the last letter directive was an hour. Separators do not touch
      // last_token, so hh:mm works; the token then becomes N, so a later m is a month again.
      if (token == 'M' && last_token == 'H') token = 'N';
      last_token = token;
    }
    auto run = [&](char c) {
      std::size_t n = 0;
      while (i + n < fmt.size() && ascii::upper(fmt[i + n]) == c) ++n;
      return n;
    };
    switch (token) {
      case 'Y': {
        count = run('Y');
        // One or two letters give the last two digits, more give at least four: 2005 is 05 or
        // 2005.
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
        // DayOfWeek starts at 1 for Sunday, the name tables at index 0.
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
          // On a 12-hour clock 0 and 12 both show as 12, and 13 as 1.
          h = hour % 12;
          if (h == 0) h = 12;
        }
        out += count == 1 ? std::to_string(h) : pad(h, 2);
        break;
      }
      case 'N': {
        // Counts the letter actually written, since an m turned into minutes still stands as m in
        // the picture.
        count = run(ascii::upper(starter));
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
        // The parts are already rounded to milliseconds, so a time that rounds to midnight is left
        // out as well.
        if (hour != 0 || minute != 0 || sec != 0 || msec != 0) {
          out += ' ';
          append_format(out, fs.LongTimeFormat, dt, depth + 1);
        }
        break;
      }
      case 'A': {
        std::string_view rest = fmt.substr(i);
        bool is_pm = pm(dt);
        // am/pm and a/p copy their letters from the picture, keeping its case: AM/PM prints PM,
        // am/pm prints pm. ampm takes its text from the settings instead, and any other a is
        // printed as it stands.
        if (rest.size() >= 5 && SameText(rest.substr(0, 5), "am/pm")) {
          std::string_view w = is_pm ? rest.substr(3, 2) : rest.substr(0, 2);
          out += w;
          count = 5;
        } else if (rest.size() >= 3 && SameText(rest.substr(0, 3), "a/p")) {
          out += is_pm ? rest[2] : rest[0];
          count = 3;
        } else if (rest.size() >= 4 && SameText(rest.substr(0, 4), "ampm")) {
          out += is_pm ? fs.TimePMString : fs.TimeAMString;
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
        // An unclosed quote runs to the end of the picture. Otherwise count covers both quotes:
        // 'at' prints two characters and moves on by four.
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

void DateTimeToString(std::string &Result, std::string_view Format, TDateTime DateTime) {
  // Format must not view Result's own text, which is gone before the picture is read.
  Result.clear();
  append_format(Result, Format.empty() ? std::string_view("c") : Format, DateTime, 0);
}

std::string FormatDateTime(std::string_view Format, TDateTime DateTime) {
  std::string r;
  DateTimeToString(r, Format, DateTime);
  return r;
}

std::string DateTimeToStr(TDateTime DateTime) { return FormatDateTime("c", DateTime); }
// Five d's select ShortDateFormat, and tt below selects LongTimeFormat.
std::string DateToStr(TDateTime DateTime) { return FormatDateTime("ddddd", DateTime); }
std::string TimeToStr(TDateTime DateTime) { return FormatDateTime("tt", DateTime); }

bool TryStrToDate(std::string_view S, TDateTime &Value) {
  Scanner sc(S);
  TDateTime d = 0;
  // Anything but blanks after the date is refused, and Value is then left as it was.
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

// Tries a date first. Once one has been read, whatever follows must be a valid time; the fallback
// at the end, reading all of S as a time, is only for text that does not start with a date.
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
    // For days before zero the time is taken off, as the encoding demands: 29 December 1899 06:00
    // is -1 - 0.25 = -1.25.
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
