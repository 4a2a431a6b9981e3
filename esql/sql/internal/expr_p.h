// expr_p.h: the types and builders shared by the expression and the
// function-call translations.
#ifndef ZERK2_ESQL_SQL_INTERNAL_EXPR_P_H
#define ZERK2_ESQL_SQL_INTERNAL_EXPR_P_H

#include <cstdint>
#include <string>

#include "client/ifxApi.h"
#include "esql/sql/internal/translate_p.h"

namespace esql::sql {

inline constexpr Type kInt{SQLINT, 4};
inline constexpr Type kSmallint{SQLSMINT, 2};
inline constexpr Type kFloat{SQLFLOAT, 8};
inline constexpr Type kDate{SQLDATE, 4};
inline constexpr Type kFloatingDecimal{SQLDECIMAL, 32 * 256 + 255};
inline constexpr Type kCount{SQLDECIMAL, 15 * 256};

inline bool is_integer_type(int16_t c) { return c == SQLSMINT || c == SQLINT || c == SQLSERIAL; }

inline Ex make(std::string sql, Type t, std::string label = "(expression)") {
  Ex e;
  e.sql = std::move(sql);
  e.type = t;
  e.label = std::move(label);
  return e;
}

// The tables and the aggregate flag of `from` carried into `into`.
inline void merge_sources(Ex &into, const Ex &from) {
  into.sources.insert(from.sources.begin(), from.sources.end());
  into.aggregate = into.aggregate || from.aggregate;
}

// A character value of up to len bytes: VARCHAR(len), or CHAR(len) past
// the 255 bytes of a VARCHAR.
Type text_of_length(int32_t len, bool national = false);

// The type that holds values of both a and b, as a server describes CASE,
// DECODE and NVL: the longer character type (VARCHAR when either is one),
// the wider number.  An unknown type (NULL, a parameter) takes the other.
Type common_type(Type a, Type b);

}  // namespace esql::sql

#endif
