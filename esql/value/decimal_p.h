// decimal_p.h: internal to esql/value.  An unpacked decimal with unbounded
// digits, the working form of the dec_t arithmetic.
#ifndef ZERK2_ESQL_VALUE_DECIMAL_P_H
#define ZERK2_ESQL_VALUE_DECIMAL_P_H

#include <cstdint>
#include <string>

#include "client/ifxApi.h"

namespace esql::detail {

// value = (negative ? -1 : 1) * digits * 10^exp10; digits are ASCII, the most
// significant first, without leading zeros; "" is zero.
struct DecNumber {
  bool negative = false;
  std::string digits;
  int64_t exp10 = 0;
};

DecNumber unpack(const dec_t &d);
// Rounds half away from zero to what a dec_t holds.  0, kDecOverflow,
// kDecUnderflow; `out` unchanged on failure.
int pack(DecNumber n, dec_t &out);
void normalize(DecNumber &n);
// Rounds (half away from zero) or truncates to `scale` places.
void round_to_scale(DecNumber &n, int64_t scale, bool truncate);
std::string plain_text(const DecNumber &n);

}  // namespace esql::detail

#endif
