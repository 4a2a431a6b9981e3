/*
 * Holds SQL parameters as Variants with a field type beside each, and moves values between them,
 * fields and other lists. ParseSQL can make one TParam per marker; SetValue, the typed setters or
 * AssignFieldValue then supply the value and settle type, direction and Bound. TParams owns its
 * items, and each item's FCollection points back at the list holding it. Names match without
 * regard to case and may repeat, in which case a lookup by name finds the first.
 */
#include "host/db/params.h"

#include <algorithm>

#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"
#include "host/db/internal/sql_markers.h"
#include "host/rtl/sysutils.h"
#include "host/db/internal/name_list.h"
#include "host/db/internal/owned_items.h"

namespace host {

namespace {

// The variant type a value of a field type is held as; varEmpty for types
// whose values are kept as they come.
TVarType VarTypeOfFieldType(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftBlob:
    case ftGraphic:
      return varString;
    case ftSmallint:
      return varSmallint;
    case ftInteger:
    case ftAutoInc:
    // A signed 32-bit integer holds the whole unsigned 16-bit range, which varSmallint could not.
    case ftWord:
      return varInteger;
    case ftLargeint:
      return varInt64;
    case ftBoolean:
      return varBoolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return varDouble;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return varDate;
    default:
      return varEmpty;
  }
}

// Guesses a field type for a value that came without one. It does not invert VarTypeOfFieldType: a
// memo is held as varString, which maps back to ftString, and varDate gives ftDateTime even for a
// pure date or time. Null gives ftUnknown.
TFieldType FieldTypeOfVariant(const Variant &value) {
  switch (value.VarType()) {
    case varSmallint:
    case varShortInt:
    case varByte:
      return ftSmallint;
    case varInteger:
    case varWord:
    case varLongWord:
      return ftInteger;
    case varInt64:
    case varUInt64:
      return ftLargeint;
    case varSingle:
    case varDouble:
      return ftFloat;
    case varCurrency:
      return ftCurrency;
    case varDate:
      return ftDateTime;
    case varBoolean:
      return ftBoolean;
    case varString:
      return ftString;
    default:
      return ftUnknown;
  }
}

}  // namespace

// ---- TParam

TParam::TParam(TParams *Collection, TParamType AParamType)
    : ParamType(AParamType), FCollection(Collection) {}

int TParam::GetIndex() const {
  if (FCollection == nullptr) return -1;
  for (int i = 0; i < FCollection->GetCount(); ++i) {
    if (FCollection->GetItem(i) == this) return i;
  }
  return -1;
}

// Changing the type also converts a value already held: the text "12" becomes the integer 12 under
// ftInteger. Types that map to varEmpty leave the value untouched.
void TParam::SetDataType(TFieldType Value) {
  FDataType = Value;
  const TVarType wanted = VarTypeOfFieldType(Value);
  if (VarIsClear(FData) || wanted == varEmpty || FData.VarType() == wanted) return;
  try {
    FData = VarAsType(FData, wanted);
  } catch (const Exception &) {
    // A value that cannot be converted, such as "abc" under ftInteger, is dropped for Null, so the
    // caller sees no exception.
    FData = Null();
  }
}

void TParam::SetValue(const Variant &Value) {
  if (ParamType == ptUnknown) ParamType = ptInput;
  // The type is inferred only while unknown; a type set earlier stays, and the value is stored as
  // it comes, without conversion to it.
  if (FDataType == ftUnknown) FDataType = FieldTypeOfVariant(Value);
  FData = Value;
  Bound = !VarIsClear(Value);
}

// Only the value goes; the type, direction and Bound keep their settings.
void TParam::Clear() { FData = Null(); }

// The getters turn null into "", 0 or false, so a caller who must tell null from zero has to ask
// GetIsNull.
std::string TParam::GetAsString() const { return GetIsNull() ? std::string() : FData.AsString(); }
std::int32_t TParam::GetAsInteger() const { return GetIsNull() ? 0 : FData.AsInteger(); }
double TParam::GetAsFloat() const { return GetIsNull() ? 0.0 : FData.AsDouble(); }
TDateTime TParam::GetAsDateTime() const { return GetIsNull() ? 0.0 : FData.AsDateTime(); }
bool TParam::GetAsBoolean() const { return GetIsNull() ? false : FData.AsBool(); }

namespace {

// The type is set first because SetValue infers one only while it is ftUnknown; a memo's text
// would otherwise be taken for ftString.
void SetTyped(TParam &param, TFieldType type, const Variant &value) {
  param.DataType = type;
  param.Value = value;
  param.Bound = true;
}

}  // namespace

void TParam::SetAsString(const std::string &Value) { SetTyped(*this, ftString, Variant(Value)); }
void TParam::SetAsInteger(std::int32_t Value) { SetTyped(*this, ftInteger, Variant(Value)); }
void TParam::SetAsSmallInt(std::int32_t Value) {
  SetTyped(*this, ftSmallint, Variant(static_cast<std::int16_t>(Value)));
}
void TParam::SetAsFloat(double Value) { SetTyped(*this, ftFloat, Variant(Value)); }
void TParam::SetAsCurrency(double Value) { SetTyped(*this, ftCurrency, Variant(Value)); }
void TParam::SetAsDateTime(TDateTime Value) { SetTyped(*this, ftDateTime, VarFromDateTime(Value)); }
void TParam::SetAsDate(TDateTime Value) { SetTyped(*this, ftDate, VarFromDateTime(Value)); }
void TParam::SetAsTime(TDateTime Value) { SetTyped(*this, ftTime, VarFromDateTime(Value)); }
void TParam::SetAsBoolean(bool Value) { SetTyped(*this, ftBoolean, Variant(Value)); }
void TParam::SetAsMemo(const std::string &Value) { SetTyped(*this, ftMemo, Variant(Value)); }
void TParam::SetAsBlob(const std::string &Value) { SetTyped(*this, ftBlob, Variant(Value)); }

void TParam::AssignField(TField *Field) {
  if (Field == nullptr) return;
  FName = Field->GetFieldName();
  AssignFieldValue(Field, Field->GetAsVariant());
}

// Writes the type directly, so the value keeps the form the field gave it. Unlike SetValue, this
// marks the parameter bound even when the value is null.
void TParam::AssignFieldValue(TField *Field, const Variant &Value) {
  if (Field == nullptr) return;
  FDataType = Field->GetDataType();
  Size = Field->GetSize();
  if (ParamType == ptUnknown) ParamType = ptInput;
  // An empty variant is stored as Null, so both kinds of clear value end up alike.
  FData = VarIsClear(Value) ? Null() : Value;
  Bound = true;
}

void TParam::Assign(const TPersistent *Source) {
  if (const auto *other = dynamic_cast<const TParam *>(Source)) {
    // FCollection is left out of the copy: the target stays in its own list.
    if (other == this) return;
    FName = other->FName;
    FDataType = other->FDataType;
    FData = other->FData;
    ParamType = other->ParamType;
    Bound = other->Bound;
    Size = other->Size;
    Precision = other->Precision;
    NumericScale = other->NumericScale;
    return;
  }
  if (const auto *field = dynamic_cast<const TField *>(Source)) {
    // The cast only satisfies AssignField's signature; that path just reads from the field.
    AssignField(const_cast<TField *>(field));
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TParams

TParams::~TParams() = default;

TParam *TParams::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) DatabaseError(dbconsts::SParamIndexError, FOwner);
  return FItems[static_cast<std::size_t>(Index)].get();
}

// Duplicate names are accepted, as ParseSQL needs. The list owns the result, whose address stays
// the same as the list grows, until it is cleared or the item destroyed.
TParam *TParams::CreateParam(TFieldType FldType, const std::string &ParamName,
                             TParamType AParamType) {
  auto param = std::make_unique<TParam>(this, AParamType);
  param->FName = ParamName;
  param->FDataType = FldType;
  FItems.push_back(std::move(param));
  return FItems.back().get();
}

void TParams::AddParam(std::unique_ptr<TParam> Value) {
  if (!Value) return;
  Value->FCollection = this;
  FItems.push_back(std::move(Value));
}

std::unique_ptr<TParam> TParams::RemoveParam(TParam *Value) {
  const auto it = std::find_if(FItems.begin(), FItems.end(),
                               [&](const std::unique_ptr<TParam> &p) { return p.get() == Value; });
  if (it == FItems.end()) return nullptr;
  // Ownership must leave the slot before erase, which would otherwise destroy the parameter. The
  // caller then owns it, and with FCollection null its GetIndex gives -1.
  std::unique_ptr<TParam> removed = std::move(*it);
  FItems.erase(it);
  removed->FCollection = nullptr;
  return removed;
}

void TParams::Clear() noexcept { FItems.clear(); }

TParam *TParams::FindParam(const std::string &Value) const {
  for (const auto &param : FItems) {
    if (SameText(param->FName, Value)) return param.get();
  }
  return nullptr;
}

TParam *TParams::ParamByName(const std::string &Value) const {
  TParam *param = FindParam(Value);
  if (param == nullptr) DatabaseErrorFmt(dbconsts::SParameterNotFound, Value, FOwner);
  return param;
}

// Appends to List without clearing it; a name that is not found raises, after earlier names were
// already added.
void TParams::GetParamList(std::vector<TParam *> &List, const std::string &ParamNames) const {
  for_each_listed_name(ParamNames,
                       [&](const std::string &name) { List.push_back(ParamByName(name)); });
}

Variant TParams::GetParamValues(const std::string &ParamName) const {
  std::vector<TParam *> params;
  GetParamList(params, ParamName);
  // A single name gives the bare value; "id;name" gives an array with id at 0 and name at 1.
  if (params.size() == 1) return params.front()->GetValue();
  if (params.empty()) DatabaseErrorFmt(dbconsts::SParameterNotFound, ParamName, FOwner);
  Variant values = VarArrayCreate(0, static_cast<int>(params.size()) - 1);
  for (std::size_t i = 0; i < params.size(); ++i)
    values[static_cast<int>(i)] = params[i]->GetValue();
  return values;
}

void TParams::SetParamValues(const std::string &ParamName, const Variant &Value) {
  std::vector<TParam *> params;
  GetParamList(params, ParamName);
  if (params.size() == 1 || !Value.IsArray()) {
    ParamByName(ParamName)->SetValue(Value);
    return;
  }
  // Pairs names with elements from the array's own lower bound: for bounds 1 to 2, "id;name" takes
  // Value[1] and Value[2].
  const int low = Value.LowBound();
  for (std::size_t i = 0; i < params.size(); ++i)
    params[i]->SetValue(Value[low + static_cast<int>(i)]);
}

std::string TParams::ParseSQL(const std::string &SQL, bool DoCreate) {
  internal::ScannedSql scanned = internal::ScanSqlMarkers(SQL);
  if (DoCreate) {
    Clear();
    // Each marker gets its own parameter, so parameter i belongs to the i-th `?`. "a = :x or b =
    // :x" makes two named x.
    for (const std::string &name : scanned.names) CreateParam(ftUnknown, name, ptInput);
  }
  // The text is a member of a local, which a plain return would copy.
  return std::move(scanned.text);
}

void TParams::AssignValues(const TParams *Value) {
  if (Value == nullptr || Value == this) return;
  for (const auto &source : Value->FItems) {
    for (const auto &target : FItems) {
      // The search goes on after a match, so each target of that name receives the value; if the
      // source repeats a name, its last value stays. The target's direction is kept.
      if (!SameText(target->FName, source->FName)) continue;
      target->FDataType = source->FDataType;
      target->FData = source->FData;
      target->Bound = source->Bound;
      target->Size = source->Size;
      target->Precision = source->Precision;
      target->NumericScale = source->NumericScale;
    }
  }
}

void TParams::Assign(const TPersistent *Source) {
  if (!internal::AssignOwnedItems(*this, Source, &TParams::FItems, [this](const TParam &param) {
        // The copy is built with this list as its collection, and TParam::Assign leaves that link
        // alone.
        auto copy = std::make_unique<TParam>(this);
        copy->Assign(&param);
        FItems.push_back(std::move(copy));
      }))
    TPersistent::Assign(Source);
}

// Compares by position, so the same parameters in another order are unequal. Bound, Size,
// Precision and NumericScale do not count.
bool TParams::IsEqual(const TParams *Value) const {
  if (Value == nullptr || Value->GetCount() != GetCount()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const TParam &a = *FItems[i];
    const TParam &b = *Value->FItems[i];
    if (!SameText(a.FName, b.FName) || a.FDataType != b.FDataType || a.ParamType != b.ParamType ||
        a.GetIsNull() != b.GetIsNull()) {
      return false;
    }
    // Both sides agree on nullness by now, so values are compared only when both exist.
    if (!a.GetIsNull() && !(a.FData == b.FData)) return false;
  }
  return true;
}

}  // namespace host
