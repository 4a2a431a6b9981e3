// Date texts between the framework and the client library.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "statement/internal/date_text_p.h"

namespace zerk2::internal {
namespace {

// Reads exactly `digits` decimal digits at text[pos].
bool read_number(const char *text, std::size_t &pos, int digits, int &value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[pos];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    ++pos;
  }
  return true;
}

bool expect(const char *text, std::size_t &pos, char c) {
  if (text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string DbdateText(int Year, int Month, int Day, const char *Dbdate) {
  // Parse the setting: MD or DM, Y2 or Y4 before or after them, separator.
  bool day_first = false;
  bool year_first = false;
  bool have_order = false;
  bool have_year = false;
  char separator = '/';
  const std::string setting = Dbdate != nullptr ? Dbdate : "";
  std::size_t i = 0;
  for (int part = 0; part < 2 && i < setting.size(); ++part) {
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(setting[i])));
    const char b = i + 1 < setting.size()
                       ? static_cast<char>(std::toupper(static_cast<unsigned char>(setting[i + 1])))
                       : '\0';
    if (!have_order && ((a == 'M' && b == 'D') || (a == 'D' && b == 'M'))) {
      day_first = a == 'D';
      have_order = true;
      i += 2;
    } else if (!have_year && a == 'Y' && (b == '2' || b == '4')) {
      year_first = !have_order;
      have_year = true;
      i += 2;
    } else {
      break;
    }
  }
  if (!have_order || !have_year) {
    day_first = false;
    year_first = false;
  } else if (i < setting.size()) {
    const char s = setting[i];
    if (s == '/' || s == '-' || s == '.') separator = s;
    else if (s == '0') separator = '\0';
  }

  char year[8], month[4], day[4];
  std::snprintf(year, sizeof year, "%04d", Year);
  std::snprintf(month, sizeof month, "%02d", Month);
  std::snprintf(day, sizeof day, "%02d", Day);
  const std::string first = day_first ? day : month;
  const std::string second = day_first ? month : day;
  std::string text;
  auto add = [&](const std::string &piece) {
    if (!text.empty() && separator != '\0') text += separator;
    text += piece;
  };
  if (year_first) add(year);
  add(first);
  add(second);
  if (!year_first) add(year);
  return text;
}

bool ParseIsoDate(const char *Text, int &Year, int &Month, int &Day) {
  std::size_t pos = 0;
  return read_number(Text, pos, 4, Year) && expect(Text, pos, '-') &&
         read_number(Text, pos, 2, Month) && expect(Text, pos, '-') &&
         read_number(Text, pos, 2, Day) && Text[pos] == '\0';
}

bool ParseIsoDateTime(const char *Text, int &Year, int &Month, int &Day, int &Hour, int &Minute,
                      int &Second) {
  std::size_t pos = 0;
  return read_number(Text, pos, 4, Year) && expect(Text, pos, '-') &&
         read_number(Text, pos, 2, Month) && expect(Text, pos, '-') &&
         read_number(Text, pos, 2, Day) && expect(Text, pos, ' ') &&
         read_number(Text, pos, 2, Hour) && expect(Text, pos, ':') &&
         read_number(Text, pos, 2, Minute) && expect(Text, pos, ':') &&
         read_number(Text, pos, 2, Second) && Text[pos] == '\0';
}

}  // namespace zerk2::internal
