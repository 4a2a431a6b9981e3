/*
 * Turns a TFieldType into text through a constant table indexed by the ordinal, so a lookup is one
 * array access with no search or allocation. The views returned refer to string literals and stay
 * valid for the whole run.
 */
#include "host/db/field_type.h"

#include <array>

namespace host {

namespace {

struct TypeNames {
  std::string_view enum_name;
  std::string_view display_name;
};

// Row order must follow the enumeration, because the ordinal is the index: ftFloat is 6 and reads
// the seventh row. A surplus row does not compile, but a missing one would leave empty views at
// the end.
constexpr std::array<TypeNames, kLastFieldType + 1> kNames{{
    {"ftUnknown", "Unknown"},
    {"ftString", "String"},
    {"ftSmallint", "Smallint"},
    {"ftInteger", "Integer"},
    {"ftWord", "Word"},
    {"ftBoolean", "Boolean"},
    {"ftFloat", "Float"},
    {"ftCurrency", "Currency"},
    {"ftBCD", "BCD"},
    {"ftDate", "Date"},
    {"ftTime", "Time"},
    {"ftDateTime", "DateTime"},
    {"ftBytes", "Bytes"},
    {"ftVarBytes", "VarBytes"},
    {"ftAutoInc", "AutoInc"},
    {"ftBlob", "Blob"},
    {"ftMemo", "Memo"},
    {"ftGraphic", "Graphic"},
    {"ftFmtMemo", "FmtMemo"},
    {"ftParadoxOle", "ParadoxOle"},
    {"ftDBaseOle", "DBaseOle"},
    {"ftTypedBinary", "TypedBinary"},
    {"ftCursor", "Cursor"},
    {"ftFixedChar", "FixedChar"},
    {"ftWideString", "WideString"},
    {"ftLargeint", "Largeint"},
    {"ftADT", "ADT"},
    {"ftArray", "Array"},
    {"ftReference", "Reference"},
    {"ftDataSet", "DataSet"},
    {"ftOraBlob", "OraBlob"},
    {"ftOraClob", "OraClob"},
    {"ftVariant", "Variant"},
    {"ftInterface", "Interface"},
    {"ftIDispatch", "IDispatch"},
    {"ftGuid", "Guid"},
    {"ftTimeStamp", "TimeStamp"},
    {"ftFMTBcd", "FMTBcd"},
}};

}  // namespace

// The underlying type is unsigned, so the upper bound alone catches a bad value: 200 gives
// "ftUnknown".
std::string_view FieldTypeName(TFieldType type) {
  return type <= kLastFieldType ? kNames[type].enum_name : kNames[ftUnknown].enum_name;
}

std::string_view FieldTypeDisplayName(TFieldType type) {
  return type <= kLastFieldType ? kNames[type].display_name : kNames[ftUnknown].display_name;
}

}  // namespace host
