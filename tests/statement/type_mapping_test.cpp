// Type mapping in both directions and the type names, including the codes
// outside the tables.
#include "statement/type_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "client/ifxApi.h"
#include "connection/ifx_exception.h"

namespace zerk2 {
namespace {

using namespace host;

TEST(SQLTypeToFieldType, MapsEveryHandledCode) {
  struct Case {
    int code;
    TFieldType type;
  };
  // Several codes share a field type: DECIMAL, MONEY, FLOAT and SMALLFLOAT all become ftFloat, and
  // INTERVAL is handled as text. The mapping therefore cannot be reversed exactly.
  const Case cases[] = {
      {SQLCHAR, ftString},   {SQLSMINT, ftSmallint},  {SQLINT, ftInteger},    {SQLFLOAT, ftFloat},
      {SQLSMFLOAT, ftFloat}, {SQLDECIMAL, ftFloat},   {SQLSERIAL, ftAutoInc}, {SQLDATE, ftDate},
      {SQLMONEY, ftFloat},   {SQLDTIME, ftDateTime},  {SQLBYTES, ftBlob},     {SQLTEXT, ftMemo},
      {SQLVCHAR, ftString},  {SQLINTERVAL, ftString}, {SQLNCHAR, ftString},   {SQLNVCHAR, ftString},
  };
  for (const Case &c : cases) EXPECT_EQ(SQLTypeToFieldType(c.code), c.type) << c.code;
}

TEST(SQLTypeToFieldType, RejectsOtherCodesNamingThem) {
  // 17 is the first code past the table. 256, 258 and 272 are the valid codes 0, 2 and 16 with the
  // not-null bit added, so a caller must strip that bit before asking.
  for (int code : {SQLNULL, -1, 17, 255, 256, 258, 272}) {
    try {
      SQLTypeToFieldType(code);
      ADD_FAILURE() << "no error for " << code;
    } catch (const EIfxException &e) {
      // The message shows the code as it was passed in, with the not-null bit still included.
      EXPECT_EQ(e.Message, "Illegal SQL-Type: " + std::to_string(code));
      EXPECT_EQ(e.SQLCODE, 0);
      EXPECT_EQ(e.ISAMCODE, 0);
    }
  }
}

TEST(FieldTypeToSQLType, MapsTheSupportedFieldTypes) {
  struct Case {
    TFieldType type;
    int code;
  };
  // ftUnknown maps to CHAR and is not refused, which gives a parameter without a declared type
  // something to be bound as when it is NULL.
  const Case cases[] = {
      {ftUnknown, SQLCHAR}, {ftString, SQLCHAR}, {ftSmallint, SQLSMINT}, {ftInteger, SQLINT},
      {ftFloat, SQLFLOAT},  {ftDate, SQLDATE},   {ftDateTime, SQLDTIME}, {ftAutoInc, SQLSERIAL},
      {ftBlob, SQLBYTES},   {ftMemo, SQLTEXT},
  };
  for (const Case &c : cases) EXPECT_EQ(FieldTypeToSQLType(c.type), c.code) << int(c.type);
}

TEST(FieldTypeToSQLType, RejectsEveryOtherFieldType) {
  for (TFieldType type : {ftWord, ftBoolean, ftCurrency, ftBCD, ftTime, ftBytes, ftVarBytes,
                          ftGraphic, ftFmtMemo, ftWideString, ftLargeint, ftFMTBcd}) {
    // The inner handler checks the message and then rethrows; without the rethrow EXPECT_THROW
    // would see no exception and fail.
    EXPECT_THROW(
        {
          try {
            FieldTypeToSQLType(type);
          } catch (const EIfxException &e) {
            EXPECT_EQ(e.Message, "Illegal FieldType");
            throw;
          }
        },
        EIfxException)
        << int(type);
  }
}

TEST(FieldTypeToSQLType, ColumnTypesRoundTripToTheirWriteType) {
  // Written back, a column takes the SQL type of its field type: DECIMAL,
  // MONEY and SMALLFLOAT go back as FLOAT, every character type as CHAR.
  struct Case {
    int column;
    int written;
  };
  // For example SQLDECIMAL reads as ftFloat, which is written as SQLFLOAT. SERIAL, DATETIME and
  // TEXT come back as themselves.
  const Case cases[] = {{SQLDECIMAL, SQLFLOAT}, {SQLMONEY, SQLFLOAT}, {SQLSMFLOAT, SQLFLOAT},
                        {SQLVCHAR, SQLCHAR},    {SQLNVCHAR, SQLCHAR}, {SQLINTERVAL, SQLCHAR},
                        {SQLSERIAL, SQLSERIAL}, {SQLDTIME, SQLDTIME}, {SQLTEXT, SQLTEXT}};
  for (const Case &c : cases)
    EXPECT_EQ(FieldTypeToSQLType(SQLTypeToFieldType(c.column)), c.written) << c.column;
}

TEST(GetColumnTypeName, NamesPlainAndNotNullCodes) {
  const char *const names[] = {"char",   "smallint", "integer",  "float", "smallfloat", "decimal",
                               "serial", "date",     "money",    nullptr, "datetime",   "byte",
                               "text",   "varchar",  "interval", "nchar", "nvarchar"};
  // The type code is the index into names, so the array needs an entry for each code below
  // SQLMAXTYPES. The null entry stands at SQLNULL, whose answer is tested separately.
  for (int code = 0; code < SQLMAXTYPES; ++code) {
    if (names[code] == nullptr) continue;
    EXPECT_EQ(GetColumnTypeName(code), names[code]);
    // Adding SQLNONULL must change nothing but the suffix: SQLINT gives "integer" and, with the
    // bit set, "integer not null".
    EXPECT_EQ(GetColumnTypeName(code + SQLNONULL), std::string(names[code]) + " not null");
  }
}

TEST(GetColumnTypeName, UnknownOutsideTheTable) {
  // 273 is 17 plus the not-null bit. 512 has a zero low byte, so code that looked at the low byte
  // alone would wrongly answer "char".
  for (int code : {SQLNULL, SQLNULL + SQLNONULL, 17, -1, 255, 273, 512})
    EXPECT_EQ(GetColumnTypeName(code), "Unknown") << code;
}

TEST(GetPascalTypeName, NamesHostTypes) {
  struct Case {
    int code;
    int len;
    const char *name;
  };
  // The length matters for CHAR and NCHAR, where 20 gives "string[20]". VARCHAR and NVARCHAR
  // ignore it, and the not-null bit has no influence on the name.
  const Case cases[] = {
      {SQLCHAR, 20, "string[20]"},  {SQLNCHAR + SQLNONULL, 8, "string[8]"},
      {SQLVCHAR, 8, "string"},      {SQLNVCHAR, 8, "string"},
      {SQLDATE, 4, "string"},       {SQLDTIME + SQLNONULL, 0, "string"},
      {SQLINTERVAL, 0, "string"},   {SQLSMINT, 2, "smallint"},
      {SQLINT, 4, "integer"},       {SQLSERIAL + SQLNONULL, 4, "integer"},
      {SQLFLOAT, 8, "double"},      {SQLDECIMAL, 0, "double"},
      {SQLMONEY, 0, "double"},      {SQLSMFLOAT, 4, "single"},
      {SQLBYTES, 0, "TByteStream"}, {SQLTEXT + SQLNONULL, 0, "TStringStream"},
      {SQLNULL, 0, "Unknown"},      {SQLNULL + SQLNONULL, 0, "Unknown"},
      {-1, 0, "Unknown"},           {17, 0, "Unknown"},
      {255, 0, "Unknown"},          {273, 0, "Unknown"},
  };
  for (const Case &c : cases) EXPECT_EQ(GetPascalTypeName(c.code, c.len), c.name) << c.code;
}

}  // namespace
}  // namespace zerk2
