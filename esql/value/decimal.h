// decimal.h: dec_t arithmetic and conversions.
//
// A dec_t holds at most 16 base-100 digits (so 31 or 32 decimal digits,
// depending on where the decimal point falls) and a base-100 exponent in
// -64..63.  Every result is rounded half away from zero to what the record
// can hold; a value beyond 10^126 is kDecOverflow, below 10^-130
// kDecUnderflow.  Zero is dec_pos 1, dec_ndgts 0, dec_exp 0; NULL is
// dec_pos -1.  An operation on a NULL operand yields NULL and returns 0.
//
// Pure functions: no state, callable from any thread.
#ifndef ZERK2_ESQL_VALUE_DECIMAL_H
#define ZERK2_ESQL_VALUE_DECIMAL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "client/ifxApi.h"

namespace esql {

inline constexpr int kDecMaxDigits = 32;
inline constexpr int kDecFloating = 255;    // scale byte of a floating DECIMAL(p)
inline constexpr int kDecNullCompare = -2;  // dec_compare with a NULL operand

bool dec_is_null(const dec_t &d);
void dec_set_null(dec_t &d);
void dec_set_zero(dec_t &d);

// Text: optional blanks, sign, digits with one optional point, optional
// exponent e/E[sign]digits, optional trailing blanks.  More than 32
// significant digits are rounded.  0, kDecOverflow, kDecUnderflow,
// kNonNumeric, kBadExponent.  On failure `out` is left unchanged.
int dec_from_text(std::string_view text, dec_t &out);

// Plain notation with every digit the value has ("-12.5", "0.001", "0";
// never an exponent); the storage and display form.  NULL gives "".
std::string dec_to_text(const dec_t &d);
// The same, rounded (half away from zero) to `scale` places and showing
// exactly `scale` places; scale < 0 means as many as the value has.
std::string dec_to_text(const dec_t &d, int scale);

// Shortest decimal that reads back as the same double (so 0.1 is 0.1).
// Infinity and NaN are kDecOverflow.
int dec_from_double(double value, dec_t &out);
// Correctly rounded nearest double.  NULL is an error (-1).
int dec_to_double(const dec_t &d, double &out);

void dec_from_int64(int64_t value, dec_t &out);
// Truncates toward zero.  kDecOverflow when the value does not fit, -1 for NULL.
int dec_to_int64(const dec_t &d, int64_t &out);

// -1, 0, 1; kDecNullCompare when either is NULL.
int dec_compare(const dec_t &a, const dec_t &b);

int dec_add(const dec_t &a, const dec_t &b, dec_t &out);
int dec_sub(const dec_t &a, const dec_t &b, dec_t &out);
int dec_mul(const dec_t &a, const dec_t &b, dec_t &out);
// kDivideByZero when b is zero.
int dec_div(const dec_t &a, const dec_t &b, dec_t &out);

// Rounds half away from zero / truncates to `scale` places (scale >= 0).
void dec_round(dec_t &d, int scale);
void dec_trunc(dec_t &d, int scale);
// Rounds to `digits` significant digits (1..32).
void dec_round_significant(dec_t &d, int digits);

// Digits needed to write the value without leading zeros or trailing
// fraction zeros: 120 -> 3, 1.05 -> 3, 0.05 -> 1, 0 -> 0.
int dec_significant_digits(const dec_t &d);
// Digits before the point (0 for |d| < 1) and after it (0 for integers).
int dec_integer_digits(const dec_t &d);
int dec_scale(const dec_t &d);

// Brings a value into DECIMAL(precision, scale) the way a server stores it:
// rounded to `scale` places (or to `precision` significant digits when
// scale is kDecFloating), then kDecPrecision when more than
// precision - scale digits remain before the point.  NULL passes.
int dec_fit(const dec_t &in, int precision, int scale, dec_t &out);
// The same for a precision word (precision * 256 + scale) as sqllen holds it.
int dec_fit_word(const dec_t &in, int precision_word, dec_t &out);

}  // namespace esql

#endif
