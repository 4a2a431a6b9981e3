// copy_out_p.h: internal to esql/value.  How the C entry points hand a text
// back to the caller.
#ifndef ZERK2_ESQL_VALUE_COPY_OUT_P_H
#define ZERK2_ESQL_VALUE_COPY_OUT_P_H

#include <cstring>
#include <string>

namespace esql::detail {

// Writes `s` and its terminating zero to `out`.  The C calls have no buffer
// length: the caller's buffer is trusted to hold the longest text the call
// can make, as a client library requires.
inline void copy_out(const std::string &s, char *out) {
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
}

}  // namespace esql::detail

#endif  // ZERK2_ESQL_VALUE_COPY_OUT_P_H
