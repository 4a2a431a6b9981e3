// TField: the base of the field classes.
#include "host/db/field.h"

#include <cstring>

#include "host/db/data_link.h"
#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field_defs.h"

namespace host {

TField::TField(TComponent *AOwner) : TComponent(AOwner) {}

// The field leaves the dataset's list here, so the dataset keeps no pointer to a destroyed field.
TField::~TField() {
  Destroying();
  if (FDataSet != nullptr) FDataSet->RemoveField(this);
}

// Normally the dataset supplies the value for its current state. During validation the answer
// comes from FValueBuffer instead, where nullptr means Null; blobs are excluded from this.
bool TField::GetData(void *Buffer, bool NativeFormat) const {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  if (FValidating && !IsBlob()) {
    // While OnValidate runs, the field shows the value being stored.
    if (FValueBuffer != nullptr && Buffer != nullptr) {
      // The pending value is in the record's form, so a caller that wants TDateTime needs the
      // dataset's conversion. Other types are copied as GetDataSize bytes, which Buffer must be
      // able to hold.
      const bool convert =
          !NativeFormat && (FDataType == ftDate || FDataType == ftTime || FDataType == ftDateTime);
      if (convert) {
        FDataSet->DataConvert(const_cast<TField *>(this), FValueBuffer, Buffer, false);
      } else {
        std::memcpy(Buffer, FValueBuffer, static_cast<std::size_t>(GetDataSize()));
      }
    }
    return FValueBuffer != nullptr;
  }
  return FDataSet->GetFieldData(const_cast<TField *>(this), Buffer, NativeFormat);
}

void TField::SetData(void *Buffer, bool NativeFormat) {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  FDataSet->SetFieldData(this, Buffer, NativeFormat);
}

void TField::CheckWritable() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  FDataSet->CheckFieldWrite(this);
}

void TField::AccessError(const char *TypeName) const {
  DatabaseError(FormatMessage(dbconsts::SFieldAccessError, {GetDisplayName(), TypeName}), this);
}

// AccessError never returns, which is why these getters need no return statement. A derived class
// overrides the conversions it supports.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsString(const std::string &) { AccessError("String"); }
std::int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(std::int32_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetAsVariant(const Variant &) { AccessError("Variant"); }

// A null buffer asks only whether there is a value, so nothing is copied.
bool TField::GetIsNull() const { return !GetData(nullptr); }

void TField::Clear() { SetData(nullptr); }

void TField::AssignValue(const Variant &Value) { SetAsVariant(Value); }

void TField::GetTextValue(std::string &Text, bool) const { Text = GetAsString(); }
void TField::SetTextValue(const std::string &Value) { SetAsString(Value); }

// A handler replaces the normal text entirely: it starts with an empty string, and GetTextValue is
// not called.
std::string TField::GetText() const {
  std::string text;
  if (OnGetText) {
    OnGetText(const_cast<TField *>(this), text, false);
  } else {
    GetTextValue(text, false);
  }
  return text;
}

std::string TField::GetDisplayText() const {
  std::string text;
  if (OnGetText) {
    OnGetText(const_cast<TField *>(this), text, true);
  } else {
    GetTextValue(text, true);
  }
  return text;
}

// With a handler set, nothing is stored here; the handler itself has to write the value.
void TField::SetText(const std::string &Value) {
  if (OnSetText) {
    OnSetText(this, Value);
  } else {
    SetTextValue(Value);
  }
}

// The dataset does the read in its dsOldValue state, so the same field object serves old, new and
// current values.
Variant TField::GetOldValue() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  return FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField *>(this));
}

Variant TField::GetNewValue() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  return FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField *>(this));
}

void TField::SetNewValue(const Variant &Value) {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  FDataSet->SetStateFieldValue(dsNewValue, this, Value);
}

Variant TField::GetCurValue() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbconsts::SDataSetMissing, GetDisplayName(), this);
  return FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField *>(this));
}

// OnValidate sees the value about to be stored as the field's value (Buffer
// in the record's native form, nullptr for Null); a handler that raises
// makes the write fail.
void TField::Validate(const void *Buffer) {
  // A nested call returns at once, so a handler that causes another validation of this field does
  // not call itself again.
  if (!OnValidate || FValidating) return;
  FValidating = true;
  FValueBuffer = Buffer;
  try {
    OnValidate(this);
  } catch (...) {
    // Both members are reset before the exception goes on. Otherwise later reads would still use
    // FValueBuffer, which belongs to the caller.
    FValidating = false;
    FValueBuffer = nullptr;
    throw;
  }
  FValidating = false;
  FValueBuffer = nullptr;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::FocusControl() {
  if (FDataSet == nullptr) return;
  TField *field = this;
  // Passes the address of a local pointer, valid only while the event is being delivered, so
  // receivers must not keep it.
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

void TField::SetFieldName(const std::string &Value) {
  if (Value == FFieldName) return;
  if (FDataSet != nullptr) {
    // Renaming needs a closed dataset. The lookup may return this very field, which does not count
    // as a duplicate.
    FDataSet->CheckInactive();
    TField *same = FDataSet->FindField(Value);
    if (same != nullptr && same != this)
      DatabaseErrorFmt(dbconsts::SDuplicateFieldName, Value, FDataSet);
  }
  FFieldName = Value;
}

void TField::SetSize(int Value) {
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FSize = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FFieldKind = Value;
}

// Both datasets must be closed; nullptr just detaches the field. The field joins the new list
// before it leaves the old one, so a rejected name leaves it where it was.
void TField::SetDataSet(TDataSet *Value) {
  if (Value == FDataSet) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  if (Value != nullptr) {
    Value->CheckInactive();
    Value->AddField(this);  // raises for a duplicate name, before anything changed
  }
  if (FDataSet != nullptr) FDataSet->RemoveField(this);
  FDataSet = Value;
  // The definition belongs to the previous dataset's list, so the link must not survive the move.
  FFieldDef = nullptr;
}

// The position is looked up in the dataset's list on each call; -1 means the field has no dataset.
int TField::GetIndex() const {
  return FDataSet != nullptr ? FDataSet->GetFields()->IndexOf(this) : -1;
}

void TField::SetIndex(int Value) {
  if (FDataSet != nullptr) FDataSet->GetFields()->Move(this, Value);
}

bool TField::GetCanModify() const {
  // Only fkData fields qualify, so calculated and lookup fields report false whatever the dataset
  // allows.
  if (ReadOnly || FFieldKind != fkData || FDataSet == nullptr) return false;
  return FDataSet->PropCanModify();
}

void TField::Bind(bool) {}

}  // namespace host
