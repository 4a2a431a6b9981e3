// qualifier.h: DATETIME and INTERVAL qualifiers.
//
// A qualifier is length * 256 + first unit * 16 + last unit (TU_ENCODE).
// Units: TU_YEAR 0, TU_MONTH 2, TU_DAY 4, TU_HOUR 6, TU_MINUTE 8, TU_SECOND 10,
// TU_FRAC 12 as a first unit; a last unit of 11..15 is FRACTION(1..5).
// A DATETIME's fields have fixed widths (year 4, fraction its precision,
// others 2); an INTERVAL's first field has the width the length gives it
// (1..9 digits), the other fields as in a DATETIME.  Intervals are of one of
// two classes, YEAR-MONTH or DAY-FRACTION, which never mix.
// Pure functions.
#ifndef ZERK2_ESQL_VALUE_QUALIFIER_H
#define ZERK2_ESQL_VALUE_QUALIFIER_H

#include <cstdint>
#include <string>
#include <string_view>

#include "client/ifxApi.h"

namespace esql {

enum class IntervalClass { YearMonth, DayFraction };

// 0, or kDtBadQualifier.
int qual_check_datetime(int16_t qual);
int qual_check_interval(int16_t qual);

// The field a unit belongs to: TU_YEAR..TU_SECOND, or TU_FRAC for 11..15.
int qual_field(int unit);
// First and last field of the qualifier (the last as TU_FRAC for fractions).
int qual_first_field(int16_t qual);
int qual_last_field(int16_t qual);
// Fraction digits the qualifier keeps (0 when it ends before FRACTION).
int qual_fraction_digits(int16_t qual);
// Digits of `field` in the qualifier (0 when it is not part of it); the
// first field of an interval gets its declared precision.
int qual_field_digits(int16_t qual, int field, bool interval);
IntervalClass qual_class(int16_t qual);  // by the first field

// A DATETIME qualifier from first and last unit; an INTERVAL one with the
// first field's precision.
int16_t qual_datetime(int first, int last);
int16_t qual_interval(int first_precision, int first, int last);

// "YEAR TO SECOND", "HOUR TO FRACTION(3)", interval "DAY(3) TO SECOND"
// (the first precision shown when it is not the default: 4 for YEAR, else 2).
std::string qual_to_text(int16_t qual, bool interval);
// Reads the same words, case-insensitive ("day ( 3 ) to fraction", a single
// field "DAY" meaning DAY TO DAY); FRACTION without digits is FRACTION(3).
// 0 or kDtBadQualifier.
int qual_from_text(std::string_view text, bool interval, int16_t &out);

}  // namespace esql

#endif
