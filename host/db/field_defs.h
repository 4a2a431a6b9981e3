#ifndef ZERK2_HOST_DB_FIELD_DEFS_H
#define ZERK2_HOST_DB_FIELD_DEFS_H
// TFieldDef and TFieldDefs: the description of a dataset's columns, from
// which default fields are made.
//
// Ownership: a dataset owns its TFieldDefs, which owns its TFieldDef items.
// A definition lives until Clear or the dataset goes; fields keep a
// non-owning pointer to theirs only while bound.  Not thread-safe: used by
// the thread that uses the dataset.

#include <memory>
#include <string>
#include <vector>

#include "host/db/db_types.h"
#include "host/db/field_type.h"
#include "host/rtl/component.h"
#include "host/rtl/property.h"
#include "host/rtl/set.h"

namespace host {

class TDataSet;
class TField;
class TFieldDefs;

using TFieldAttributes = Set<TFieldAttribute>;

class TFieldDef : public TPersistent {
 public:
  explicit TFieldDef(TFieldDefs *Owner);

  // Creates the field this definition describes, of the class the dataset
  // gives for DataType, owned by Owner (the dataset when nullptr) and
  // attached to the dataset.  EDatabaseError "Field 'X' is of an unknown
  // type" when the dataset has no field class for the type.
  TField *CreateField(TComponent *Owner);

  int GetIndex() const;
  TFieldDefs *GetCollection() const noexcept { return FOwner; }
  void Assign(const TPersistent *Source) override;

  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  bool Required = false;
  TFieldAttributes Attributes;
  // 1-based column number in the dataset's record; 0 when not set.
  int FieldNo = 0;
  bool InternalCalcField = false;

  ReadOnlyProperty<&TFieldDef::GetIndex> Index{this};

 private:
  TFieldDefs *FOwner;
};

class TFieldDefs : public TPersistent {
 public:
  explicit TFieldDefs(TDataSet *DataSet);
  ~TFieldDefs() override;

  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  // EDatabaseError "Field definition index out of range" for a bad index.
  TFieldDef *GetItem(int Index) const;
  TDataSet *GetDataSet() const noexcept { return FDataSet; }

  // A new, empty definition at the end, with FieldNo its 1-based position.
  TFieldDef *AddFieldDef();
  TFieldDef *Add(const std::string &Name, TFieldType DataType, int Size = 0, bool Required = false);
  void Clear();
  // Position of the definition named Name (case-insensitive), or -1.
  int IndexOf(const std::string &Name) const;
  TFieldDef *Find(const std::string &Name) const;  // EDatabaseError "Field 'X' not found"
  void GetItemNames(std::vector<std::string> &List) const;
  // Brings the definitions up to date from the dataset (its
  // InternalInitFieldDefs) unless Updated is already true.
  void Update();
  void Assign(const TPersistent *Source) override;

  ReadOnlyProperty<&TFieldDefs::GetCount> Count{this};
  IndexedProperty<&TFieldDefs::GetItem> Items{this};
  bool Updated = false;

 private:
  TDataSet *FDataSet;  // not owned: the dataset owns this list
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};

}  // namespace host

#endif  // ZERK2_HOST_DB_FIELD_DEFS_H
