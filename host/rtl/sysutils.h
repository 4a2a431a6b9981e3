// Small text helpers of the framework: case, trimming, quoting and the
// number conversions that raise EConvertError the way the platform does.
// Numbers with a fraction use FormatSettings.DecimalSeparator.
#ifndef ZERK2_HOST_RTL_SYSUTILS_H
#define ZERK2_HOST_RTL_SYSUTILS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// ASCII-only case mapping: the framework's names are ASCII identifiers.
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
int CompareText(std::string_view A, std::string_view B);  // case-insensitive, <0 / 0 / >0
bool SameText(std::string_view A, std::string_view B);
int CompareStr(std::string_view A, std::string_view B);  // bytewise
std::string Trim(std::string_view S);                    // drops leading and trailing chars <= ' '
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// 'it''s' form: enclosed in single quotes, inner quotes doubled.
std::string QuotedStr(std::string_view S);

std::string IntToStr(std::int64_t Value);
std::string IntToHex(std::uint64_t Value, int Digits);
// Leading and trailing blanks are allowed; "$FF" and "0x1F" read as hexadecimal.
// EConvertError "'%s' is not a valid integer value".
std::int64_t StrToInt64(std::string_view S);
int StrToInt(std::string_view S);
int StrToIntDef(std::string_view S, int Default);
bool TryStrToInt64(std::string_view S, std::int64_t &Value);
// EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view S);
bool TryStrToFloat(std::string_view S, double &Value);
// Shortest text that reads back to the same double (up to 15 significant digits).
std::string FloatToStr(double Value);
// "True"/"False"; StrToBool also takes numbers (non-zero is true).
std::string BoolToStr(bool Value);
bool StrToBool(std::string_view S);
bool TryStrToBool(std::string_view S, bool &Value);

}  // namespace host

#endif  // ZERK2_HOST_RTL_SYSUTILS_H
