// date.h: DATE day numbers (31 Dec 1899 = 0) and their text forms.
//
// The calendar is the proleptic Gregorian one over years 1..9999
// (kDateMin .. kDateMax).  Functions that read client settings take them as
// an argument; the overloads without it read current_settings() once per
// call.  Functions that need "today" (two-digit years) take it too, so tests
// can fix it.  All callable from any thread.
#ifndef ZERK2_ESQL_VALUE_DATE_H
#define ZERK2_ESQL_VALUE_DATE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "esql/value/settings.h"

namespace esql {

inline constexpr int32_t kDateMin = -693594;  // 0001-01-01
inline constexpr int32_t kDateMax = 2958464;  // 9999-12-31
inline constexpr int32_t kDateNull = INT32_MIN;

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);  // 0 for a bad month

// kBadYear, kBadMonth, kBadDay (checked in that order).
int date_from_ymd(int year, int month, int day, int32_t &out);
// kBadDayNumber outside kDateMin..kDateMax.
int date_to_ymd(int32_t day, Ymd &out);
// 0 = Sunday .. 6 = Saturday; -1 for a day number out of range.
int date_weekday(int32_t day);
// The local calendar date now.
int32_t date_today();

// A year written with 1 or 2 digits, completed by DBCENTURY
// ('R' current century, 'P' past, 'F' future, 'C' closest) around `today`;
// month and day are the rest of the date being read.
int expand_year(int short_year, int month, int day, char dbcentury, int32_t today);

// By DBDATE, else GL_DATE (rstrdate / rdatestr).  Parse: kBadYear,
// kBadMonth, kBadDay, kBadDateText.
int date_parse(std::string_view text, const ClientSettings &settings, int32_t today, int32_t &out);
int date_parse(std::string_view text, int32_t &out);
int date_format(int32_t day, const DbDateFormat &format, std::string &out);
int date_format(int32_t day, const ClientSettings &settings, std::string &out);
int date_format(int32_t day, std::string &out);

// Masks of dd, ddd, mm, mmm, yy, yyyy, ww (rfmtdate / rdefmtdate).
int date_format_mask(int32_t day, std::string_view mask, std::string &out);
int date_parse_mask(std::string_view mask, std::string_view text, char dbcentury, int32_t today,
                    int32_t &out);
int date_parse_mask(std::string_view mask, std::string_view text, int32_t &out);

}  // namespace esql

#endif
