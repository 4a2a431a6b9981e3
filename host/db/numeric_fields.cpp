/*
 * Converts between a field's stored data and the integer, float, string and Variant forms. Reads
 * go through GetData, whose false result means null: the plain getters then give 0 or "", and
 * GetAsVariant gives Null. Setters convert their input and end in SetAsInteger or SetAsFloat,
 * which check the range before SetData, while blank text and clear variants go to Clear.
 * TSmallintField overrides the parts that depend on the 2-byte storage, and virtual calls in
 * TIntegerField's conversions lead there.
 */
#include "host/db/numeric_fields.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "host/db/db_consts.h"
#include "host/db/dataset.h"
#include "host/db/db_error.h"
#include "host/rtl/sysutils.h"

namespace host {

// ---- TIntegerField

TIntegerField::TIntegerField(TComponent *AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

bool TIntegerField::GetValue(std::int32_t &Value) const {
  std::int32_t data = 0;
  if (!GetData(&data)) {
    Value = 0;
    return false;
  }
  Value = data;
  return true;
}

// Takes 64 bits so that a wide value can be compared before it is narrowed.
void TIntegerField::CheckRange(std::int64_t Value) const {
  std::int64_t low = MinValue;
  std::int64_t high = MaxValue;
  // Both limits at 0 mean none were set. A 2-byte field then falls back on the int16 range, so
  // 40000 is refused with the bounds -32768 and 32767; a 4-byte field accepts it.
  if (low == 0 && high == 0) {
    if (GetDataSize() == 2) {
      low = std::numeric_limits<std::int16_t>::min();
      high = std::numeric_limits<std::int16_t>::max();
    } else {
      return;
    }
  }
  if (Value < low || Value > high) {
    DatabaseError(FormatMessage(dbconsts::SFieldRangeError,
                                {IntToStr(Value), GetDisplayName(), IntToStr(low), IntToStr(high)}),
                  GetDataSet());
  }
}

std::string TIntegerField::GetAsString() const {
  std::int32_t value;
  // GetValue serves only as the null test here. The number comes from the virtual GetAsInteger, so
  // that TSmallintField reads it at its own width.
  return GetValue(value) ? IntToStr(GetAsInteger()) : std::string();
}

void TIntegerField::SetAsString(const std::string &Value) {
  if (Trim(Value).empty()) {
    Clear();
    return;
  }
  std::int64_t number = 0;
  // Parsing in 64 bits lets 3000000000 be recognised as a number and then refused, where a direct
  // narrowing would change its value.
  if (!TryStrToInt64(Value, number) || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    DatabaseError(FormatMessage(dbconsts::SInvalidIntegerValue, {Value, GetDisplayName()}),
                  GetDataSet());
  }
  SetAsInteger(static_cast<std::int32_t>(number));
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int32_t value;
  GetValue(value);
  return value;
}

void TIntegerField::SetAsInteger(std::int32_t Value) {
  CheckRange(Value);
  SetData(&Value);
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloat(double Value) {
  const double rounded = std::nearbyint(Value);
  // The test is negated so that NaN, which fails both comparisons, is refused too. Casting NaN or
  // an out-of-range double to int32 would be undefined behaviour.
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    DatabaseError(
        FormatMessage(dbconsts::SInvalidIntegerValue, {FloatToStr(Value), GetDisplayName()}),
        GetDataSet());
  }
  SetAsInteger(static_cast<std::int32_t>(rounded));
}

Variant TIntegerField::GetAsVariant() const {
  std::int32_t value;
  if (!GetValue(value)) return Null();
  return Variant(GetAsInteger());
}

void TIntegerField::SetAsVariant(const Variant &Value) {
  if (VarIsClear(Value)) {
    Clear();
  } else if (VarIsStr(Value)) {
    SetAsString(Value.AsString());
  } else if (VarIsFloat(Value)) {
    SetAsFloat(Value.AsDouble());
  } else {
    const std::int64_t number = Value.AsInt64();
    // Runs before the int32 test so that a field with limits reports its allowed range. Without
    // limits a 4-byte field passes anything here, and 3000000000 is stopped by the next test.
    CheckRange(number);
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
      DatabaseError(
          FormatMessage(dbconsts::SInvalidIntegerValue, {IntToStr(number), GetDisplayName()}),
          GetDataSet());
    }
    SetAsInteger(static_cast<std::int32_t>(number));
  }
}

// ---- TSmallintField

TSmallintField::TSmallintField(TComponent *AOwner) : TIntegerField(AOwner) {
  // Replaces the ftInteger that the base constructor has just set.
  SetDataType(ftSmallint);
}

std::int32_t TSmallintField::GetAsInteger() const {
  std::int16_t data = 0;
  return GetData(&data) ? data : 0;
}

void TSmallintField::SetAsInteger(std::int32_t Value) {
  CheckRange(Value);
  // SetData is given the address of the value, so it must be an int16 variable matching
  // GetDataSize, not the 4-byte argument.
  auto data = static_cast<std::int16_t>(Value);
  SetData(&data);
}

Variant TSmallintField::GetAsVariant() const {
  std::int16_t data = 0;
  if (!GetData(&data)) return Null();
  return Variant(data);
}

// ---- TAutoIncField

TAutoIncField::TAutoIncField(TComponent *AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

// ---- TFloatField

TFloatField::TFloatField(TComponent *AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

double TFloatField::GetAsFloat() const {
  double value = 0;
  return GetData(&value) ? value : 0.0;
}

void TFloatField::SetAsFloat(double Value) {
  // One nonzero limit switches both on: with 0 and 10, -1 is refused as well as 11.
  if ((MinValue != 0 || MaxValue != 0) && (Value < MinValue || Value > MaxValue)) {
    DatabaseError(
        FormatMessage(dbconsts::SFieldRangeError, {FloatToStr(Value), GetDisplayName(),
                                                   FloatToStr(MinValue), FloatToStr(MaxValue)}),
        GetDataSet());
  }
  SetData(&Value);
}

std::string TFloatField::GetAsString() const {
  double value = 0;
  return GetData(&value) ? FloatToStr(value) : std::string();
}

void TFloatField::SetAsString(const std::string &Value) {
  if (Trim(Value).empty()) {
    Clear();
    return;
  }
  double number = 0;
  if (!TryStrToFloat(Value, number)) {
    DatabaseError(FormatMessage(dbconsts::SInvalidFloatValue, {Value, GetDisplayName()}),
                  GetDataSet());
  }
  SetAsFloat(number);
}

std::int32_t TFloatField::GetAsInteger() const {
  // A null field arrives here as 0.0 and so gives 0; a stored 2.5 gives 2 and 3e9 raises.
  const double rounded = std::nearbyint(GetAsFloat());
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    DatabaseError(
        FormatMessage(dbconsts::SInvalidIntegerValue, {FloatToStr(rounded), GetDisplayName()}),
        GetDataSet());
  }
  return static_cast<std::int32_t>(rounded);
}

void TFloatField::SetAsInteger(std::int32_t Value) { SetAsFloat(Value); }

Variant TFloatField::GetAsVariant() const {
  double value = 0;
  if (!GetData(&value)) return Null();
  return Variant(value);
}

void TFloatField::SetAsVariant(const Variant &Value) {
  if (VarIsClear(Value)) {
    Clear();
  } else if (VarIsStr(Value)) {
    SetAsString(Value.AsString());
  } else {
    SetAsFloat(Value.AsDouble());
  }
}

}  // namespace host
