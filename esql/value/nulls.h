// nulls.h: NULL forms and value buffer sizes by type code.
//
// `type` is an SQL type code (0..16, flags above SQLTYPE ignored) or a C
// host-variable type (100..115).  Character types use bytes 0 = 0 and
// 1 = 1 as their NULL form, which no zero-terminated text (the empty one
// included) has; their buffers are always at least 2 bytes.  Pure functions.
#ifndef ZERK2_ESQL_VALUE_NULLS_H
#define ZERK2_ESQL_VALUE_NULLS_H

namespace esql {

bool is_character_type(int type);
// Bytes of a value buffer (rtypmsize); -1 for an unknown type.
int value_size(int type, int len);
// 1 NULL, 0 not (unknown types are never NULL; a null pointer is NULL).
int value_is_null(int type, const char *data);
// 0, or -1 for an unknown type or a null pointer.
int value_set_null(int type, char *data);

}  // namespace esql

#endif
