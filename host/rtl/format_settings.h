// Locale settings used by the date, time and number conversions.
//
// host::FormatSettings is process-wide, as the platform's locale variables
// are: every conversion reads it at the moment it runs.  Change it at start-up
// (or in a test, through ScopedFormatSettings); it is not synchronised, so do
// not change it while other threads convert.
//
// Defaults (chosen to be predictable rather than taken from LC_TIME): US-style
// dates "M/d/yyyy" with '/', 24-hour times "hh:nn:ss" with ':', '.' decimals.
#ifndef ZERK2_HOST_RTL_FORMAT_SETTINGS_H
#define ZERK2_HOST_RTL_FORMAT_SETTINGS_H

#include <array>
#include <string>

namespace host {

struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  // Sunday first, as the platform numbers week days.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Two-digit years are placed within this many years before the current
  // year and 100 - window after it; 0 means "this century".
  int TwoDigitYearCenturyWindow = 50;
};

extern TFormatSettings FormatSettings;

// Replaces FormatSettings for its lifetime and puts the old settings back.
class ScopedFormatSettings {
 public:
  explicit ScopedFormatSettings(const TFormatSettings &replacement) : saved_(FormatSettings) {
    FormatSettings = replacement;
  }
  ScopedFormatSettings(const ScopedFormatSettings &) = delete;
  ScopedFormatSettings &operator=(const ScopedFormatSettings &) = delete;
  ~ScopedFormatSettings() { FormatSettings = saved_; }

 private:
  TFormatSettings saved_;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_FORMAT_SETTINGS_H
