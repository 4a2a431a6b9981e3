// stored_forms_p.h: internal to the runtime, not installed.
//
// The fast readings of the storage forms the runtime writes itself, shared
// by the general path and the cursor's fetch path.
#ifndef ZERK2_ESQL_INTERNAL_STORED_FORMS_P_H
#define ZERK2_ESQL_INTERNAL_STORED_FORMS_P_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/ifxApi.h"
#include "esql/internal/row_p.h"

namespace esql {

// The fast way back from a REAL written for DECIMAL(p, scale): the stored
// double is the nearest one to a value with `scale` places, so value *
// 10^scale lies within rounding noise of an integer, whose digits are the
// decimal's.  Anything else (a value not written by the runtime) goes the
// exact way through its shortest text.  Returns false then.
inline bool scaled_from_double(double x, int scale, dec_t &out) {
  static constexpr double kPow10[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (static_cast<unsigned>(scale) > 15) return false;
  double scaled = x * kPow10[scale];
  if (!(std::fabs(scaled) < 1e15)) return false;
  double whole = std::nearbyint(scaled);
  // Off by more than 1e-7 * max(1, |whole|): not a value of this scale.
  double off = std::fabs(scaled - whole);
  if (off > 1e-7 && off > 1e-7 * std::fabs(whole)) return false;
  auto n = static_cast<int64_t>(whole);
  bool negative = n < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  int places = scale;
  if (places % 2) {  // base-100 digits: align the point to a digit pair
    u *= 10;
    ++places;
  }
  out = dec_t{};
  if (u == 0) {
    out.dec_pos = 1;
    return true;
  }
  // Base-100 digits written from the end of the first half, most
  // significant first once done; the zero second half lets them be copied
  // out in one block.
  char digits[2 * DECSIZE] = {};
  int first = DECSIZE;
  while (u > 0) {
    digits[--first] = static_cast<char>(u % 100);
    u /= 100;
  }
  int count = DECSIZE - first;
  int frac_pairs = places / 2;
  int last = DECSIZE;  // least significant zero pairs are dropped
  while (digits[last - 1] == 0) --last;
  out.dec_pos = negative ? 0 : 1;
  out.dec_exp = static_cast<int16_t>(count - frac_pairs);
  out.dec_ndgts = static_cast<int16_t>(last - first);
  std::memcpy(out.dec_dgts, digits + first, sizeof out.dec_dgts);
  return true;
}

// The fast way from a stored DATETIME text, which the runtime wrote in the
// fixed-width ANSI form of the column's qualifier.  Any text that does not
// have exactly that shape goes through the full parser.
inline bool dtime_from_stored(std::string_view text, int16_t qual, dtime_t &out) {
  DtimeReader read = dtime_reader(qual);
  return read != nullptr && read(text, qual, out);
}

}  // namespace esql

#endif
