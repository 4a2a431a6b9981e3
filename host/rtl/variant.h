// host::Variant: a value of one of the framework's variant types.
//
// Unassigned (varEmpty) and Null (varNull) are different things: Unassigned
// converts to 0, "" or false, while converting Null to anything but a variant
// raises EVariantTypeCastError.  Null equals only Null and orders before every
// other value; Unassigned compares like 0 / "" / false.  Booleans convert to
// numbers as -1 (true) and 0, doubles to integers by rounding half to even,
// strings to numbers and dates by the current FormatSettings.
//
// A Variant is a value type (copies are deep, variant arrays included) and,
// like a std::string, is not synchronised.
#ifndef ZERK2_HOST_RTL_VARIANT_H
#define ZERK2_HOST_RTL_VARIANT_H

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/rtl/datetime.h"

namespace host {

using TVarType = std::uint16_t;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varUInt64 = 0x0015;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
 public:
  Variant() noexcept = default;
  template <std::signed_integral T>
  requires(!std::same_as<T, char>) Variant(T v)
  noexcept  // NOLINT: variants convert implicitly, as on the platform
      : type_(sizeof(T) == 1   ? varShortInt
              : sizeof(T) == 2 ? varSmallint
              : sizeof(T) == 4 ? varInteger
                               : varInt64) {
    n_.i = v;
  }
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Variant(T v)
  noexcept  // NOLINT
      : type_(sizeof(T) == 1   ? varByte
              : sizeof(T) == 2 ? varWord
              : sizeof(T) == 4 ? varLongWord
                               : varUInt64) {
    n_.u = v;
  }
  Variant(bool v) noexcept : type_(varBoolean) { n_.b = v; }               // NOLINT
  Variant(double v) noexcept : type_(varDouble) { n_.d = v; }              // NOLINT
  Variant(float v) noexcept : type_(varSingle) { n_.d = v; }               // NOLINT
  Variant(char v) : type_(varString), s_(1, v) {}                          // NOLINT
  Variant(const char *v) : type_(varString), s_(v ? v : "") {}             // NOLINT
  Variant(std::string v) noexcept : type_(varString), s_(std::move(v)) {}  // NOLINT
  Variant(std::string_view v) : type_(varString), s_(v) {}                 // NOLINT
  // std::nullopt and an empty optional are Null; a value is that value.
  Variant(std::nullopt_t) noexcept : type_(varNull) {}  // NOLINT
  template <class T>
  requires std::constructible_from<Variant, const T &> Variant(const std::optional<T> &v)  // NOLINT
      : Variant(v ? Variant(*v) : Variant(std::nullopt)) {}

  static Variant FromDateTime(TDateTime v) noexcept;
  static Variant MakeNull() noexcept;
  // A one-dimensional array LowBound..HighBound of ElemType (varVariant:
  // elements start Unassigned; other types start at their zero).
  static Variant MakeArray(int LowBound, int HighBound, TVarType ElemType = varVariant);

  TVarType VarType() const noexcept { return type_; }
  bool IsNull() const noexcept { return type_ == varNull; }
  bool IsEmpty() const noexcept { return type_ == varEmpty; }
  bool IsArray() const noexcept { return (type_ & varArray) != 0; }

  // Conversions: EVariantTypeCastError "Could not convert variant of type
  // (X) into type (Y)"; EVariantOverflowError when the value does not fit.
  bool AsBool() const;
  int AsInteger() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  std::string AsString() const;
  TDateTime AsDateTime() const;

  // The value as T, or std::nullopt for Null. Conversions and their errors
  // are those of the As... functions above (Unassigned still reads as 0, ""
  // or false). T: bool, an integer type (EVariantOverflowError when the
  // value does not fit), float or double (TDateTime too), std::string or
  // Variant itself.
  template <class T>
  std::optional<T> As() const {
    if (IsNull()) return std::nullopt;
    if constexpr (std::same_as<T, Variant>) {
      return *this;
    } else if constexpr (std::same_as<T, bool>) {
      return AsBool();
    } else if constexpr (std::same_as<T, int>) {
      return AsInteger();
    } else if constexpr (std::integral<T>) {
      const std::int64_t v = AsInt64();
      if (!std::in_range<T>(v)) overflow_error();
      return static_cast<T>(v);
    } else if constexpr (std::floating_point<T>) {
      return static_cast<T>(AsDouble());
    } else {
      static_assert(std::same_as<T, std::string>, "Variant::As: no conversion to this type");
      return AsString();
    }
  }

  explicit operator bool() const { return AsBool(); }
  explicit operator int() const { return AsInteger(); }
  explicit operator std::int64_t() const { return AsInt64(); }
  explicit operator double() const { return AsDouble(); }
  explicit operator std::string() const { return AsString(); }

  // Array access; EVariantError "Variant or safe array index out of bounds",
  // or "Variant is not an array".
  int LowBound() const;
  int HighBound() const;
  Variant &operator[](int Index);
  const Variant &operator[](int Index) const;

  void Clear() noexcept { *this = Variant(); }

  friend bool operator==(const Variant &a, const Variant &b);
  friend bool operator<(const Variant &a, const Variant &b);
  friend bool operator>(const Variant &a, const Variant &b) { return b < a; }
  friend bool operator<=(const Variant &a, const Variant &b) { return !(b < a); }
  friend bool operator>=(const Variant &a, const Variant &b) { return !(a < b); }
  friend std::ostream &operator<<(std::ostream &os, const Variant &v);

 private:
  friend TVariantRelationship VarCompareValue(const Variant &A, const Variant &B);
  friend Variant VarAsType(const Variant &V, TVarType Type);
  [[noreturn]] void cast_error(TVarType to) const;
  [[noreturn]] static void overflow_error();

  TVarType type_ = varEmpty;
  union {
    std::int64_t i;
    std::uint64_t u;
    double d;
    bool b;
  } n_{};
  std::string s_;
  std::vector<Variant> arr_;
  int low_ = 0;
};

inline Variant Unassigned() noexcept { return Variant(); }
inline Variant Null() noexcept { return Variant::MakeNull(); }
inline Variant VarFromDateTime(TDateTime v) noexcept { return Variant::FromDateTime(v); }

inline TVarType VarType(const Variant &V) noexcept { return V.VarType(); }
inline bool VarIsNull(const Variant &V) noexcept { return V.IsNull(); }
inline bool VarIsEmpty(const Variant &V) noexcept { return V.IsEmpty(); }
// Unassigned or Null
inline bool VarIsClear(const Variant &V) noexcept { return V.IsEmpty() || V.IsNull(); }
inline bool VarIsArray(const Variant &V) noexcept { return V.IsArray(); }
bool VarIsNumeric(const Variant &V) noexcept;  // integers, floats, currency
bool VarIsOrdinal(const Variant &V) noexcept;  // integers and booleans
bool VarIsFloat(const Variant &V) noexcept;
bool VarIsStr(const Variant &V) noexcept;
std::string VarTypeAsText(TVarType Type);
// Null gives "", otherwise AsString().
std::string VarToStr(const Variant &V);
std::string VarToStrDef(const Variant &V, const std::string &Default);
TDateTime VarToDateTime(const Variant &V);
// A copy converted to Type (varNull/varEmpty allowed); raises as the As*.
Variant VarAsType(const Variant &V, TVarType Type);
TVariantRelationship VarCompareValue(const Variant &A, const Variant &B);
bool VarSameValue(const Variant &A, const Variant &B);

Variant VarArrayCreate(int LowBound, int HighBound, TVarType ElemType = varVariant);
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant> &Values);
int VarArrayLowBound(const Variant &A, int Dim = 1);
int VarArrayHighBound(const Variant &A, int Dim = 1);
int VarArrayDimCount(const Variant &A) noexcept;

}  // namespace host

#endif  // ZERK2_HOST_RTL_VARIANT_H
