// host::Format: the framework's printf, with its directive rules.
//
//   %[index:][-][width][.precision]type     type: d u x e f g n p s
//
// d decimal (precision = minimum digits), u unsigned (a negative 32-bit int
// reads as its unsigned value), x upper-case hexadecimal, e scientific
// (precision = significant digits, default 15, exponent with sign and at
// least three digits), f fixed (precision = decimals, default 2), g general
// (shortest, up to precision significant digits, default 15), n fixed with
// thousand separators, p pointer (16 hex digits), s string (precision =
// maximum characters).  '-' left-justifies within width; '*' takes width or
// precision from the argument list; "%%" is a percent sign.  Separators come
// from host::FormatSettings.  A directive that does not fit its argument, or
// has none, raises EConvertError.
#ifndef ZERK2_HOST_RTL_FORMAT_H
#define ZERK2_HOST_RTL_FORMAT_H

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace host {

class Variant;

// One argument of Format: a tagged value that holds only views, so it must
// not outlive the call's full expression.
class TVarRec {
 public:
  enum class Kind { Int32, Int64, UInt64, Float, Char, String, Pointer, Bool, Variant };

  template <std::signed_integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) TVarRec(T v)
  noexcept  // NOLINT
      : kind_(sizeof(T) <= 4 ? Kind::Int32 : Kind::Int64), i_(v) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) TVarRec(T v)
  noexcept  // NOLINT
      : kind_(sizeof(T) < 4 ? Kind::Int32 : (sizeof(T) == 4 ? Kind::Int64 : Kind::UInt64)),
        i_(static_cast<std::int64_t>(v)),
        u_(v) {}
  template <std::floating_point T>
  TVarRec(T v) noexcept : kind_(Kind::Float), d_(static_cast<double>(v)) {}  // NOLINT
  template <class E>
  requires std::is_enum_v<E> TVarRec(E v)
  noexcept : kind_(Kind::Int32), i_(static_cast<std::int64_t>(v)) {}        // NOLINT
  TVarRec(bool v) noexcept : kind_(Kind::Bool), i_(v ? 1 : 0) {}            // NOLINT
  TVarRec(char v) noexcept : kind_(Kind::Char), i_(v) {}                    // NOLINT
  TVarRec(const char *v) noexcept : kind_(Kind::String), s_(v ? v : "") {}  // NOLINT
  TVarRec(const std::string &v) noexcept : kind_(Kind::String), s_(v) {}    // NOLINT
  TVarRec(std::string_view v) noexcept : kind_(Kind::String), s_(v) {}      // NOLINT
  TVarRec(const void *v) noexcept : kind_(Kind::Pointer), p_(v) {}          // NOLINT
  TVarRec(std::nullptr_t) noexcept : kind_(Kind::Pointer), p_(nullptr) {}   // NOLINT
  TVarRec(const Variant &v) noexcept : kind_(Kind::Variant), v_(&v) {}      // NOLINT

  Kind kind() const noexcept { return kind_; }
  std::int64_t int_value() const noexcept { return i_; }
  std::uint64_t uint_value() const noexcept { return u_; }
  double float_value() const noexcept { return d_; }
  std::string_view string_value() const noexcept { return s_; }
  const void *pointer_value() const noexcept { return p_; }
  const Variant *variant_value() const noexcept { return v_; }

 private:
  Kind kind_;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  double d_ = 0;
  std::string_view s_;
  const void *p_ = nullptr;
  const Variant *v_ = nullptr;
};

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args);
inline std::string Format(std::string_view Fmt) { return Format(Fmt, {}); }

// Floating-point text as Format's f/e/g/n directives write it.
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);

}  // namespace host

#endif  // ZERK2_HOST_RTL_FORMAT_H
