// value_copy_p.h: internal to statement/.  How big the copy of one entry's
// value is, shared by the deep copies of row buffers and the row cache.
#ifndef ZERK2_STATEMENT_INTERNAL_VALUE_COPY_P_H
#define ZERK2_STATEMENT_INTERNAL_VALUE_COPY_P_H

#include <algorithm>
#include <cstddef>

#include "client/ifxApi.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2::detail {

inline bool is_locator_type(int sqltype) { return sqltype == SQLBYTES || sqltype == SQLTEXT; }

// Types whose value is a record of fixed size.  Their copies need no spare
// byte; the character types keep one for the terminating zero.
inline bool is_record_type(int sqltype) {
  switch (sqltype) {
    case SQLSMINT:
    case SQLINT:
    case SQLSERIAL:
    case SQLDATE:
    case SQLFLOAT:
    case SQLSMFLOAT:
    case SQLDECIMAL:
    case SQLMONEY:
    case SQLDTIME:
    case SQLINTERVAL:
    case SQLBYTES:
    case SQLTEXT:
      return true;
    default:
      return false;
  }
}

// Bytes the copy of var's value takes: the record, or the text with a spare
// byte for its terminator and at least two in all, where the runtime tells
// a NULL text from an empty one.
inline std::size_t value_copy_size(const ifx_sqlvar_t &var) {
  const std::size_t size = ifx_value_size(var);
  return is_record_type(var.sqltype) ? size : std::max<std::size_t>(size + 1, 2);
}

}  // namespace zerk2::detail

#endif  // ZERK2_STATEMENT_INTERNAL_VALUE_COPY_P_H
