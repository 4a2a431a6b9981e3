// TDateTime and its conversions.
//
// A TDateTime is a double: whole days since 30 December 1899, the fraction
// being the time of day (for days before that, the fraction still counts
// forwards: -1.25 is 29 December 1899, 06:00).  TTimeStamp is the other
// native form: milliseconds since midnight and days since 1 January 0001
// plus one.  Text conversions follow host::FormatSettings at the moment they
// run.  All functions are free of state; they raise EConvertError on bad
// input.
#ifndef ZERK2_HOST_RTL_DATETIME_H
#define ZERK2_HOST_RTL_DATETIME_H

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

using TDateTime = double;

struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight
  std::int32_t Date = 0;  // days since 1 January 0001, plus one
  friend bool operator==(const TTimeStamp &, const TTimeStamp &) = default;
};

inline constexpr std::int32_t DateDelta = 693594;  // TTimeStamp.Date of 30 Dec 1899
inline constexpr std::int32_t MSecsPerDay = 86400000;

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);
// EConvertError "Invalid argument to time encode" / "... date encode" for a
// time outside 0..MSecsPerDay-1 or a day number below 1.
TDateTime TimeStampToDateTime(const TTimeStamp &TimeStamp);
double TimeStampToMSecs(const TTimeStamp &TimeStamp);
TTimeStamp MSecsToTimeStamp(double MSecs);

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Date);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Time);
// EConvertError "Invalid argument to date encode" (year 1..9999).
TDateTime EncodeDate(int Year, int Month, int Day);
// EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
void DecodeDate(TDateTime Date, int &Year, int &Month, int &Day);
void DecodeTime(TDateTime Time, int &Hour, int &Min, int &Sec, int &MSec);
// 1 = Sunday .. 7 = Saturday
int DayOfWeek(TDateTime Date);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Picture directives (case-insensitive): c d dd ddd dddd ddddd dddddd m mm mmm
// mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : 'text' "text".
// m right after h or hh means minutes.
void DateTimeToString(std::string &Result, std::string_view Format, TDateTime DateTime);
std::string FormatDateTime(std::string_view Format, TDateTime DateTime);
// The ShortDateFormat form, followed by the LongTimeFormat form unless the time is midnight.
std::string DateTimeToStr(TDateTime DateTime);
std::string DateToStr(TDateTime DateTime);
std::string TimeToStr(TDateTime DateTime);

// Reads a date in the order of ShortDateFormat (day, month, year as it
// starts with d, m or y), parts split by DateSeparator; a missing year is the
// current year, a year of one or two digits goes through the century window.
// EConvertError "'%s' is not a valid date".
TDateTime StrToDate(std::string_view S);
// hours[:minutes[:seconds[.milliseconds]]] by TimeSeparator, optional AM/PM.
// EConvertError "'%s' is not a valid time".
TDateTime StrToTime(std::string_view S);
// A date, optionally followed by blanks and a time.
// EConvertError "'%s' is not a valid date and time".
TDateTime StrToDateTime(std::string_view S);
bool TryStrToDate(std::string_view S, TDateTime &Value);
bool TryStrToTime(std::string_view S, TDateTime &Value);
bool TryStrToDateTime(std::string_view S, TDateTime &Value);

}  // namespace host

#endif  // ZERK2_HOST_RTL_DATETIME_H
