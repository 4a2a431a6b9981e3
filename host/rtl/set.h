// host::Set: a small set over an enumeration, the shape of Pascal's
// `set of TEnum` (TUpdateRecordTypes, TLocateOptions, TComponentState).
// A value type; enumerators must lie in 0..63.
#ifndef ZERK2_HOST_RTL_SET_H
#define ZERK2_HOST_RTL_SET_H

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <type_traits>

namespace host {

template <class E>
class Set {
  static_assert(std::is_enum_v<E>, "Set is a set of enumerators");

 public:
  constexpr Set() noexcept = default;
  constexpr Set(E e) noexcept : bits_(bit(e)) {}  // NOLINT: `Set s = rtModified;`
  constexpr Set(std::initializer_list<E> items) noexcept {
    for (E e : items) bits_ |= bit(e);
  }

  constexpr bool contains(E e) const noexcept { return (bits_ & bit(e)) != 0; }
  constexpr bool empty() const noexcept { return bits_ == 0; }
  constexpr Set &include(E e) noexcept {
    bits_ |= bit(e);
    return *this;
  }
  constexpr Set &exclude(E e) noexcept {
    bits_ &= ~bit(e);
    return *this;
  }
  constexpr std::uint64_t bits() const noexcept { return bits_; }
  static constexpr Set from_bits(std::uint64_t b) noexcept {
    Set s;
    s.bits_ = b;
    return s;
  }

  // union, intersection, difference (Pascal's +, *, -)
  friend constexpr Set operator|(Set a, Set b) noexcept { return from_bits(a.bits_ | b.bits_); }
  friend constexpr Set operator&(Set a, Set b) noexcept { return from_bits(a.bits_ & b.bits_); }
  friend constexpr Set operator-(Set a, Set b) noexcept { return from_bits(a.bits_ & ~b.bits_); }
  constexpr Set &operator|=(Set b) noexcept { return *this = *this | b; }
  constexpr Set &operator&=(Set b) noexcept { return *this = *this & b; }
  constexpr Set &operator-=(Set b) noexcept { return *this = *this - b; }
  friend constexpr bool operator==(Set a, Set b) noexcept = default;
  // true when every member of a is in b (Pascal's <=)
  constexpr bool subset_of(Set b) const noexcept { return (bits_ & ~b.bits_) == 0; }

  friend std::ostream &operator<<(std::ostream &os, Set s) {
    os << '[';
    bool first = true;
    for (int i = 0; i < 64; ++i) {
      if (s.bits_ & (std::uint64_t{1} << i)) {
        os << (first ? "" : ",") << i;
        first = false;
      }
    }
    return os << ']';
  }

 private:
  static constexpr std::uint64_t bit(E e) noexcept {
    return std::uint64_t{1} << static_cast<unsigned>(e);
  }
  std::uint64_t bits_ = 0;
};

}  // namespace host

// Gives an enumeration `a | b` yielding host::Set<E>, for call sites such as
// `Locate(..., loCaseInsensitive | loPartialKey)`.  Use at namespace scope of E.
// The expansion is a declaration, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZERK2_SET_OPERATORS(E) \
  constexpr ::host::Set<E> operator|(E a, E b) noexcept { return ::host::Set<E>{a, b}; }
// NOLINTEND(bugprone-macro-parentheses)

#endif  // ZERK2_HOST_RTL_SET_H
