#ifndef ZERK2_HOST_DB_PARAMS_H
#define ZERK2_HOST_DB_PARAMS_H
// TParam and TParams: the parameters of an SQL statement, made from its
// `:name` markers by ParseSQL, set by name and read by position.
//
// Ownership: a TParams owns its TParam items; a parameter lives until it is
// removed or the list is cleared or destroyed.  The list refers to its owner
// component (for error texts) without owning it.  Not thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/db_types.h"
#include "host/db/field_type.h"
#include "host/rtl/component.h"
#include "host/rtl/index_iterator.h"
#include "host/rtl/datetime.h"
#include "host/rtl/property.h"
#include "host/rtl/variant.h"

namespace host {

class TField;
class TParams;

class TParam : public TPersistent {
 public:
  explicit TParam(TParams *Collection = nullptr, TParamType ParamType = ptUnknown);

  const std::string &GetName() const noexcept { return FName; }
  void SetName(const std::string &Value) { FName = Value; }
  TFieldType GetDataType() const noexcept { return FDataType; }
  // Changing the type keeps the value when it converts, else clears it.
  void SetDataType(TFieldType Value);
  // The value as set (Null when cleared; Unassigned before anything was set).
  Variant GetValue() const { return FData; }
  // Takes the type from the variant when the parameter has none yet.
  void SetValue(const Variant &Value);
  bool GetIsNull() const noexcept { return VarIsClear(FData); }
  // Value := Null; the data type stays.
  void Clear();

  // Typed access: the setters also set the data type; the getters give
  // 0 / "" / false for a Null value.
  std::string GetAsString() const;
  void SetAsString(const std::string &Value);
  std::int32_t GetAsInteger() const;
  void SetAsInteger(std::int32_t Value);
  std::int32_t GetAsSmallInt() const { return GetAsInteger(); }
  void SetAsSmallInt(std::int32_t Value);
  double GetAsFloat() const;
  void SetAsFloat(double Value);
  double GetAsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double Value);
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  TDateTime GetAsDate() const { return GetAsDateTime(); }
  void SetAsDate(TDateTime Value);
  TDateTime GetAsTime() const { return GetAsDateTime(); }
  void SetAsTime(TDateTime Value);
  bool GetAsBoolean() const;
  void SetAsBoolean(bool Value);
  std::string GetAsMemo() const { return GetAsString(); }
  void SetAsMemo(const std::string &Value);
  std::string GetAsBlob() const { return GetAsString(); }
  void SetAsBlob(const std::string &Value);

  // Name, data type and current value of Field.
  void AssignField(TField *Field);
  // Field's data type with Value (an old or new value of the field).
  void AssignFieldValue(TField *Field, const Variant &Value);
  // Copies another parameter (name, types, value, bound flag).
  void Assign(const TPersistent *Source) override;
  TParams *GetCollection() const noexcept { return FCollection; }
  int GetIndex() const;

  Property<&TParam::GetName, &TParam::SetName> Name{this};
  Property<&TParam::GetDataType, &TParam::SetDataType> DataType{this};
  Property<&TParam::GetValue, &TParam::SetValue> Value{this};
  Property<&TParam::GetValue, &TParam::SetValue> AsVariant{this};
  ReadOnlyProperty<&TParam::GetIsNull> IsNull{this};
  Property<&TParam::GetAsString, &TParam::SetAsString> AsString{this};
  Property<&TParam::GetAsInteger, &TParam::SetAsInteger> AsInteger{this};
  Property<&TParam::GetAsSmallInt, &TParam::SetAsSmallInt> AsSmallInt{this};
  Property<&TParam::GetAsFloat, &TParam::SetAsFloat> AsFloat{this};
  Property<&TParam::GetAsCurrency, &TParam::SetAsCurrency> AsCurrency{this};
  Property<&TParam::GetAsDateTime, &TParam::SetAsDateTime> AsDateTime{this};
  Property<&TParam::GetAsDate, &TParam::SetAsDate> AsDate{this};
  Property<&TParam::GetAsTime, &TParam::SetAsTime> AsTime{this};
  Property<&TParam::GetAsBoolean, &TParam::SetAsBoolean> AsBoolean{this};
  Property<&TParam::GetAsMemo, &TParam::SetAsMemo> AsMemo{this};
  Property<&TParam::GetAsBlob, &TParam::SetAsBlob> AsBlob{this};
  ReadOnlyProperty<&TParam::GetIndex> Index{this};
  TParamType ParamType = ptUnknown;
  // Set once a value was assigned.
  bool Bound = false;
  int Size = 0;
  int Precision = 0;
  int NumericScale = 0;

 private:
  friend class TParams;
  TParams *FCollection;  // not owned: the list owns this parameter
  std::string FName;
  TFieldType FDataType = ftUnknown;
  Variant FData;
};

class TParams : public TPersistent {
 public:
  explicit TParams(TComponent *Owner = nullptr) noexcept : FOwner(Owner) {}
  ~TParams() override;

  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  // EDatabaseError "Parameter index out of range" for a bad index.
  TParam *GetItem(int Index) const;
  TComponent *GetOwner() const noexcept { return FOwner; }

  // A new parameter at the end.
  TParam *CreateParam(TFieldType FldType, const std::string &ParamName, TParamType ParamType);
  // Takes Value over; it must not belong to another list.
  void AddParam(std::unique_ptr<TParam> Value);
  // Gives up Value (to the caller) and leaves it without a list.
  std::unique_ptr<TParam> RemoveParam(TParam *Value);
  void Clear() noexcept;
  // The first parameter named Value (case-insensitive), or nullptr.
  TParam *FindParam(const std::string &Value) const;
  // EDatabaseError "Parameter 'X' not found" when there is none.
  TParam *ParamByName(const std::string &Value) const;
  // The parameters named in Value (separated by semicolons), in that order.
  void GetParamList(std::vector<TParam *> &List, const std::string &ParamNames) const;
  // One parameter's value, or a variant array of several.
  Variant GetParamValues(const std::string &ParamName) const;
  void SetParamValues(const std::string &ParamName, const Variant &Value);

  // Returns SQL with every `:name` marker replaced by `?`.  Quoted texts and
  // comments (`--`, `/* */`, `{ }`) are left alone, and so are `::` casts
  // and colons inside words (`db:table`, `12:30`).  With DoCreate the list
  // is cleared first and gets one parameter per marker, in order, repeated
  // names included.
  std::string ParseSQL(const std::string &SQL, bool DoCreate);
  // Copies data type and value from each parameter of Value into the
  // parameter of the same name here (every one of that name); names that
  // are not here are skipped.
  void AssignValues(const TParams *Value);
  // Replaces the list with copies of Source's parameters.
  void Assign(const TPersistent *Source) override;
  bool IsEqual(const TParams *Value) const;

  // `for (TParam *p : *query->Params)`: the parameters in order.
  using const_iterator = IndexIterator<TParams, TParam *, &TParams::GetItem>;
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, GetCount()}; }

  ReadOnlyProperty<&TParams::GetCount> Count{this};
  IndexedProperty<&TParams::GetItem> Items{this};

 private:
  friend class TParam;
  TComponent *FOwner;  // not owned
  std::vector<std::unique_ptr<TParam>> FItems;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_PARAMS_H
