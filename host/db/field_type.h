#ifndef ZERK2_HOST_DB_FIELD_TYPE_H
#define ZERK2_HOST_DB_FIELD_TYPE_H
// TFieldType: the kinds of value a field or parameter can hold.  The order and
// so the ordinal values are the classic ones, because type-mapping code maps
// them by value and rejects the ones it does not support (ftFloat is 6,
// ftDate 9, ftDateTime 11, ftAutoInc 14, ftBlob 15, ftMemo 16).

#include <cstdint>
#include <string_view>

namespace host {

enum TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
};

// The last value of the enumeration, for range checks and tables.
inline constexpr TFieldType kLastFieldType = ftFMTBcd;

// The enumeration value's own name ("ftString"); "ftUnknown" for a value
// outside the enumeration.
std::string_view FieldTypeName(TFieldType type);

// A readable name of the kind of value ("String", "Integer"), as error
// messages about type mismatches show it.
std::string_view FieldTypeDisplayName(TFieldType type);

// True for the types whose values live outside the record buffer and are read
// and written through blob streams.
constexpr bool IsBlobFieldType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo ||
         type == ftParadoxOle || type == ftDBaseOle || type == ftTypedBinary || type == ftOraBlob ||
         type == ftOraClob;
}

}  // namespace host

#endif  // ZERK2_HOST_DB_FIELD_TYPE_H
