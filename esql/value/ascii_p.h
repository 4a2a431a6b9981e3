// ascii_p.h: internal to the runtime, not installed.
//
// Character tests and case mapping of the ASCII range only, whatever the C
// locale: SQL keywords, identifiers, month names and date texts fold and
// split the same way under every locale.
#ifndef ZERK2_ESQL_VALUE_ASCII_P_H
#define ZERK2_ESQL_VALUE_ASCII_P_H

namespace esql::ascii {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Blanks between the parts of a date text.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace esql::ascii

#endif
