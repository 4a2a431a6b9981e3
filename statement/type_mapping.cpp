// Type mapping and type names.
#include "statement/type_mapping.h"

#include "client/IfxConst.h"
#include "client/ifxApi.h"
#include "connection/ifx_exception.h"

namespace zerk2 {
namespace {

// Indexed directly by SQL type code, so the order of the entries is the mapping: code 2 gives
// "integer", code 13 "varchar". The null at 9 keeps the later names in place and is reported as
// "Unknown" by GetColumnTypeName.
const char *const kColumnNames[SQLMAXTYPES] = {
    "char",   "smallint", "integer",  "float", "smallfloat", "decimal",
    "serial", "date",     "money",    nullptr, "datetime",   "byte",
    "text",   "varchar",  "interval", "nchar", "nvarchar",
};

std::string illegal_sql_type_message(int code) {
  return "Illegal SQL-Type: " + std::to_string(code);
}

}  // namespace

// Matches the code as it comes, without taking off SQLNONULL as the naming functions do, so a
// caller must strip the flag first or a NOT NULL column ends in the exception.
host::TFieldType SQLTypeToFieldType(int SQLType) {
  switch (SQLType) {
    case SQLCHAR:
    case SQLVCHAR:
    case SQLINTERVAL:
    case SQLNCHAR:
    case SQLNVCHAR:
      return host::ftString;
    case SQLSMINT:
      return host::ftSmallint;
    case SQLINT:
      return host::ftInteger;
    case SQLFLOAT:
    case SQLSMFLOAT:
    case SQLDECIMAL:
    case SQLMONEY:
      return host::ftFloat;
    case SQLSERIAL:
      return host::ftAutoInc;
    case SQLDATE:
      return host::ftDate;
    case SQLDTIME:
      return host::ftDateTime;
    case SQLBYTES:
      return host::ftBlob;
    case SQLTEXT:
      return host::ftMemo;
    default:
      throw EIfxException(illegal_sql_type_message(SQLType));
  }
}

int FieldTypeToSQLType(host::TFieldType FieldType) {
  switch (FieldType) {
    // SetData calls this function for clear values only, so a NULL parameter whose type was never
    // set is still bound, as a NULL SQLCHAR.
    case host::ftUnknown:
    case host::ftString:
      return SQLCHAR;
    case host::ftSmallint:
      return SQLSMINT;
    case host::ftInteger:
      return SQLINT;
    case host::ftFloat:
      return SQLFLOAT;
    case host::ftDate:
      return SQLDATE;
    case host::ftDateTime:
      return SQLDTIME;
    case host::ftAutoInc:
      return SQLSERIAL;
    case host::ftBlob:
      return SQLBYTES;
    case host::ftMemo:
      return SQLTEXT;
    default:
      throw EIfxException(kMsgIllegalFieldType);
  }
}

std::string GetColumnTypeName(int SQLType) {
  // Only the one range directly above SQLNONULL counts as flagged. With SQLNONULL at 256, 258
  // becomes code 2 and yields "integer not null"; a code carrying any higher flag stays as it is
  // and fails the range test below.
  const bool not_null = SQLType >= SQLNONULL && SQLType < SQLNONULL + SQLMAXTYPES;
  const int code = not_null ? SQLType - SQLNONULL : SQLType;
  // The bounds are tested before the table is read, since SQLType may be any integer, negative
  // ones included.
  if (code < 0 || code >= SQLMAXTYPES || kColumnNames[code] == nullptr) return "Unknown";
  std::string name = kColumnNames[code];
  if (not_null) name += " not null";
  return name;
}

std::string GetPascalTypeName(int SQLType, int Len) {
  const int code =
      SQLType >= SQLNONULL && SQLType < SQLNONULL + SQLMAXTYPES ? SQLType - SQLNONULL : SQLType;
  switch (code) {
    case SQLCHAR:
    case SQLNCHAR:
      return "string[" + std::to_string(Len) + "]";
    case SQLVCHAR:
    case SQLNVCHAR:
    case SQLDATE:
    case SQLDTIME:
    case SQLINTERVAL:
      return "string";
    case SQLSMINT:
      return "smallint";
    case SQLINT:
    case SQLSERIAL:
      return "integer";
    case SQLFLOAT:
    case SQLDECIMAL:
    case SQLMONEY:
      return "double";
    // Names the column's own single precision, although SQLTypeToFieldType makes it a float field,
    // which GetData fills with a widened double.
    case SQLSMFLOAT:
      return "single";
    case SQLBYTES:
      return "TByteStream";
    case SQLTEXT:
      return "TStringStream";
    default:
      return "Unknown";
  }
}

}  // namespace zerk2
