// TDataSet: fields, field values, calculated fields, Locate and Lookup.
#include <cstring>

#include "host/db/blob_fields.h"
#include "host/db/dataset.h"
#include "host/db/date_fields.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"
#include "host/db/numeric_fields.h"
#include "host/db/string_field.h"
#include "host/rtl/datetime.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/scope_guard.h"
#include "host/db/internal/name_list.h"

namespace host {

namespace {

bool IsDateTimeType(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime;
}

// States in which CheckFieldWrite lets a field be set at all. Passing here isn't enough for
// calculated or read-only fields, which it tests further.
bool IsWriteState(TDataSetState state) {
  switch (state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
      return true;
    default:
      return false;
  }
}

// Calculated and lookup fields have no column in the record: their values live in the calc bytes
// of a Slot. This test decides which of the two stores a read or write goes to.
bool IsCalcKind(const TField *field) {
  return field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup;
}

// An instance of this template is what GetFieldClass hands out as a TFieldClass, so a field can be
// created later knowing only its owner.
template <class F>
TField *MakeField(TComponent *Owner) {
  return new F(Owner);
}

bool IsTextType(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString || type == ftMemo ||
         type == ftFmtMemo;
}

// Whether the field's value matches one key value of a search.
bool KeyMatches(const TField *field, const Variant &key, TLocateOptions options) {
  const Variant value = field->GetAsVariant();
  // Null matches only Null. Settling this first keeps a Null from being turned into text and
  // matching an empty key.
  if (VarIsClear(value) || VarIsClear(key)) return VarIsClear(value) && VarIsClear(key);
  if (IsTextType(field->GetDataType())) {
    std::string have = value.AsString();
    std::string want = key.AsString();
    if (options.contains(loCaseInsensitive)) {
      have = UpperCase(have);
      want = UpperCase(want);
    }
    // Compares only the first want.size() characters, so key "Sm" finds "Smith". A value shorter
    // than the key doesn't match, and an empty key matches any text that isn't Null.
    if (options.contains(loPartialKey)) return have.compare(0, want.size(), want) == 0;
    return have == want;
  }
  // Other types compare as whole variants; the case and partial-key options have no effect on
  // them.
  return value == key;
}

}  // namespace

// ---- field list

TField *TDataSet::FieldByName(const std::string &FieldName) const {
  TField *field = FindField(FieldName);
  if (field == nullptr) DatabaseErrorFmt(dbconsts::SFieldNotFound, FieldName, this);
  return field;
}

TField *TDataSet::FindField(const std::string &FieldName) const {
  return FFields->FindField(FieldName);
}

TField *TDataSet::FieldByNumber(int FieldNo) const { return FFields->FieldByNumber(FieldNo); }

void TDataSet::GetFieldList(std::vector<TField *> &List, const std::string &FieldNames) const {
  // Fields are appended in the order named and List isn't cleared first. An unknown name raises
  // through FieldByName, with the names before it already added.
  for_each_listed_name(FieldNames,
                       [&](const std::string &name) { List.push_back(FieldByName(name)); });
}

void TDataSet::GetFieldNames(std::vector<std::string> &List) const { FFields->GetFieldNames(List); }

Variant TDataSet::GetFieldValue(const std::string &FieldNames) const {
  std::vector<TField *> fields;
  GetFieldList(fields, FieldNames);
  // One name gives the plain value, several give an array indexed from 0: three fields fill
  // elements 0 to 2. SetFieldValue accepts the same shapes.
  if (fields.size() == 1) return fields.front()->GetAsVariant();
  if (fields.empty()) DatabaseErrorFmt(dbconsts::SFieldNotFound, FieldNames, this);
  Variant values = VarArrayCreate(0, static_cast<int>(fields.size()) - 1);
  for (std::size_t i = 0; i < fields.size(); ++i)
    values[static_cast<int>(i)] = fields[i]->GetAsVariant();
  return values;
}

void TDataSet::SetFieldValue(const std::string &FieldNames, const Variant &Value) {
  std::vector<TField *> fields;
  GetFieldList(fields, FieldNames);
  // A single field takes Value whole, even if it is an array. A plain value for several names also
  // lands here, and the complete list is then looked up as one field name, which raises unless a
  // field is called that.
  if (fields.size() == 1 || !Value.IsArray()) {
    FieldByName(FieldNames)->SetAsVariant(Value);
    return;
  }
  // The caller's array needn't start at 0: with bounds 1 to 2, the first field gets element 1 and
  // the second element 2.
  const int low = Value.LowBound();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i]->SetAsVariant(Value[low + static_cast<int>(i)]);
  }
}

void TDataSet::AddField(TField *Field) {
  // Fields without a name skip the duplicate check, so several can be in the list at once. Finding
  // Field itself under its name is not a clash.
  if (!Field->GetFieldName().empty()) {
    TField *same = FFields->FindField(Field->GetFieldName());
    if (same != nullptr && same != Field) {
      DatabaseErrorFmt(dbconsts::SDuplicateFieldName, Field->GetFieldName(), this);
    }
  }
  FFields->Add(Field);
}

void TDataSet::RemoveField(TField *Field) noexcept { FFields->Remove(Field); }

TFieldClass TDataSet::GetFieldClass(TFieldType FieldType) const {
  switch (FieldType) {
    case ftString:
    case ftFixedChar:
      return &MakeField<TStringField>;
    case ftSmallint:
      return &MakeField<TSmallintField>;
    case ftInteger:
      return &MakeField<TIntegerField>;
    case ftAutoInc:
      return &MakeField<TAutoIncField>;
    case ftFloat:
      return &MakeField<TFloatField>;
    case ftDate:
      return &MakeField<TDateField>;
    case ftDateTime:
      return &MakeField<TDateTimeField>;
    case ftBlob:
      return &MakeField<TBlobField>;
    case ftMemo:
      return &MakeField<TMemoField>;
    default:
      // Types with no field class here, such as ftTime and ftWideString, give nullptr, so a caller
      // has to test the result before calling it.
      return nullptr;
  }
}

void TDataSet::InitFieldDefs() {
  InternalInitFieldDefs();
  // Set only once InternalInitFieldDefs has returned; if that throws, the definitions are not
  // marked as up to date.
  FFieldDefs->Updated = true;
}

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs->GetCount(); ++i) {
    TFieldDef *def = FFieldDefs->GetItem(i);
    if (def->DataType != ftUnknown && !def->Attributes.contains(faHiddenCol))
      def->CreateField(this);
  }
}

void TDataSet::DestroyFields() {
  // Runs backwards because each deleted field takes itself out of the list, which would make a
  // forward loop skip its neighbour. Fields with another owner are left in place.
  for (int i = FFields->GetCount() - 1; i >= 0; --i) {
    TField *field = FFields->GetField(i);
    if (field->GetOwner() == this) delete field;  // its destructor leaves the list
  }
}

void TDataSet::BindFields(bool Binding) {
  // Offsets of calculated fields are handed out afresh on each pass. With data sizes 4 and 8, the
  // first field gets offset 0 and takes 5 bytes with its flag, the second gets offset 5 and takes
  // 9, and FCalcFieldsSize ends at 14.
  FCalcFieldsSize = 0;
  for (int i = 0; i < FFields->GetCount(); ++i) {
    TField *field = FFields->GetField(i);
    field->FFieldDef = nullptr;
    if (!Binding) {
      field->FFieldNo = 0;
    } else if (IsCalcKind(field)) {
      field->FFieldNo = -1;
      field->FOffset = FCalcFieldsSize;
      FCalcFieldsSize += field->GetDataSize() + 1;
    } else {
      const int index = FFieldDefs->IndexOf(field->GetFieldName());
      if (index < 0) DatabaseErrorFmt(dbconsts::SFieldNotFound, field->GetFieldName(), this);
      TFieldDef *def = FFieldDefs->GetItem(index);
      field->FFieldDef = def;
      field->FFieldNo = def->FieldNo;
      if (field->IsBlob()) field->FSize = def->Size;
    }
    field->Bind(Binding);
  }
  // Every slot must match the new layout. Zeroed flag bytes make all calculated fields Null, and
  // after unbinding the size is 0, so GetCalcFields does nothing.
  for (Slot &slot : FSlots) slot.calc.assign(static_cast<std::size_t>(FCalcFieldsSize), 0);
}

// ---- field values

bool TDataSet::GetFieldData(TField *, void *) { return false; }
// Keeps nothing in this class. The three-argument overload calls it for data fields once the write
// has been checked and any date converted.
void TDataSet::SetFieldData(TField *, void *) {}
TStream *TDataSet::CreateBlobStream(TField *, TBlobStreamMode) { return nullptr; }

bool TDataSet::GetFieldData(TField *Field, void *Buffer, bool NativeFormat) {
  if (FState == dsInactive || FState == dsOpening) return false;
  // An empty window is no reason to refuse: the subclass knows which record
  // a read addresses (GetActiveRecordBuffer is nullptr for an empty browse,
  // but a dataset applying its cached changes serves rows that are not in
  // the window at all).
  const bool convert = !NativeFormat && Buffer != nullptr && IsDateTimeType(Field->GetDataType());
  // Large enough for either native form, a 32-bit date or time or a TDateTime. Buffer is filled
  // from it only if there is a value, so a Null leaves the caller's memory untouched.
  alignas(double) char native[sizeof(double)] = {};
  void *target = convert ? native : Buffer;
  const bool has_value =
      IsCalcKind(Field) ? GetCalcFieldData(Field, target) : GetFieldData(Field, target);
  if (has_value && convert) DataConvert(Field, native, Buffer, false);
  return has_value;
}

void TDataSet::CheckFieldWrite(const TField *Field) const {
  // While InternalInsert lays out a new record, the dataset fills in its
  // initial values through the fields before the state becomes dsInsert.
  if (FInitializingRecord) return;
  if (!IsWriteState(FState)) DatabaseError(dbconsts::SNotEditing, this);
  // Calculated and lookup fields can be set only while values are being calculated. ReadOnly binds
  // data fields only in dsEdit and dsInsert, so key, filter and new-value writes get past it.
  if (IsCalcKind(Field)) {
    if (FState != dsCalcFields && FState != dsInternalCalc) {
      DatabaseErrorFmt(dbconsts::SFieldReadOnly, Field->GetDisplayName(), this);
    }
  } else if (Field->ReadOnly && (FState == dsEdit || FState == dsInsert)) {
    DatabaseErrorFmt(dbconsts::SFieldReadOnly, Field->GetDisplayName(), this);
  }
}

void TDataSet::SetFieldData(TField *Field, void *Buffer, bool NativeFormat) {
  CheckFieldWrite(Field);
  const bool calc = IsCalcKind(Field);
  const bool convert = !NativeFormat && Buffer != nullptr && IsDateTimeType(Field->GetDataType());
  alignas(double) char native[sizeof(double)] = {};
  // Conversion comes before the store is chosen, so both stores receive the native form. A null
  // Buffer is passed on as null and clears the value.
  if (convert) DataConvert(Field, Buffer, native, true);
  void *source = convert ? native : Buffer;
  if (calc) {
    SetCalcFieldData(Field, source);
  } else {
    SetFieldData(Field, source);
  }
}

void TDataSet::DataConvert(TField *Field, const void *Source, void *Dest, bool ToNative) {
  switch (Field->GetDataType()) {
    case ftDate:
    case ftTime: {
      // A date keeps only the day number and a time only the milliseconds since midnight. 06:00 is
      // 0.25 as a TDateTime and 21600000 natively; on the way back, that count on day DateDelta
      // gives 0.25 again.
      if (ToNative) {
        TDateTime value;
        std::memcpy(&value, Source, sizeof value);
        const TTimeStamp stamp = DateTimeToTimeStamp(value);
        const std::int32_t native = Field->GetDataType() == ftDate ? stamp.Date : stamp.Time;
        std::memcpy(Dest, &native, sizeof native);
      } else {
        std::int32_t native;
        std::memcpy(&native, Source, sizeof native);
        TTimeStamp stamp;
        // A time of day alone is the time on day 0 of TDateTime (30 Dec 1899).
        stamp.Date = Field->GetDataType() == ftDate ? native : DateDelta;
        stamp.Time = Field->GetDataType() == ftDate ? 0 : native;
        const TDateTime value = TimeStampToDateTime(stamp);
        std::memcpy(Dest, &value, sizeof value);
      }
      break;
    }
    case ftDateTime:
      std::memmove(Dest, Source, sizeof(TDateTime));
      break;
    default:
      break;
  }
}

Variant TDataSet::GetStateFieldValue(TDataSetState State, TField *Field) {
  const TDataSetState saved = SetTempState(State);
  Variant value;
  // Puts the saved state back if reading the field throws, so the data set isn't left in the
  // temporary state.
  ScopeGuard cleanup([&] { RestoreState(saved); });
  value = Field->GetAsVariant();
  cleanup.finish();
  return value;
}

void TDataSet::SetStateFieldValue(TDataSetState State, TField *Field, const Variant &Value) {
  // Any CheckFieldWrite reached during the assignment judges by State, not by the real state:
  // dsNewValue passes where dsBrowse would raise.
  const TDataSetState saved = SetTempState(State);
  ScopeGuard cleanup([&] { RestoreState(saved); });
  Field->SetAsVariant(Value);
  cleanup.finish();
}

// ---- calculated fields: one null flag byte and DataSize bytes per field,
// beside every record buffer of the window.

std::vector<char> *TDataSet::CalcStorage(TRecordBuffer Buffer) noexcept {
  if (Buffer == nullptr) return nullptr;
  // Storage is found by the address of the record buffer. Record and calc bytes share a Slot, so
  // they stay paired when PlaceNewRecord rotates the slots. A buffer outside the window has no
  // storage.
  for (Slot &slot : FSlots) {
    if (slot.rec == Buffer) return &slot.calc;
  }
  return nullptr;
}

bool TDataSet::GetCalcFieldData(TField *Field, void *Buffer) {
  std::vector<char> *storage = CalcStorage(GetActiveRecordBuffer());
  const auto offset = static_cast<std::size_t>(Field->FOffset);
  const auto size = static_cast<std::size_t>(Field->GetDataSize());
  // The flag and the whole value must fit: offset 5 with size 8 needs 14 bytes. Otherwise the
  // field reads as Null, and SetCalcFieldData drops the write.
  if (storage == nullptr || offset + 1 + size > storage->size()) return false;
  if ((*storage)[offset] == 0) return false;
  if (Buffer != nullptr) std::memcpy(Buffer, storage->data() + offset + 1, size);
  return true;
}

void TDataSet::SetCalcFieldData(TField *Field, const void *Buffer) {
  std::vector<char> *storage = CalcStorage(GetActiveRecordBuffer());
  const auto offset = static_cast<std::size_t>(Field->FOffset);
  const auto size = static_cast<std::size_t>(Field->GetDataSize());
  if (storage == nullptr || offset + 1 + size > storage->size()) return;
  (*storage)[offset] = Buffer != nullptr ? 1 : 0;
  if (Buffer != nullptr) {
    std::memcpy(storage->data() + offset + 1, Buffer, size);
  } else {
    std::memset(storage->data() + offset + 1, 0, size);
  }
}

void TDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  std::vector<char> *storage = CalcStorage(Buffer);
  if (storage != nullptr) std::fill(storage->begin(), storage->end(), 0);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  // Buffer and state are both saved because a calculation can start while another temporary state
  // is active, such as the dsFilter walk of LocateRecord.
  const TRecordBuffer saved_buffer = FCalcBuffer;
  FCalcBuffer = Buffer;
  const TDataSetState saved_state = SetTempState(dsCalcFields);
  try {
    // Cleared before the event, so a field the handler doesn't set comes out Null instead of
    // keeping the value of the record that used this buffer before.
    ClearCalcFields(Buffer);
    DoOnCalcFields();
  } catch (...) {
    RestoreState(saved_state);
    FCalcBuffer = saved_buffer;
    throw;
  }
  RestoreState(saved_state);
  FCalcBuffer = saved_buffer;
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize > 0) CalculateFields(Buffer);
}

// ---- searching

// Walks the records from the first in the spare buffer, leaving the window
// alone; true leaves the cursor on the matching record.
bool TDataSet::LocateRecord(const std::vector<TField *> &KeyFields, const Variant &KeyValues,
                            TLocateOptions Options) {
  CursorPosChanged();
  Slot &spare = FSlots.back();
  const TRecordBuffer saved_filter = FFilterBuffer;
  const TDataSetState saved_state = SetTempState(dsFilter);
  // With state dsFilter and this buffer, field reads during the walk are meant for the spare
  // record, not the active one. Whatever the last slot held is overwritten.
  FFilterBuffer = spare.rec;
  bool found = false;
  try {
    InternalFirst();
    // Testing found first stops the walk before another fetch, so the match stays in the spare
    // buffer, where Lookup reads it. FillBuffer returning false ends an unsuccessful search.
    while (!found && FillBuffer(spare, gmNext, true)) {
      found = true;
      // All key fields must match, and the first mismatch ends the loop. A key that isn't an array
      // is compared with every field; with no key fields, the first record fetched counts as
      // found.
      for (std::size_t i = 0; i < KeyFields.size() && found; ++i) {
        const Variant &key =
            KeyValues.IsArray() ? KeyValues[KeyValues.LowBound() + static_cast<int>(i)] : KeyValues;
        found = KeyMatches(KeyFields[i], key, Options);
      }
    }
  } catch (...) {
    FFilterBuffer = saved_filter;
    RestoreState(saved_state);
    CursorPosChanged();
    throw;
  }
  FFilterBuffer = saved_filter;
  RestoreState(saved_state);
  // After a hit the cursor is left to the caller: Locate refills the window around it, while
  // Lookup calls CursorPosChanged itself.
  if (!found) CursorPosChanged();
  return found;
}

bool TDataSet::Locate(const std::string &KeyFields, const Variant &KeyValues,
                      TLocateOptions Options) {
  // Settles a pending edit first, posting it if modified and cancelling it if not, so the search
  // never runs over a half-edited record.
  CheckBrowseMode();
  std::vector<TField *> fields;
  GetFieldList(fields, KeyFields);
  DoBeforeScroll();
  const bool found = LocateRecord(fields, KeyValues, Options);
  SetFound(found);
  // On a miss the window stays as it was and AfterScroll doesn't fire, although BeforeScroll
  // already has.
  if (found) {
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  }
  return found;
}

Variant TDataSet::Lookup(const std::string &KeyFields, const Variant &KeyValues,
                         const std::string &ResultFields) {
  CheckBrowseMode();
  std::vector<TField *> fields;
  GetFieldList(fields, KeyFields);
  std::vector<TField *> results;
  // The list itself isn't used further, but building it makes an unknown result name raise before
  // any record is walked.
  GetFieldList(results, ResultFields);
  Variant result = Null();
  if (LocateRecord(fields, KeyValues, {})) {
    const TRecordBuffer saved_buffer = FCalcBuffer;
    // The matching record is still in the spare slot, so the results are read from there and the
    // active record stays put. No scroll events fire, and without a match the result stays Null.
    FCalcBuffer = FSlots.back().rec;
    const TDataSetState saved_state = SetTempState(dsCalcFields);
    try {
      result = GetFieldValue(ResultFields);
    } catch (...) {
      RestoreState(saved_state);
      FCalcBuffer = saved_buffer;
      CursorPosChanged();
      throw;
    }
    RestoreState(saved_state);
    FCalcBuffer = saved_buffer;
  }
  // The walk moved the cursor, not the window.
  CursorPosChanged();
  return result;
}

}  // namespace host
