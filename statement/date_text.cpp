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
  // The setting names month (M), day (D) and year (Y2 or Y4), each once, in
  // the order the text has them, then the separator.  The runtime reads any
  // order of the three, so any order is written; a setting it would not read
  // falls back, as there, to MDY4/.
  const std::string setting = Dbdate != nullptr ? Dbdate : "";
  char order[3] = {'M', 'D', 'Y'};
  char separator = '/';
  char parsed[3] = {};
  int count = 0;
  std::size_t i = 0;
  while (count < 3 && i < setting.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(setting[i])));
    if (std::memchr(parsed, c, static_cast<std::size_t>(count)) != nullptr) break;
    if (c == 'Y') {
      if (i + 1 >= setting.size() || (setting[i + 1] != '2' && setting[i + 1] != '4')) break;
      ++i;
    } else if (c != 'M' && c != 'D') {
      break;
    }
    parsed[count++] = c;
    ++i;
  }
  if (count == 3) {
    std::memcpy(order, parsed, sizeof order);
    if (i < setting.size()) {
      const char s = setting[i];
      if (s == '/' || s == '-' || s == '.')
        separator = s;
      else if (s == '0')
        separator = '\0';
    }
  }

  char year[8], month[4], day[4];
  std::snprintf(year, sizeof year, "%04d", Year);
  std::snprintf(month, sizeof month, "%02d", Month);
  std::snprintf(day, sizeof day, "%02d", Day);
  std::string text;
  for (const char part : order) {
    if (!text.empty() && separator != '\0') text += separator;
    text += part == 'Y' ? year : part == 'M' ? month : day;
  }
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
