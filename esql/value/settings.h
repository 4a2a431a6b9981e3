// settings.h: client settings (DBDATE, DBCENTURY, DBMONEY, DBTIME, ...).
//
// The settings are process-wide, as a client library's environment is:
// settings_put() records an override ("NAME=value"; "NAME=" sets it empty,
// which reads as absent and hides the process environment's value too, as
// an empty DBDATE means the default), settings_get() returns the override,
// else the process environment.  Both are thread-safe.  current_settings() interprets the
// value-related ones at the moment of the call and returns a plain copy.
#ifndef ZERK2_ESQL_VALUE_SETTINGS_H
#define ZERK2_ESQL_VALUE_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace esql {

// 0 on success, -1 for a line without '=' or with an empty name (ignored).
int settings_put(std::string_view name_eq_value);
std::optional<std::string> settings_get(std::string_view name);
// Raised by every settings_put: a copy of current_settings() taken at
// generation g is still what the overrides say while this returns g.
uint64_t settings_generation();
// A pointer that stays valid for the life of the process (the text of every
// value ever set is kept), or nullptr when the setting is absent.
const char *settings_get_cstr(const char *name);

// DBDATE: the order of the three fields, the year width, the separator.
struct DbDateFormat {
  char order[3] = {'M', 'D', 'Y'};  // 'M', 'D', 'Y' in display order
  bool four_digit_year = true;
  char separator = '/';  // '\0': none
};
// DBMONEY: currency symbol before or after, decimal separator.
struct DbMoneyFormat {
  std::string front = "$";
  std::string back;
  char decimal = '.';
};

struct ClientSettings {
  DbDateFormat dbdate;
  // GL_DATE, a %-directive date format, used only while DBDATE is absent
  // (DBDATE outranks it); empty: the DBDATE rules above.
  std::string gl_date;
  char dbcentury = 'R';  // R, P, F or C
  DbMoneyFormat dbmoney;
  std::string datetime_format;  // DBTIME, else GL_DATETIME; empty: the default
};

// Invalid or empty text gives the default MDY4/.
DbDateFormat parse_dbdate(std::string_view text);
// Anything but P, F, C (case sensitive) is R.
char parse_dbcentury(std::string_view text);
DbMoneyFormat parse_dbmoney(std::string_view text);
ClientSettings current_settings();

}  // namespace esql

#endif
