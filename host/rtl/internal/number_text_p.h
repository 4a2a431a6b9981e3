// number_text_p.h: internal to host/rtl, not installed.
//
// Floating-point text with '.' as the decimal point whatever the process
// locale says: an application that calls setlocale() must still write
// stored forms and registry values that read back anywhere. The framework's
// own FormatSettings is applied on top by the callers.
#ifndef ZERK2_HOST_RTL_INTERNAL_NUMBER_TEXT_P_H
#define ZERK2_HOST_RTL_INTERNAL_NUMBER_TEXT_P_H

#include <charconv>
#include <string>
#include <string_view>

namespace host {

// printf's %.*f, %.*e and %.*g in the "C" locale (lower-case e, an exponent
// of at least two digits, "inf" and "nan").
std::string print_double(double value, std::chars_format format, int precision);

// The shortest text that reads back as value (%.15g, else %.16g or %.17g).
std::string print_double_exact(double value);

// Reads all of text as a decimal number with '.' as the point (an optional
// sign, digits, an optional exponent). False for anything else, for an
// overflow and for infinities or NaN.
bool read_double(std::string_view text, double &value);

}  // namespace host

#endif
