/*
 * Changes the case of text, compares, trims and quotes it, and converts it to and from integers,
 * floating point numbers and Booleans. Parsing is layered: a Try function trims the text, parses
 * it and answers false on bad input, and the throwing variants call it and raise EConvertError
 * quoting the caller's untrimmed text. Boolean parsing falls back on float parsing, so it accepts
 * the same numbers. Float conversions read the shared FormatSettings on each call, so changing the
 * decimal separator affects reading and printing alike.
 */
#include "host/rtl/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/internal/number_text_p.h"
#include "host/rtl/internal/ascii_p.h"

namespace host {

namespace {
using ascii::lower;
using ascii::upper;
// The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
// blanks, which would eat the ends of UTF-8 text.
bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string UpperCase(std::string_view S) {
  std::string r(S);
  for (char &c : r) c = upper(c);
  return r;
}

std::string LowerCase(std::string_view S) {
  std::string r(S);
  for (char &c : r) c = lower(c);
  return r;
}

// Both sides are folded to upper case, so '_' (0x5F) sorts after the letters. When one text is a
// prefix of the other, the shorter one comes first.
int CompareText(std::string_view A, std::string_view B) {
  std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto a = static_cast<unsigned char>(upper(A[i]));
    auto b = static_cast<unsigned char>(upper(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && CompareText(A, B) == 0;
}

// Reduces the result of compare, whose size is unspecified, to exactly -1, 0 or 1.
int CompareStr(std::string_view A, std::string_view B) {
  int c = A.compare(B);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string Trim(std::string_view S) { return TrimRight(TrimLeft(S)); }

std::string TrimLeft(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && blank(S[i])) ++i;
  return std::string(S.substr(i));
}

std::string TrimRight(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && blank(S[n - 1])) --n;
  return std::string(S.substr(0, n));
}

std::string QuotedStr(std::string_view S) {
  std::string r = "'";
  for (char c : S) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

std::string IntToStr(std::int64_t Value) { return std::to_string(Value); }

// Digits is a minimum width filled with zeros: 255 with 4 digits gives 00FF, and with 1 digit
// still FF. A negative width would mean left alignment to printf, so it is taken as 0.
std::string IntToHex(std::uint64_t Value, int Digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", Digits < 0 ? 0 : Digits,
                static_cast<unsigned long long>(Value));
  return buf;
}

// Value is written only on success. The sign comes before the base prefix, so "-$10" reads as -16.
bool TryStrToInt64(std::string_view S, std::int64_t &Value) {
  std::string t = Trim(S);
  if (t.empty()) return false;
  std::size_t i = 0;
  bool neg = false;
  if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects a sign or prefix with no digits after it, such as "-", "$" or "0x".
  if (i >= t.size()) return false;
  unsigned long long acc = 0;
  // The negative range reaches one further than the positive one, so "-9223372036854775808" is
  // accepted while the same digits without the sign are refused.
  const unsigned long long limit =
      neg ? static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) + 1
          : static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && upper(c) >= 'A' && upper(c) <= 'F') {
      d = upper(c) - 'A' + 10;
    } else {
      return false;
    }
    // Tested before the multiplication, because unsigned arithmetic would wrap silently. It is acc
    // * base + d > limit, rearranged so that no step can overflow.
    if (acc > (limit - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  // Negating in unsigned arithmetic keeps the lowest value valid, since its magnitude does not fit
  // a signed 64-bit integer.
  Value = neg ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
  return true;
}

std::int64_t StrToInt64(std::string_view S) {
  std::int64_t v = 0;
  if (!TryStrToInt64(S, v))
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return v;
}

int StrToInt(std::string_view S) {
  std::int64_t v = StrToInt64(S);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  }
  return static_cast<int>(v);
}

// Default is returned for malformed text and also for a valid number outside the range of int.
int StrToIntDef(std::string_view S, int Default) {
  std::int64_t v = 0;
  if (!TryStrToInt64(S, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max()) {
    return Default;
  }
  return static_cast<int>(v);
}

bool TryStrToFloat(std::string_view S, double &Value) {
  std::string t = Trim(S);
  if (t.empty()) return false;
  const char sep = FormatSettings.DecimalSeparator;
  // Only FormatSettings' separator is a decimal point, never the C locale's.
  for (char &c : t) {
    // With ',' as separator "1,5" becomes "1.5" for the parser, while "1.5" is refused.
    if (c == sep) {
      c = '.';
    } else if (c == '.' && sep != '.') {
      return false;
    }
  }
  return read_double(t, Value);
}

double StrToFloat(std::string_view S) {
  double v = 0;
  if (!TryStrToFloat(S, v)) {
    throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  }
  return v;
}

std::string FloatToStr(double Value) {
  std::string s = UpperCase(print_double(Value, std::chars_format::general, 15));
  if (FormatSettings.DecimalSeparator != '.') {
    for (char &c : s) {
      if (c == '.') c = FormatSettings.DecimalSeparator;
    }
  }
  // %G writes E+20; the platform writes E20 and E-5.
  if (auto e = s.find('E'); e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    // Drops the sign and then the leading zeros but keeps the last digit: "1E-05" becomes "1E-5"
    // and "1E+20" becomes "1E20".
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.erase(0, 1);
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + ex;
  }
  return s;
}

std::string BoolToStr(bool Value) { return Value ? "True" : "False"; }

// Words are tried before numbers, so "true" and "-1" give true and "0" gives false. Value stays
// untouched on failure.
bool TryStrToBool(std::string_view S, bool &Value) {
  std::string t = Trim(S);
  if (SameText(t, "True")) {
    Value = true;
    return true;
  }
  if (SameText(t, "False")) {
    Value = false;
    return true;
  }
  double d = 0;
  if (TryStrToFloat(t, d)) {
    Value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view S) {
  bool v = false;
  if (!TryStrToBool(S, v))
    throw EConvertError("'" + std::string(S) + "' is not a valid boolean value");
  return v;
}

}  // namespace host
