// convert_p.h: internal to the runtime, not installed.
//
// Conversions between the kinds of a Value in transit, as a server converts
// a value to the type of the place it goes: shared by the way in (host
// variable to storage form) and the way out (storage form to host variable).
#ifndef ZERK2_ESQL_INTERNAL_CONVERT_P_H
#define ZERK2_ESQL_INTERNAL_CONVERT_P_H

#include <cstdint>
#include <string>
#include <string_view>

#include "esql/internal/row_p.h"
#include "esql/internal/status_p.h"

namespace esql {

inline bool is_text_type(int t) {
  switch (t) {
    case SQLCHAR:
    case SQLNCHAR:
    case SQLVCHAR:
    case SQLNVCHAR:
    case CCHARTYPE:
    case CSTRINGTYPE:
    case CVCHARTYPE:
    case CFIXCHARTYPE:
      return true;
    default:
      return false;
  }
}

inline int plain_type(int16_t sqltype) {
  int t = sqltype;
  if (t >= SQLNONULL && t < SQLNONULL + SQLMAXTYPES) t &= SQLTYPE;
  return t;
}

inline void check(int rc) {
  if (rc < 0) throw Error(rc);
}

inline std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text form of a value, as a server converts it to a character column;
// Text and Bytes are viewed in place, anything else is written into buf.
std::string_view to_text(const Value &v, std::string &buf);
dec_t to_dec(const Value &v);
// Rounded to a whole number; beyond +-limit: range_code.
int64_t to_int(const Value &v, int64_t limit, int range_code);
double to_double(const Value &v);
int32_t to_date(const Value &v);
// The same with the settings given instead of read for this value.
int32_t to_date(const Value &v, const ClientSettings &settings);
dtime_t to_dtime(const Value &v, int16_t qual);
intrvl_t to_intrvl(const Value &v, int16_t qual);

}  // namespace esql

#endif
