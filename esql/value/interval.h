// interval.h: INTERVAL values (intrvl_t).
//
// Digits joined as in a DATETIME (datetime.h), with the sign of the value:
// DAY(3) TO SECOND -5 02:10:02 is -5021002.  NULL is in_dec.dec_pos = -1.
// A value is also a signed count of its class's smallest unit: months for
// YEAR-MONTH intervals, 10^-5 second for DAY-FRACTION intervals; that count
// is the storage form.  Pure functions.
#ifndef ZERK2_ESQL_VALUE_INTERVAL_H
#define ZERK2_ESQL_VALUE_INTERVAL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "client/ifxApi.h"
#include "esql/value/qualifier.h"

namespace esql {

bool iv_is_null(const intrvl_t &iv);
void iv_set_null(intrvl_t &iv);

// Units of the smallest field of the class per unit of each field.
int64_t iv_unit_count(int field);  // months or 10^-5 s per YEAR..FRACTION

// -1 for NULL, kDtBadQualifier.
int iv_to_count(const intrvl_t &iv, int64_t &count);
// Into out.in_qual (given as qual): the first field takes what is above it,
// what lies below the last field is dropped (toward zero).
// kDtFirstFieldDigits when the first field needs more digits than its
// precision.
int iv_from_count(int64_t count, int16_t qual, intrvl_t &out);

// ANSI text, fixed width: first field right-justified in its precision with
// blanks, the sign just before its first digit, other fields 2 digits,
// fraction its digits: DAY(3) TO SECOND "  5 02:10:02", " -5 02:10:02".
// A FRACTION TO FRACTION(n) value is its n fraction digits: .05 is "050".
int iv_to_ansi(const intrvl_t &iv, std::string &out);
// Reads the ANSI text into iv (whose in_qual is set); blanks around, an
// optional sign.  Empty text: NULL and 0.  Any failure leaves iv NULL.
// kDtFirstFieldDigits, kDtNonNumeric, kDtFieldRange, kDtExtraChars.
int iv_from_ansi(std::string_view text, intrvl_t &iv);

// a + b / a - b in a's qualifier; kDtIncompatible across classes.
int iv_add(const intrvl_t &a, const intrvl_t &b, intrvl_t &out);
int iv_sub(const intrvl_t &a, const intrvl_t &b, intrvl_t &out);
// iv * factor / iv / divisor in iv's qualifier, the count truncated toward
// zero; kDivideByZero, kDtFirstFieldDigits when the result's first field
// is too wide, kDtOverflow when the count itself leaves 64 bits.
int iv_mul(const intrvl_t &iv, const dec_t &factor, intrvl_t &out);
int iv_div(const intrvl_t &iv, const dec_t &divisor, intrvl_t &out);
// To out.in_qual of the same class (units converted, low fields dropped).
int iv_extend(const intrvl_t &in, intrvl_t &out);
// -1, 0, 1; kDecNullCompare for NULL, kDtIncompatible across classes.
int iv_compare(const intrvl_t &a, const intrvl_t &b);

}  // namespace esql

#endif
