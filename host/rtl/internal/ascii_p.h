// ascii_p.h: internal to the host layer, not installed.
//
// Character tests and case mapping of the ASCII range only, whatever the C
// locale: names, keywords and number texts of the framework are ASCII, and
// a locale's idea of letters must not change how they read.
#ifndef ZERK2_HOST_RTL_INTERNAL_ASCII_P_H
#define ZERK2_HOST_RTL_INTERNAL_ASCII_P_H

namespace host::ascii {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// A letter or '_', as identifiers start.
constexpr bool is_ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace host::ascii

#endif
