// layout_p.h: internal to esql/value.  The digits of DATETIME and INTERVAL
// fields inside their dec_t, shared by datetime.cpp and interval.cpp.
#ifndef ZERK2_ESQL_VALUE_LAYOUT_P_H
#define ZERK2_ESQL_VALUE_LAYOUT_P_H

#include <cstdint>

#include "client/ifxApi.h"

namespace esql::detail {

// Field indexes: 0 YEAR, 1 MONTH, 2 DAY, 3 HOUR, 4 MINUTE, 5 SECOND,
// 6 FRACTION (the TU_ code / 2).  The fraction is kept in 10^-5 second.
inline constexpr int kFields = 7;
inline constexpr int kFracIndex = 6;

struct Layout {
  int first = 0;        // field index
  int last = 0;         // field index
  int frac_digits = 0;  // 0..5
  int lead_digits = 0;  // width of the first field
  bool interval = false;
};

// false for an invalid qualifier.
bool layout_of(int16_t qual, bool interval, Layout &out);
int field_width(const Layout &l, int k);
// Joins values[first..last] (non-negative) into out.  kDtOverflow when a
// value needs more digits than its field has.
int encode_fields(const int64_t values[kFields], const Layout &l, bool negative, dec_t &out);
// The inverse; the first field takes every digit above the others.
void decode_fields(const dec_t &d, const Layout &l, int64_t values[kFields], bool &negative);

}  // namespace esql::detail

#endif
