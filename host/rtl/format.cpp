/*
 * Builds text from a format string with tagged arguments, or from a single double. Format walks
 * the string once, copies plain characters, and for each directive reads its options, takes an
 * argument, converts it and pads the result. Floating-point directives go through FloatToStrF,
 * which puts in the separators from FormatSettings as its last step, so the helpers before that
 * can rely on '.' as the decimal point. One argument cursor is shared by explicit indexes, '*'
 * options and the values themselves.
 */
#include "host/rtl/format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/rtl/exception.h"
#include "host/rtl/format_settings.h"
#include "host/rtl/internal/number_text_p.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/variant.h"

namespace host {

namespace {

// Stands for the thousand separator until the text is localised.
constexpr char kThousandMark = '\x01';

// Both separators are replaced in one pass, so a '.' written as thousand separator is not taken
// for the decimal point afterwards: with '.' for thousands and ',' for decimals, 1234.5 comes out
// as "1.234,5".
std::string localize(std::string s) {
  for (char &c : s) {
    if (c == '.') {
      c = FormatSettings.DecimalSeparator;
    } else if (c == kThousandMark) {
      c = FormatSettings.ThousandSeparator;
    }
  }
  return s;
}

// Rewrites the exponent of printf's "E+05" as sign (when forced) and at least
// minDigits digits.
std::string fix_exponent(const std::string &s, int min_digits, bool force_sign) {
  auto e = s.find_first_of("Ee");
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  std::string ex = s.substr(e + 1);
  // Zeros are stripped before padding, so "1.5E+05" becomes "1.5E+005" with three digits and a
  // forced sign, but "1.5E5" with min_digits 0 and no forced sign. A minus sign is kept in both
  // cases.
  char sign = '+';
  if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
    sign = ex[0];
    ex.erase(0, 1);
  }
  while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
  while (static_cast<int>(ex.size()) < min_digits) ex.insert(ex.begin(), '0');
  std::string out = mant + "E";
  if (sign == '-' || force_sign) out += sign;
  return out + ex;
}

// Expects '.' as the decimal point, so it must run before localize. Digits are counted from the
// right and the sign is kept out of the count: "-123456.5" gets one mark, after "-123", and none
// behind the sign.
std::string group_thousands(const std::string &fixed) {
  std::size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
  std::size_t dot = fixed.find('.');
  if (dot == std::string::npos) dot = fixed.size();
  std::string intpart = fixed.substr(start, dot - start);
  std::string grouped;
  int n = 0;
  for (auto it = intpart.rbegin(); it != intpart.rend(); ++it) {
    if (n > 0 && n % 3 == 0) grouped.insert(grouped.begin(), kThousandMark);
    grouped.insert(grouped.begin(), *it);
    ++n;
  }
  return fixed.substr(0, start) + grouped + fixed.substr(dot);
}

}  // namespace

// Digits means the minimum number of exponent digits for ffGeneral and ffExponent, but the number
// of decimals for ffFixed and ffNumber, which ignore Precision. NaN and infinities return early
// and never reach grouping or localisation.
std::string FloatToStrF(double Value, TFloatFormat Fmt, int Precision, int Digits) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  switch (Fmt) {
    case ffGeneral: {
      std::string s = UpperCase(print_double(Value, std::chars_format::general, Precision));
      return localize(fix_exponent(s, Digits, false));
    }
    case ffExponent: {
      // Precision counts significant digits while the scientific format counts those after the
      // point, hence the minus one: Precision 3 writes 1.5 as "1.50E+000" when Digits is 3.
      std::string s = UpperCase(print_double(Value, std::chars_format::scientific, Precision - 1));
      return localize(fix_exponent(s, Digits, true));
    }
    case ffFixed:
    case ffNumber: {
      if (Digits < 0) Digits = 0;
      if (Digits > 18) Digits = 18;
      std::string s = print_double(Value, std::chars_format::fixed, Digits);
      if (Fmt == ffNumber) s = group_thousands(s);
      return localize(s);
    }
  }
  return {};
}

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  const std::vector<const TVarRec *> args = [&] {
    std::vector<const TVarRec *> v;
    for (const TVarRec &a : Args) v.push_back(&a);
    return v;
  }();
  auto invalid = [&]() -> EConvertError {
    return EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
  };
  auto missing = [&]() -> EConvertError {
    return EConvertError("No argument for format '" + std::string(Fmt) + "'");
  };

  std::string out;
  std::size_t arg_index = 0;
  std::size_t i = 0;
  while (i < Fmt.size()) {
    char c = Fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= Fmt.size()) throw invalid();
    if (Fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // The cursor moves on with each argument taken, so after an explicit index the following
    // directives continue from there: "%1:s %s" uses arguments 1 and 2, counted from zero.
    auto next_arg = [&]() -> const TVarRec & {
      if (arg_index >= args.size()) throw missing();
      return *args[arg_index++];
    };
    // Returns false when there is neither a number nor a '*', which lets the caller tell a missing
    // option from a zero. A negative precision taken through '*' acts like a missing one, and a
    // negative width pads nothing.
    auto read_number = [&](int &value) -> bool {
      if (i < Fmt.size() && Fmt[i] == '*') {
        ++i;
        const TVarRec &a = next_arg();
        if (a.kind() != TVarRec::Kind::Int32 && a.kind() != TVarRec::Kind::Int64) throw invalid();
        value = static_cast<int>(a.int_value());
        return true;
      }
      bool any = false;
      value = 0;
      while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
        value = value * 10 + (Fmt[i++] - '0');
        // Checking after every digit stops the value long before an int could overflow.
        if (value > 100000) throw invalid();
        any = true;
      }
      return any;
    };

    int width = -1, precision = -1, number = 0;
    bool left = false;
    {
      // "%2:s": digits then a colon pick the argument; anything else is width.
      std::size_t j = i;
      // Scans ahead with j and leaves i alone until the colon is seen, so in "%12d" the same
      // digits are read again as the width.
      int index = 0;
      while (j < Fmt.size() && Fmt[j] >= '0' && Fmt[j] <= '9' && index < 100000)
        index = index * 10 + (Fmt[j++] - '0');
      if (j > i && j < Fmt.size() && Fmt[j] == ':') {
        arg_index = static_cast<std::size_t>(index);
        i = j + 1;
      }
    }
    if (i < Fmt.size() && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    if (read_number(number)) width = number;
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      // A point without digits means precision 0, not the default: "%.f" writes no decimals and
      // "%.s" writes nothing.
      if (!read_number(precision)) precision = 0;
    }
    if (i >= Fmt.size()) throw invalid();
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(Fmt[i++])));
    // Taken after any '*' arguments, so "%*d" needs the width first and then the value.
    const TVarRec &arg = next_arg();

    // Variant arguments take the type the directive asks for.
    const Variant *var = arg.kind() == TVarRec::Kind::Variant ? arg.variant_value() : nullptr;
    // is_neg32 records that a negative value came from a 32-bit argument, so that 'u' and 'x' can
    // narrow it. Variants are read as 64-bit and never set it.
    auto as_int = [&](bool &is_neg32, std::int64_t &v) {
      is_neg32 = false;
      switch (arg.kind()) {
        case TVarRec::Kind::Int32:
          v = arg.int_value();
          is_neg32 = v < 0;
          return;
        case TVarRec::Kind::Int64:
          v = arg.int_value();
          return;
        case TVarRec::Kind::UInt64:
          v = static_cast<std::int64_t>(arg.uint_value());
          return;
        case TVarRec::Kind::Variant:
          try {
            v = var->AsInt64();
          } catch (const EVariantError &) {
            throw invalid();
          }
          return;
        default:
          throw invalid();
      }
    };
    // Integers are not converted: passing 3 instead of 3.0 to "%f" raises EConvertError.
    auto as_float = [&]() -> double {
      switch (arg.kind()) {
        case TVarRec::Kind::Float:
          return arg.float_value();
        case TVarRec::Kind::Variant:
          try {
            return var->AsDouble();
          } catch (const EVariantError &) {
            throw invalid();
          }
        default:
          throw invalid();
      }
    };

    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        bool neg32 = false;
        std::int64_t v = 0;
        as_int(neg32, v);
        std::string digits;
        bool negative = false;
        if (type == 'd') {
          negative = v < 0;
          // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
          // magnitude does not fit in a signed one.
          std::uint64_t mag =
              negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
          digits = std::to_string(mag);
        } else {
          // An int of -1 gives 4294967295 for 'u', while a 64-bit -1 keeps all 64 bits and gives
          // 18446744073709551615.
          std::uint64_t u =
              neg32 ? static_cast<std::uint32_t>(v)
                    : (arg.kind() == TVarRec::Kind::UInt64 ? arg.uint_value()
                                                           : static_cast<std::uint64_t>(v));
          digits = type == 'u' ? std::to_string(u) : IntToHex(u, 0);
        }
        while (precision > 0 && static_cast<int>(digits.size()) < precision)
          digits.insert(digits.begin(), '0');
        // The sign is added after the zero padding and does not count towards the precision:
        // "%.5d" turns -42 into "-00042".
        text = (negative ? "-" : "") + digits;
        break;
      }
      case 'e':
        text = FloatToStrF(as_float(), ffExponent, precision < 0 ? 15 : precision, 3);
        break;
      case 'f':
        text = FloatToStrF(as_float(), ffFixed, 18, precision < 0 ? 2 : precision);
        break;
      case 'g':
        // Zero minimum exponent digits and no forced sign make 1e20 come out as "1E20".
        text = FloatToStrF(as_float(), ffGeneral, precision < 0 ? 15 : precision, 0);
        break;
      case 'n':
        text = FloatToStrF(as_float(), ffNumber, 18, precision < 0 ? 2 : precision);
        break;
      case 'p': {
        // A const char * argument is tagged as String, so it has to be cast to const void * to be
        // printed here.
        if (arg.kind() != TVarRec::Kind::Pointer) throw invalid();
        text = IntToHex(reinterpret_cast<std::uintptr_t>(arg.pointer_value()), 16);
        break;
      }
      case 's': {
        switch (arg.kind()) {
          case TVarRec::Kind::String:
            text = std::string(arg.string_value());
            break;
          case TVarRec::Kind::Char:
            text = std::string(1, static_cast<char>(arg.int_value()));
            break;
          case TVarRec::Kind::Variant:
            text = VarToStr(*var);
            break;
          default:
            throw invalid();
        }
        // Precision only shortens; it is counted in chars, so "%.3s" turns "stores" into "sto".
        if (precision >= 0 && static_cast<int>(text.size()) > precision) {
          text.resize(static_cast<std::size_t>(precision));
        }
        break;
      }
      default:
        throw invalid();
    }
    // Width only pads and never cuts. The size is cast to int so that the unset width of -1
    // compares as negative; in an unsigned comparison it would look huge.
    if (width > static_cast<int>(text.size())) {
      std::string fill(static_cast<std::size_t>(width) - text.size(), ' ');
      text = left ? text + fill : fill + text;
    }
    out += text;
  }
  return out;
}

}  // namespace host
