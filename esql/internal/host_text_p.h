// host_text_p.h: internal to the runtime, not installed.
//
// Writing text into character host variables, shared by the general path
// and the cursor's fetch path, where it runs for every character value.
#ifndef ZERK2_ESQL_INTERNAL_HOST_TEXT_P_H
#define ZERK2_ESQL_INTERNAL_HOST_TEXT_P_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/ifxApi.h"

namespace esql {

// Short copies and blank fills done in place with overlapping word moves;
// the values of most character columns are a few dozen bytes, where a
// library call costs as much as the copy.
inline void copy_bytes(char *dst, const char *src, std::size_t n) {
  auto two = [&](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, src, sizeof head);
    std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
    std::memcpy(dst, &head, sizeof head);
    std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
  };
  struct Word16 {
    uint64_t a, b;
  };
  if (n > 32) {
    std::memcpy(dst, src, n);
  } else if (n >= 16) {
    two(Word16{});
  } else if (n >= 8) {
    two(uint64_t{});
  } else if (n >= 4) {
    two(uint32_t{});
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
  }
}

inline void fill_blanks(char *dst, std::size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  if (n > 16) {
    std::memset(dst, ' ', n);
  } else if (n >= 8) {
    std::memcpy(dst, &kBlanks, 8);
    std::memcpy(dst + n - 8, &kBlanks, 8);
  } else if (n >= 4) {
    std::memcpy(dst, &kBlanks, 4);
    std::memcpy(dst + n - 4, &kBlanks, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = ' ';
  }
}

// Writes text into a character host variable of buffer size `size`: CHAR
// blank-padded to size - 1, VARCHAR as it is; both zero-terminated.
inline bool put_text(ifx_sqlvar_t &var, std::string_view t, bool pad) {
  if (var.sqllen <= 0) return !t.empty();
  std::size_t cap = static_cast<std::size_t>(var.sqllen) - 1;
  bool cut = t.size() > cap;
  std::size_t n = cut ? cap : t.size();
  copy_bytes(var.sqldata, t.data(), n);
  if (pad && n < cap) {
    fill_blanks(var.sqldata + n, cap - n);
    n = cap;
  }
  var.sqldata[n] = '\0';
  if (cut && var.sqlind) *var.sqlind = static_cast<int16_t>(std::min<std::size_t>(t.size(), 32767));
  return cut;
}

}  // namespace esql

#endif
