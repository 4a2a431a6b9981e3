/*
 * Keeps the list of column definitions of a dataset and creates fields from them. TFieldDefs owns
 * its TFieldDef objects, and each points back to the list to reach the dataset. Update has the
 * dataset fill the list once, and Clear makes the next Update do so again. Fields may point at
 * definitions without owning them, so Clear cuts those links before it frees anything.
 */
#include "host/db/field_defs.h"

#include <algorithm>

#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"
#include "host/db/internal/owned_items.h"
#include "host/rtl/sysutils.h"

namespace host {

// ---- TFieldDef

TFieldDef::TFieldDef(TFieldDefs *Owner) : FOwner(Owner) {}

// Searches by address, so the result follows the current order of the list; -1 means no owner or
// not in it.
int TFieldDef::GetIndex() const {
  if (FOwner == nullptr) return -1;
  for (int i = 0; i < FOwner->GetCount(); ++i) {
    if (FOwner->GetItem(i) == this) return i;
  }
  return -1;
}

// Copies the description but not FOwner, so the definition stays in its own list. A source of
// another type goes to the base class.
void TFieldDef::Assign(const TPersistent *Source) {
  const auto *other = dynamic_cast<const TFieldDef *>(Source);
  if (other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  Name = other->Name;
  DataType = other->DataType;
  Size = other->Size;
  Precision = other->Precision;
  Required = other->Required;
  Attributes = other->Attributes;
  FieldNo = other->FieldNo;
  InternalCalcField = other->InternalCalcField;
}

// Needs an owning list with a dataset, as neither pointer is checked. Without an Owner the dataset
// owns the new field.
TField *TFieldDef::CreateField(TComponent *Owner) {
  TDataSet *dataset = FOwner->GetDataSet();
  const TFieldClass make = dataset->GetFieldClass(DataType);
  if (make == nullptr) DatabaseErrorFmt(dbconsts::SUnknownFieldType, Name, dataset);
  TField *field = make(Owner != nullptr ? Owner : dataset);
  try {
    // The name must be set before SetDataSet, because AddField checks it for duplicates.
    field->FFieldName = Name;
    field->FSize = Size;
    field->Required = Required || Attributes.contains(faRequired);
    field->ReadOnly = Attributes.contains(faReadonly);
    field->SetDataSet(dataset);
  } catch (...) {
    // A failed attach would otherwise leave a half-made field with its owner.
    delete field;
    throw;
  }
  return field;
}

// ---- TFieldDefs

TFieldDefs::TFieldDefs(TDataSet *DataSet) : FDataSet(DataSet) {}
TFieldDefs::~TFieldDefs() = default;

TFieldDef *TFieldDefs::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) DatabaseError(dbconsts::SFieldDefIndexError, FDataSet);
  return FItems[static_cast<std::size_t>(Index)].get();
}

TFieldDef *TFieldDefs::AddFieldDef() {
  FItems.push_back(std::make_unique<TFieldDef>(this));
  TFieldDef *def = FItems.back().get();
  // Counted after the insertion, so numbers start at 1: the first definition gets FieldNo 1 while
  // its index is 0.
  def->FieldNo = GetCount();
  return def;
}

TFieldDef *TFieldDefs::Add(const std::string &Name, TFieldType DataType, int Size, bool Required) {
  // Names are compared without regard to case, so "Id" is refused when "ID" exists. The check
  // comes first, so a refusal adds nothing.
  if (IndexOf(Name) >= 0) DatabaseErrorFmt(dbconsts::SDuplicateFieldName, Name, FDataSet);
  TFieldDef *def = AddFieldDef();
  def->Name = Name;
  def->DataType = DataType;
  def->Size = Size;
  def->Required = Required;
  if (Required) def->Attributes.include(faRequired);
  return def;
}

void TFieldDefs::Clear() {
  // Fields bound to these definitions must not keep pointers to them.
  if (FDataSet != nullptr) {
    TFields *fields = FDataSet->GetFields();
    for (int i = 0; i < fields->GetCount(); ++i) fields->GetField(i)->FFieldDef = nullptr;
  }
  FItems.clear();
  Updated = false;
}

int TFieldDefs::IndexOf(const std::string &Name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    if (SameText(FItems[i]->Name, Name)) return static_cast<int>(i);
  }
  return -1;
}

TFieldDef *TFieldDefs::Find(const std::string &Name) const {
  const int index = IndexOf(Name);
  if (index < 0) DatabaseErrorFmt(dbconsts::SFieldNotFound, Name, FDataSet);
  return FItems[static_cast<std::size_t>(index)].get();
}

// Appends to List without clearing it.
void TFieldDefs::GetItemNames(std::vector<std::string> &List) const {
  for (const auto &def : FItems) List.push_back(def->Name);
}

void TFieldDefs::Update() {
  if (Updated || FDataSet == nullptr) return;
  FDataSet->InitFieldDefs();
  // Set only after InitFieldDefs returns, so an exception there leaves the next call free to try
  // again.
  Updated = true;
}

void TFieldDefs::Assign(const TPersistent *Source) {
  if (!internal::AssignOwnedItems(*this, Source, &TFieldDefs::FItems,
                                  [this](const TFieldDef &def) { AddFieldDef()->Assign(&def); }))
    TPersistent::Assign(Source);
}

}  // namespace host
