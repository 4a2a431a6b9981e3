// datetime.h: DATETIME values (dtime_t).
//
// A dtime_t holds its qualifier and its field digits joined left to right as
// one decimal, the fraction after the point: YEAR TO SECOND
// 2024-03-05 10:20:30 is 20240305102030, HOUR TO FRACTION(3) 10:20:30.125 is
// 102030.125.  NULL is dt_dec.dec_pos = -1.
//
// Functions needing the current time take it as a DtFields `now` argument;
// the overloads without it read the local clock.  Pure otherwise.
#ifndef ZERK2_ESQL_VALUE_DATETIME_H
#define ZERK2_ESQL_VALUE_DATETIME_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/ifxApi.h"
#include "esql/value/qualifier.h"
#include "esql/value/settings.h"

namespace esql {

// All fields of a point in time; fraction in units of 10^-5 second
// (0..99999).  Fields outside a value's qualifier are 0.
struct DtFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int fraction = 0;
};

// The local time now, to the 10^-5 second.
DtFields dt_now();

bool dt_is_null(const dtime_t &dt);
void dt_set_null(dtime_t &dt);

// Fields -> value of qualifier `qual` (only its fields are used; fraction
// cut to the qualifier's digits).  kDtBadQualifier, kDtFieldRange.
int dt_from_fields(const DtFields &fields, int16_t qual, dtime_t &out);
// Value -> fields.  -1 for NULL, kDtBadQualifier.
int dt_to_fields(const dtime_t &dt, DtFields &out);

// ANSI text of the qualifier's fields: "YYYY-MM-DD HH:MM:SS.FFFFF" cut to
// them; NULL gives "".  This is also the storage form (fixed width, so text
// order is time order).
int dt_to_ansi(const dtime_t &dt, std::string &out);
// The same text and a zero written into out (27 bytes), without the
// general way's detours, for the values whose digits lie inside the fields
// the text shows (every value the runtime stores).  False, having written
// nothing useful, for any other value: dt_to_ansi then writes it.
bool dt_to_ansi_chars(const dtime_t &dt, char *out, std::size_t &size);
// Reads that text into dt, whose dt_qual says which fields to expect.
// Blanks around are allowed, a missing fraction is 0, a shorter fraction is
// padded, a longer one cut.  kDtFirstFieldDigits, kDtNonNumeric,
// kDtFieldRange, kDtExtraChars, kDtBadQualifier.
int dt_from_ansi(std::string_view text, dtime_t &dt);

// %-directive formats (%Y %y %m %d %e %H %I %M %S %F[n] %p %b %h %B %a %A
// %C %D %w %n %t %%).  An empty format is the settings' DBTIME/GL_DATETIME,
// else "%Y-%m-%d %H:%M:%S" with ".%Fn" when the qualifier has a fraction.
// Formatting extends the value to YEAR TO FRACTION(5) first (fields above
// the qualifier from `now`).
int dt_format(const dtime_t &dt, std::string_view format, const ClientSettings &settings,
              const DtFields &now, std::string &out);
int dt_format(const dtime_t &dt, std::string_view format, std::string &out);
// Parses by the format; the fields it names must be contiguous; the value is
// then extended to dt.dt_qual.
int dt_parse(std::string_view text, std::string_view format, const ClientSettings &settings,
             const DtFields &now, dtime_t &dt);
int dt_parse(std::string_view text, std::string_view format, dtime_t &dt);

// To out.dt_qual: fields above the source's come from `now`, fields below
// are 0 (month and day 1).  kDtFieldRange when the day does not exist in
// the new month (Feb 29 extended into a common year).
int dt_extend(const dtime_t &in, const DtFields &now, dtime_t &out);
int dt_extend(const dtime_t &in, dtime_t &out);

// The current time in dt.dt_qual (YEAR TO FRACTION(3) when it is 0).
void dt_current(dtime_t &dt);

int dt_from_date(int32_t day, int16_t qual, dtime_t &out);
// Needs YEAR TO DAY; missing high fields come from now.
int dt_to_date(const dtime_t &dt, int32_t &out);

// -1, 0, 1 after extending b to a's qualifier; kDecNullCompare for NULL.
int dt_compare(const dtime_t &a, const dtime_t &b);

// The interval qualifier a - b gets when none is asked for: YEAR(4) TO MONTH
// class for values ending at YEAR or MONTH, else DAY(9) TO a's last field
// (or a's first field, when that is below DAY, with precision 2).
int16_t dt_difference_qualifier(int16_t datetime_qual);
// a - b into out.in_qual (0: dt_difference_qualifier(a.dt_qual)).  b is
// extended to a's qualifier first.  kDtFirstFieldDigits when the leading
// field does not fit, kDtIncompatible when the classes do not match.
int dt_subtract(const dtime_t &a, const dtime_t &b, intrvl_t &out);
// dt + sign * iv in dt's qualifier.  Month arithmetic that lands on a day
// the month lacks (Jan 31 + 1 month) is kDtResultRange, as on a server;
// so is a year outside 1..9999.  kDtIncompatible when the interval has a
// field below the datetime's last one.
int dt_add_interval(const dtime_t &dt, const intrvl_t &iv, int sign, dtime_t &out);

}  // namespace esql

#endif
