// errors.h: the status codes the value functions return.
//
// They are the codes a client library gives for the same failures, so the
// runtime can place them in sqlcode unchanged.  0 is success everywhere.
#ifndef ZERK2_ESQL_VALUE_ERRORS_H
#define ZERK2_ESQL_VALUE_ERRORS_H

namespace esql {

inline constexpr int kDecOverflow = -1200;         // decimal overflow
inline constexpr int kDecUnderflow = -1201;        // decimal underflow
inline constexpr int kDivideByZero = -1202;        // attempt to divide by zero
inline constexpr int kBadYear = -1204;             // invalid year in date
inline constexpr int kBadMonth = -1205;            // invalid month in date
inline constexpr int kBadDay = -1206;              // invalid day in date
inline constexpr int kNoSpace = -1207;             // converted value does not fit
inline constexpr int kDateNoDelimiters = -1209;    // date without delimiters not 6 or 8 long
inline constexpr int kBadDayNumber = -1210;        // day number has no month/day/year
inline constexpr int kBadDateFormat = -1212;       // format lacks month, day or year
inline constexpr int kNonNumeric = -1213;          // character to numeric conversion failed
inline constexpr int kSmallintRange = -1214;       // value too large for a SMALLINT
inline constexpr int kIntegerRange = -1215;        // value too large for an INTEGER
inline constexpr int kBadExponent = -1216;         // illegal exponent
inline constexpr int kBadDateText = -1218;         // string to date conversion error
inline constexpr int kDecPrecision = -1226;        // value exceeds the column's precision
inline constexpr int kDtBadConversion = -1260;     // cannot convert between the types
inline constexpr int kDtFirstFieldDigits = -1261;  // too many digits in the first field
inline constexpr int kDtNonNumeric = -1262;        // non-numeric character in datetime/interval
inline constexpr int kDtFieldRange = -1263;        // a field is out of range or incorrect
inline constexpr int kDtExtraChars = -1264;        // extra characters at the end
inline constexpr int kDtOverflow = -1265;          // overflow in a datetime/interval operation
inline constexpr int kDtIncompatible = -1266;      // value incompatible with the operation
inline constexpr int kDtResultRange = -1267;       // result of a datetime computation out of range
inline constexpr int kDtBadQualifier = -1268;      // invalid qualifier

}  // namespace esql

#endif
