// nulls.h: NULL forms and value buffer sizes by type code.
//
// `type` is an SQL type code (0..16, flags above SQLTYPE ignored) or a C
// host-variable type (100..115).  Character types use bytes 0 = 0 and
// 1 = 1 as their NULL form, which no zero-terminated text (the empty one
// included) has; their buffers are always at least 2 bytes.  SQLNULL, the
// type of an entry that has no value of its own, has no NULL form: its
// buffer size is 0, risnull answers 0 and rsetnull fails, so a caller that
// meets such an entry reaches its own type check instead of reading "NULL".
// Pure functions.
#ifndef ZERK2_ESQL_VALUE_NULLS_H
#define ZERK2_ESQL_VALUE_NULLS_H

namespace esql {

bool is_character_type(int type);
// Bytes of a value buffer (rtypmsize); -1 for an unknown type.
int value_size(int type, int len);
// 1 NULL, 0 not (unknown types and SQLNULL are never NULL; a null pointer
// is NULL).
int value_is_null(int type, const char *data);
// 0, or -1 for an unknown type, SQLNULL or a null pointer.
int value_set_null(int type, char *data);

}  // namespace esql

#endif
