#ifndef ZERK2_HOST_DB_FIELDS_H
#define ZERK2_HOST_DB_FIELDS_H
// TFields: the ordered list of a dataset's fields.
//
// The list does not own its fields: default fields are owned by the dataset
// (as their component owner), persistent fields by whoever created them.  A
// field leaves the list when it is destroyed or moved to another dataset.

#include <string>
#include <vector>

#include "host/rtl/index_iterator.h"
#include "host/rtl/object.h"
#include "host/rtl/property.h"

namespace host {

class TDataSet;
class TField;

class TFields : public TObject {
 public:
  explicit TFields(TDataSet *DataSet) noexcept : FDataSet(DataSet) {}

  int GetCount() const noexcept { return static_cast<int>(FList.size()); }
  // EDatabaseError "Field index out of range" for a bad index.
  TField *GetField(int Index) const;
  TDataSet *GetDataSet() const noexcept { return FDataSet; }

  void Add(TField *Field);
  void Remove(TField *Field);
  void Clear() noexcept { FList.clear(); }
  int IndexOf(const TField *Field) const;
  // Moves Field to position NewIndex (clamped to the list).
  void Move(TField *Field, int NewIndex);
  // The field named FieldName (case-insensitive), or nullptr.
  TField *FindField(const std::string &FieldName) const;
  // EDatabaseError "Field 'X' not found" when there is none.
  TField *FieldByName(const std::string &FieldName) const;
  // The field whose FieldNo is FieldNo, or nullptr.
  TField *FieldByNumber(int FieldNo) const;
  void GetFieldNames(std::vector<std::string> &List) const;

  // `for (TField *f : dataset->Fields)`: the fields in order.
  using const_iterator = IndexIterator<TFields, TField *, &TFields::GetField>;
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, GetCount()}; }

  ReadOnlyProperty<&TFields::GetCount> Count{this};
  IndexedProperty<&TFields::GetField> Fields{this};

 private:
  TDataSet *FDataSet;           // not owned: the dataset owns this list
  std::vector<TField *> FList;  // not owned
};

}  // namespace host

#endif  // ZERK2_HOST_DB_FIELDS_H
