/*
 * Implements a value that carries its type at run time, with conversions, comparison, arrays and
 * printing. The type tag selects the storage: n_.i, n_.u, n_.d or n_.b for scalars, s_ for text,
 * and arr_ with low_ for arrays. The As methods convert on reading and leave the value unchanged;
 * Empty converts to zero, false or empty text, while Null and arrays raise a cast error. VarAsType
 * builds on them to make a value with another tag, and VarCompareValue uses them to bring mixed
 * types to a common form.
 */
#include "host/rtl/variant.h"

#include <cmath>
#include <limits>

#include "host/rtl/exception.h"
#include "host/rtl/sysutils.h"

namespace host {

namespace {

// These three tests tell which field of n_ holds the number: i for the signed types, u for the
// unsigned ones and d for the floating ones. A new numeric type must join the right group, or its
// conversions end in a cast error. Dates also use d but are tested separately.
bool is_signed_int(TVarType t) {
  return t == varSmallint || t == varInteger || t == varShortInt || t == varInt64;
}
bool is_unsigned_int(TVarType t) {
  return t == varByte || t == varWord || t == varLongWord || t == varUInt64;
}
bool is_float(TVarType t) { return t == varSingle || t == varDouble || t == varCurrency; }

// Round half to even, as the platform's Round does.
double round_even(double v) { return std::nearbyint(v); }

bool string_to_double(const std::string &s, double &out) {
  if (TryStrToFloat(s, out)) return true;
  std::int64_t i = 0;
  // The integer parser adds the hexadecimal forms, so "$1F" gives 31 where the float parser
  // refuses it.
  if (TryStrToInt64(s, i)) {
    out = static_cast<double>(i);
    return true;
  }
  return false;
}

}  // namespace

// A date is stored as a plain double, so the tag must be set by hand to tell it from a number.
Variant Variant::FromDateTime(TDateTime v) noexcept {
  Variant r;
  r.type_ = varDate;
  r.n_.d = v;
  return r;
}

Variant Variant::MakeNull() noexcept {
  Variant r;
  r.type_ = varNull;
  return r;
}

Variant Variant::MakeArray(int LowBound, int HighBound, TVarType ElemType) {
  // HighBound may be one below LowBound, which makes an empty array: bounds 0 and -1 give 0
  // elements.
  if (HighBound < LowBound - 1) throw EVariantError("Invalid argument");
  Variant r;
  r.type_ = static_cast<TVarType>(varArray | ElemType);
  r.low_ = LowBound;
  Variant elem;
  // Elements of a typed array start as 0 converted to that type, while Variant and Empty elements
  // start as Empty.
  if (ElemType != varVariant && ElemType != varEmpty) elem = VarAsType(Variant(0), ElemType);
  // The size is computed in 64 bits because the distance between two int bounds can exceed int.
  r.arr_.assign(static_cast<std::size_t>(static_cast<std::int64_t>(HighBound) - LowBound + 1),
                elem);
  return r;
}

// Has to throw on every path: the As methods call it as the last statement of their switch and
// have no value to return after it.
void Variant::cast_error(TVarType to) const {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(type_) +
                              ") into type (" + VarTypeAsText(to) + ")");
}

bool Variant::AsBool() const {
  if (IsArray()) cast_error(varBoolean);
  switch (type_) {
    case varEmpty:
      return false;
    case varBoolean:
      return n_.b;
    case varString: {
      bool b = false;
      if (!TryStrToBool(s_, b)) cast_error(varBoolean);
      return b;
    }
    default:
      if (is_signed_int(type_)) return n_.i != 0;
      if (is_unsigned_int(type_)) return n_.u != 0;
      if (is_float(type_) || type_ == varDate) return n_.d != 0;
      cast_error(varBoolean);
  }
}

std::int64_t Variant::AsInt64() const {
  if (IsArray()) cast_error(varInt64);
  auto from_double = [&](double d) -> std::int64_t {
    double r = round_even(d);
    // The limits are -2^63, included, and 2^63, excluded, because 2^63 no longer fits. The test is
    // negated so that NaN, for which each comparison is false, raises the overflow error too.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) {
      throw EVariantOverflowError("Arithmetic overflow");
    }
    // The value was rounded half to even beforehand, so 2.5 gives 2 and 3.5 gives 4, where the
    // cast alone would cut 3.5 to 3.
    return static_cast<std::int64_t>(r);
  };
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      // True is -1 as a number, here and in AsDouble, and VarCompareValue relies on the two
      // agreeing.
      return n_.b ? -1 : 0;
    case varString: {
      std::int64_t i = 0;
      // Integer parsing comes first because a double holds only 53 bits of precision, so long
      // integers would lose their last digits on the way through it.
      if (TryStrToInt64(s_, i)) return i;
      double d = 0;
      if (TryStrToFloat(s_, d)) return from_double(d);
      cast_error(varInt64);
    }
    default:
      if (is_signed_int(type_)) return n_.i;
      if (is_unsigned_int(type_)) {
        if (n_.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          throw EVariantOverflowError("Arithmetic overflow");
        }
        return static_cast<std::int64_t>(n_.u);
      }
      if (is_float(type_) || type_ == varDate) return from_double(n_.d);
      cast_error(varInt64);
  }
}

void Variant::overflow_error() { throw EVariantOverflowError("Arithmetic overflow"); }

int Variant::AsInteger() const {
  std::int64_t v = 0;
  try {
    v = AsInt64();
  } catch (const EVariantTypeCastError &) {
    // Raises the failure again so that the message names Integer as the target type and not Int64.
    cast_error(varInteger);
  }
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw EVariantOverflowError("Arithmetic overflow");
  }
  return static_cast<int>(v);
}

double Variant::AsDouble() const {
  if (IsArray()) cast_error(varDouble);
  switch (type_) {
    case varEmpty:
      return 0;
    case varBoolean:
      return n_.b ? -1 : 0;
    case varString: {
      double d = 0;
      if (!string_to_double(s_, d)) cast_error(varDouble);
      return d;
    }
    default:
      if (is_signed_int(type_)) return static_cast<double>(n_.i);
      if (is_unsigned_int(type_)) return static_cast<double>(n_.u);
      if (is_float(type_) || type_ == varDate) return n_.d;
      cast_error(varDouble);
  }
}

TDateTime Variant::AsDateTime() const {
  if (IsArray()) cast_error(varDate);
  switch (type_) {
    case varEmpty:
      return 0;
    case varString: {
      TDateTime d = 0;
      if (!TryStrToDateTime(s_, d)) cast_error(varDate);
      return d;
    }
    case varBoolean:
      // Booleans are refused here although AsDouble would give -1 or 0 for them.
      cast_error(varDate);
    default:
      if (is_signed_int(type_)) return static_cast<double>(n_.i);
      if (is_unsigned_int(type_)) return static_cast<double>(n_.u);
      if (is_float(type_) || type_ == varDate) return n_.d;
      cast_error(varDate);
  }
}

std::string Variant::AsString() const {
  if (IsArray()) cast_error(varString);
  switch (type_) {
    case varEmpty:
      return {};
    case varString:
      return s_;
    case varBoolean:
      return BoolToStr(n_.b);
    case varDate:
      return DateTimeToStr(n_.d);
    default:
      if (is_signed_int(type_)) return std::to_string(n_.i);
      if (is_unsigned_int(type_)) return std::to_string(n_.u);
      if (is_float(type_)) return FloatToStr(n_.d);
      cast_error(varString);
  }
}

int Variant::LowBound() const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  return low_;
}

int Variant::HighBound() const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  // An empty array yields low_ - 1, so a loop from LowBound to HighBound runs zero times.
  return low_ + static_cast<int>(arr_.size()) - 1;
}

Variant &Variant::operator[](int Index) {
  // Shares the checks of the const version. Removing const is valid because this overload is
  // called on a non-const object.
  return const_cast<Variant &>(static_cast<const Variant &>(*this)[Index]);
}

const Variant &Variant::operator[](int Index) const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  if (Index < low_ || Index > HighBound()) {
    throw EVariantError("Variant or safe array index out of bounds");
  }
  // Index counts from the array's own low bound: with low_ 1, index 1 is element 0 of arr_.
  return arr_[static_cast<std::size_t>(Index - low_)];
}

// The order of the tests matters: arrays first, then Null, then text, and numbers last, since each
// later step assumes the earlier kinds are gone. The result describes A relative to B.
TVariantRelationship VarCompareValue(const Variant &A, const Variant &B) {
  auto rel = [](auto x, auto y) { return x < y ? vrLessThan : (y < x ? vrGreaterThan : vrEqual); };
  const TVarType ta = A.type_, tb = B.type_;
  if (A.IsArray() || B.IsArray()) {
    // Arrays are either equal or not equal, never less or greater. The bounds must match as well
    // as the elements, but the declared element type is not compared.
    if (!A.IsArray() || !B.IsArray() || A.low_ != B.low_ || A.arr_.size() != B.arr_.size()) {
      return vrNotEqual;
    }
    for (std::size_t i = 0; i < A.arr_.size(); ++i) {
      if (VarCompareValue(A.arr_[i], B.arr_[i]) != vrEqual) return vrNotEqual;
    }
    return vrEqual;
  }
  if (ta == varNull || tb == varNull) {
    // Null equals Null and sorts before every other value that is not an array. Handling it here
    // keeps it away from the As methods, which would raise.
    if (ta == tb) return vrEqual;
    return ta == varNull ? vrLessThan : vrGreaterThan;
  }
  // Two texts compare bytewise even when both look like numbers, so "10" is less than "9".
  if (ta == varString && tb == varString) return rel(CompareStr(A.s_, B.s_), 0);
  if (ta == varEmpty && tb == varEmpty) return vrEqual;
  if (ta == varString || tb == varString) {
    const Variant &str = ta == varString ? A : B;
    const Variant &other = ta == varString ? B : A;
    // Text may be on either side. This flag keeps the operands in their original order, so that
    // less and greater are not swapped.
    const bool str_first = ta == varString;
    if (other.type_ == varEmpty)
      return str_first ? rel(CompareStr(str.s_, ""), 0) : rel(0, CompareStr(str.s_, ""));
    double ds = 0;
    // The text is read as the other side's kind, so "10" against the number 9 compares as 10 > 9.
    // Against a Boolean the numeric result is replaced below by the Boolean reading.
    bool ok = other.type_ == varDate ? TryStrToDateTime(str.s_, ds) : string_to_double(str.s_, ds);
    if (other.type_ == varBoolean) {
      bool b = false;
      ok = TryStrToBool(str.s_, b);
      // Uses the same -1 and 0 that AsDouble returns for the Boolean on the other side.
      ds = b ? -1 : 0;
    }
    if (ok) {
      double od = other.AsDouble();
      return str_first ? rel(ds, od) : rel(od, ds);
    }
    // Not a number: compare the texts, as a person reading them would.
    std::string os = other.AsString();
    return str_first ? rel(CompareStr(str.s_, os), 0) : rel(CompareStr(os, str.s_), 0);
  }
  // Booleans and Empty count as integers. Integers are kept off the double comparison at the end
  // because above 2^53 neighbouring values can become the same double.
  const bool int_a = is_signed_int(ta) || is_unsigned_int(ta) || ta == varBoolean || ta == varEmpty;
  const bool int_b = is_signed_int(tb) || is_unsigned_int(tb) || tb == varBoolean || tb == varEmpty;
  if (int_a && int_b) {
    // AsInt64 raises an overflow for a UInt64 above the signed maximum, so such pairs need their
    // own key.
    if (ta == varUInt64 || tb == varUInt64) {
      // Compare without overflow: negative values sort first.
      auto key = [](const Variant &v) -> std::pair<int, std::uint64_t> {
        if (v.type_ == varUInt64) return {1, v.n_.u};
        std::int64_t i = v.AsInt64();
        // The first part separates negatives from the rest, and the unsigned cast keeps their
        // order: -2 becomes {0, 2^64-2}, below -1 as {0, 2^64-1}, and both are below 5 as {1, 5}.
        return i < 0 ? std::pair<int, std::uint64_t>{0, static_cast<std::uint64_t>(i)}
                     : std::pair<int, std::uint64_t>{1, static_cast<std::uint64_t>(i)};
      };
      return rel(key(A), key(B));
    }
    return rel(A.AsInt64(), B.AsInt64());
  }
  return rel(A.AsDouble(), B.AsDouble());
}

bool VarSameValue(const Variant &A, const Variant &B) { return VarCompareValue(A, B) == vrEqual; }

bool operator==(const Variant &a, const Variant &b) { return VarCompareValue(a, b) == vrEqual; }

bool operator<(const Variant &a, const Variant &b) {
  TVariantRelationship r = VarCompareValue(a, b);
  // Unequal arrays have no order, so asking for one raises; equal arrays simply give false.
  if (r == vrNotEqual) throw EVariantError("Invalid variant operation");
  return r == vrLessThan;
}

std::ostream &operator<<(std::ostream &os, const Variant &v) {
  // Null and Empty are handled before AsString, which raises for Null and gives no visible text
  // for Empty.
  if (v.IsNull()) return os << "Null";
  if (v.IsEmpty()) return os << "Unassigned";
  if (v.IsArray()) {
    os << '[';
    for (int i = v.LowBound(); i <= v.HighBound(); ++i)
      os << (i == v.LowBound() ? "" : ", ") << v[i];
    return os << ']';
  }
  if (v.VarType() == varString) return os << QuotedStr(v.AsString());
  // The type name keeps equal looking values apart: a varInteger 5 prints as 5 (Integer), a
  // varDouble 5 as 5 (Double).
  return os << v.AsString() << " (" << VarTypeAsText(v.VarType()) << ')';
}

// Judges by the type tag alone, so a text such as "12", a Boolean and a date are not numeric.
bool VarIsNumeric(const Variant &V) noexcept {
  TVarType t = V.VarType();
  return is_signed_int(t) || is_unsigned_int(t) || is_float(t);
}
bool VarIsOrdinal(const Variant &V) noexcept {
  TVarType t = V.VarType();
  return is_signed_int(t) || is_unsigned_int(t) || t == varBoolean;
}
bool VarIsFloat(const Variant &V) noexcept { return is_float(V.VarType()); }
bool VarIsStr(const Variant &V) noexcept { return V.VarType() == varString; }

std::string VarTypeAsText(TVarType Type) {
  std::string base;
  // The mask strips the array flag to find the element type, and the flag comes back as a prefix
  // at the end: varArray | varInteger gives "Array Integer".
  switch (Type & varTypeMask) {
    case varEmpty:
      base = "Empty";
      break;
    case varNull:
      base = "Null";
      break;
    case varSmallint:
      base = "Smallint";
      break;
    case varInteger:
      base = "Integer";
      break;
    case varSingle:
      base = "Single";
      break;
    case varDouble:
      base = "Double";
      break;
    case varCurrency:
      base = "Currency";
      break;
    case varDate:
      base = "Date";
      break;
    case varBoolean:
      base = "Boolean";
      break;
    case varVariant:
      base = "Variant";
      break;
    case varShortInt:
      base = "ShortInt";
      break;
    case varByte:
      base = "Byte";
      break;
    case varWord:
      base = "Word";
      break;
    case varLongWord:
      base = "LongWord";
      break;
    case varInt64:
      base = "Int64";
      break;
    case varUInt64:
      base = "UInt64";
      break;
    case varString:
      base = "String";
      break;
    default:
      base = "Unknown";
      break;
  }
  return (Type & varArray) ? "Array " + base : base;
}

// Null becomes empty text instead of the cast error AsString would raise. Arrays still raise.
std::string VarToStr(const Variant &V) { return V.IsNull() ? std::string() : V.AsString(); }

std::string VarToStrDef(const Variant &V, const std::string &Default) {
  // Default stands in for Null only; an Empty value gives empty text.
  return V.IsNull() ? Default : V.AsString();
}

TDateTime VarToDateTime(const Variant &V) { return V.AsDateTime(); }

Variant VarAsType(const Variant &V, TVarType Type) {
  // Arrays are refused before the target is looked at, so even a conversion to varVariant or
  // varEmpty raises for them.
  if (V.IsArray()) V.cast_error(Type);
  Variant r;
  switch (Type) {
    case varEmpty:
      return r;
    case varNull:
      return Null();
    case varVariant:
      return V;
    case varBoolean:
      return Variant(V.AsBool());
    case varString:
      return Variant(V.AsString());
    case varDate:
      return Variant::FromDateTime(V.AsDateTime());
    case varSingle:
    case varDouble:
    case varCurrency:
      r = Variant(V.AsDouble());
      // Single, Double and Currency share the double field, so the value is stored as a double and
      // the tag then set to the requested type.
      r.type_ = Type;
      return r;
    default:
      break;
  }
  if (is_signed_int(Type)) {
    // For targets other than Int64, AsInteger already enforces the int range, so the limits below
    // matter only for ShortInt and Smallint: 40000 passes AsInteger but exceeds 32767 and raises
    // for Smallint.
    std::int64_t v = Type == varInt64 ? V.AsInt64() : V.AsInteger();
    std::int64_t lo = Type == varShortInt   ? -128
                      : Type == varSmallint ? -32768
                                            : std::numeric_limits<std::int64_t>::min();
    std::int64_t hi = Type == varShortInt   ? 127
                      : Type == varSmallint ? 32767
                                            : std::numeric_limits<std::int64_t>::max();
    if (v < lo || v > hi) throw EVariantOverflowError("Arithmetic overflow");
    r = Variant(v);
    r.type_ = Type;
    return r;
  }
  if (is_unsigned_int(Type)) {
    std::int64_t v = V.AsInt64();
    std::uint64_t hi = Type == varByte       ? 0xFF
                       : Type == varWord     ? 0xFFFF
                       : Type == varLongWord ? 0xFFFFFFFFu
                                             : ~std::uint64_t{0};
    // The sign is tested first, because a cast -1 would become 2^64-1 and pass the UInt64 limit.
    // For varByte, 255 is accepted and 256 raises.
    if (v < 0 || static_cast<std::uint64_t>(v) > hi)
      throw EVariantOverflowError("Arithmetic overflow");
    r = Variant(static_cast<std::uint64_t>(v));
    r.type_ = Type;
    return r;
  }
  // Reached for a target type that none of the cases above handle, such as one with the array flag
  // set.
  V.cast_error(Type);
}

Variant VarArrayCreate(int LowBound, int HighBound, TVarType ElemType) {
  return Variant::MakeArray(LowBound, HighBound, ElemType);
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  return VarArrayOf(std::vector<Variant>(Values));
}

Variant VarArrayOf(const std::vector<Variant> &Values) {
  // An empty list asks for bounds 0 and -1, which MakeArray accepts as an empty array.
  Variant r = Variant::MakeArray(0, static_cast<int>(Values.size()) - 1);
  for (std::size_t i = 0; i < Values.size(); ++i) r[static_cast<int>(i)] = Values[i];
  return r;
}

int VarArrayLowBound(const Variant &A, int Dim) {
  // Arrays have a single dimension, numbered from 1, so another Dim raises the same error as a bad
  // index.
  if (Dim != 1) throw EVariantError("Variant or safe array index out of bounds");
  return A.LowBound();
}

int VarArrayHighBound(const Variant &A, int Dim) {
  if (Dim != 1) throw EVariantError("Variant or safe array index out of bounds");
  return A.HighBound();
}

int VarArrayDimCount(const Variant &A) noexcept { return A.IsArray() ? 1 : 0; }

}  // namespace host
