// type_mapping.h: Informix SQL type codes and the framework's field types.
//
// SQLTypeToFieldType decides the field type of a result column;
// FieldTypeToSQLType the SQL type a value written from a field or parameter is
// bound with.  The two are not inverse: every character-like column becomes a
// string field and is written back as SQLCHAR, SMALLFLOAT, DECIMAL and MONEY
// become float fields written back as SQLFLOAT; the server converts the bound
// value to the column's type.  The naming functions serve applications and
// design-time tools.
#ifndef ZERK2_STATEMENT_TYPE_MAPPING_H
#define ZERK2_STATEMENT_TYPE_MAPPING_H

#include <string>

#include "host/db/field_type.h"

namespace zerk2 {

// Codes 0..16 without flags; anything else raises EIfxException
// "Illegal SQL-Type: <code>".
host::TFieldType SQLTypeToFieldType(int SQLType);

// Raises EIfxException "Illegal FieldType" for the types without a mapping.
int FieldTypeToSQLType(host::TFieldType FieldType);

// "char", "integer", ... with " not null" for the flagged codes; "Unknown"
// for every other value.
std::string GetColumnTypeName(int SQLType);

// The host-language type that holds such a column ("string[20]", "double",
// "TByteStream"); Len is used for the fixed-length character types only.
std::string GetPascalTypeName(int SQLType, int Len);

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_TYPE_MAPPING_H
