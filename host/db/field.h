#ifndef ZERK2_HOST_DB_FIELD_H
#define ZERK2_HOST_DB_FIELD_H
// TField: one column of a dataset's current record, read and written in the
// value's own type or converted (AsString, AsInteger, AsFloat, AsDateTime,
// AsBoolean, AsVariant / Value).
//
// A field keeps no value of its own: every read asks its dataset for the
// value in the record buffer of the dataset's current state (GetFieldData),
// and every write hands it to the dataset (SetFieldData), so the same field
// shows the active record, the old value, the record being calculated or
// the record being searched, as the state says.  Calculated fields keep
// their values in the dataset's own storage beside each record buffer.
//
// Lifetime: a TComponent.  Default fields are owned by their dataset;
// persistent fields by their owner.  A field removes itself from its
// dataset's field list when it is destroyed.  Not thread-safe.

#include <cstdint>
#include <functional>
#include <string>

#include "host/db/db_types.h"
#include "host/db/field_type.h"
#include "host/rtl/component.h"
#include "host/rtl/datetime.h"
#include "host/rtl/property.h"
#include "host/rtl/variant.h"

namespace host {

class TDataSet;
class TFieldDef;
class TField;

using TFieldNotifyEvent = std::function<void(TField *Sender)>;
using TFieldGetTextEvent = std::function<void(TField *Sender, std::string &Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField *Sender, const std::string &Text)>;

class TField : public TComponent {
 public:
  explicit TField(TComponent *AOwner);
  ~TField() override;

  // ---- raw data
  // Copies the value into Buffer (DataSize bytes; nullptr only asks) and
  // answers whether it is not Null.  NativeFormat false gives date and time
  // values as TDateTime.
  bool GetData(void *Buffer, bool NativeFormat = true) const;
  // Buffer nullptr stores Null.
  void SetData(void *Buffer, bool NativeFormat = true);
  // Bytes of the value in a record (ftString: Size + 1 for the zero).
  virtual int GetDataSize() const { return 0; }
  virtual bool IsBlob() const { return false; }

  // ---- typed access; a field that cannot convert raises
  // "Cannot access field 'X' as type Y"
  virtual std::string GetAsString() const;
  virtual void SetAsString(const std::string &Value);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsInteger(std::int32_t Value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTime(TDateTime Value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool Value);
  // Null when the value is Null.
  virtual Variant GetAsVariant() const;
  // Null and Unassigned clear the field.
  virtual void SetAsVariant(const Variant &Value);
  virtual bool GetIsNull() const;
  virtual void Clear();
  // Text as an edit control shows it (DisplayText false) or a grid (true);
  // OnGetText can replace it.
  std::string GetText() const;
  std::string GetDisplayText() const;
  void SetText(const std::string &Value);

  // ---- old and new values (temporary states of the dataset)
  Variant GetOldValue() const;
  Variant GetNewValue() const;
  void SetNewValue(const Variant &Value);
  Variant GetCurValue() const;

  // Runs OnValidate for a value about to be stored (Buffer as for SetData);
  // the field reads as that value while the handler runs.
  virtual void Validate(const void *Buffer);
  // Runs OnChange after a value was stored.
  virtual void Change();
  void FocusControl();
  // Takes Value by its variant type (AsVariant).
  void AssignValue(const Variant &Value);

  // ---- description
  const std::string &GetFieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string &Value);
  TFieldType GetDataType() const noexcept { return FDataType; }
  int GetSize() const noexcept { return FSize; }
  void SetSize(int Value);
  int GetFieldNo() const noexcept { return FFieldNo; }
  TFieldKind GetFieldKind() const noexcept { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  bool GetCalculated() const noexcept { return FFieldKind == fkCalculated; }
  std::string GetDisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const std::string &Value) { FDisplayLabel = Value; }
  std::string GetDisplayName() const { return GetDisplayLabel(); }
  TDataSet *GetDataSet() const noexcept { return FDataSet; }
  // Moves the field to another dataset's field list; both must be closed.
  void SetDataSet(TDataSet *Value);
  int GetIndex() const;
  void SetIndex(int Value);
  // Not read-only, a data field, and its dataset can modify.
  virtual bool GetCanModify() const;
  TFieldDef *GetFieldDef() const noexcept { return FFieldDef; }
  // Offset of a calculated field's value in the dataset's calculated storage.
  int GetOffset() const noexcept { return FOffset; }

  Property<&TField::GetAsString, &TField::SetAsString> AsString{this};
  Property<&TField::GetAsInteger, &TField::SetAsInteger> AsInteger{this};
  Property<&TField::GetAsFloat, &TField::SetAsFloat> AsFloat{this};
  Property<&TField::GetAsDateTime, &TField::SetAsDateTime> AsDateTime{this};
  Property<&TField::GetAsBoolean, &TField::SetAsBoolean> AsBoolean{this};
  Property<&TField::GetAsVariant, &TField::SetAsVariant> AsVariant{this};
  Property<&TField::GetAsVariant, &TField::SetAsVariant> Value{this};
  ReadOnlyProperty<&TField::GetIsNull> IsNull{this};
  Property<&TField::GetText, &TField::SetText> Text{this};
  ReadOnlyProperty<&TField::GetDisplayText> DisplayText{this};
  ReadOnlyProperty<&TField::GetOldValue> OldValue{this};
  Property<&TField::GetNewValue, &TField::SetNewValue> NewValue{this};
  ReadOnlyProperty<&TField::GetCurValue> CurValue{this};
  Property<&TField::GetFieldName, &TField::SetFieldName> FieldName{this};
  ReadOnlyProperty<&TField::GetDataType> DataType{this};
  Property<&TField::GetSize, &TField::SetSize> Size{this};
  ReadOnlyProperty<&TField::GetDataSize> DataSize{this};
  ReadOnlyProperty<&TField::GetFieldNo> FieldNo{this};
  Property<&TField::GetFieldKind, &TField::SetFieldKind> FieldKind{this};
  ReadOnlyProperty<&TField::GetCalculated> Calculated{this};
  Property<&TField::GetDisplayLabel, &TField::SetDisplayLabel> DisplayLabel{this};
  ReadOnlyProperty<&TField::GetDisplayName> DisplayName{this};
  Property<&TField::GetDataSet, &TField::SetDataSet> DataSet{this};
  Property<&TField::GetIndex, &TField::SetIndex> Index{this};
  ReadOnlyProperty<&TField::GetCanModify> CanModify{this};
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  int DisplayWidth = 0;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  void SetDataType(TFieldType Value) noexcept { FDataType = Value; }
  // The text of the value; the base gives AsString for both kinds.
  virtual void GetTextValue(std::string &Text, bool DisplayText) const;
  virtual void SetTextValue(const std::string &Value);
  [[noreturn]] void AccessError(const char *TypeName) const;
  // Raises unless the dataset is in a state that stores values, and unless
  // this field may be written there.
  void CheckWritable() const;
  virtual void Bind(bool Binding);

 private:
  friend class TDataSet;
  friend class TFieldDef;
  friend class TFieldDefs;

  TDataSet *FDataSet = nullptr;    // not owned
  TFieldDef *FFieldDef = nullptr;  // not owned; set while bound
  std::string FFieldName;
  std::string FDisplayLabel;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  int FSize = 0;
  int FFieldNo = 0;
  int FOffset = 0;
  bool FValidating = false;
  const void *FValueBuffer = nullptr;  // the value being validated; not owned
};

}  // namespace host

#endif  // ZERK2_HOST_DB_FIELD_H
