/*
 * Keeps a dataset's fields in order as plain pointers and searches them from the front, so when
 * names or numbers repeat the first match wins. FindField and FieldByNumber answer a miss with
 * nullptr, while GetField and FieldByName report it as a database error naming the dataset's
 * context.
 */
#include "host/db/fields.h"

#include <algorithm>

#include "host/db/dataset.h"
#include "host/db/db_consts.h"
#include "host/db/db_error.h"
#include "host/db/field.h"
#include "host/rtl/sysutils.h"

namespace host {

TField *TFields::GetField(int Index) const {
  if (Index < 0 || Index >= GetCount()) DatabaseError(dbconsts::SFieldIndexError, FDataSet);
  return FList[static_cast<std::size_t>(Index)];
}

// Adding a field twice keeps its first position, so a pointer is held once.
void TFields::Add(TField *Field) {
  if (IndexOf(Field) < 0) FList.push_back(Field);
}

void TFields::Remove(TField *Field) {
  FList.erase(std::remove(FList.begin(), FList.end(), Field), FList.end());
}

int TFields::IndexOf(const TField *Field) const {
  const auto it = std::find(FList.begin(), FList.end(), Field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TFields::Move(TField *Field, int NewIndex) {
  const int current = IndexOf(Field);
  if (current < 0) return;
  FList.erase(FList.begin() + current);
  // The field is already out, so the shortened count is itself a valid insertion point, the end.
  // In A, B, C, moving A to 9 clamps to 2 and gives B, C, A.
  NewIndex = std::clamp(NewIndex, 0, GetCount());
  FList.insert(FList.begin() + NewIndex, Field);
}

TField *TFields::FindField(const std::string &FieldName) const {
  for (TField *field : FList) {
    if (SameText(field->GetFieldName(), FieldName)) return field;
  }
  return nullptr;
}

TField *TFields::FieldByName(const std::string &FieldName) const {
  TField *field = FindField(FieldName);
  if (field == nullptr) DatabaseErrorFmt(dbconsts::SFieldNotFound, FieldName, FDataSet);
  return field;
}

TField *TFields::FieldByNumber(int FieldNo) const {
  for (TField *field : FList) {
    if (field->GetFieldNo() == FieldNo) return field;
  }
  return nullptr;
}

void TFields::GetFieldNames(std::vector<std::string> &List) const {
  for (TField *field : FList) List.push_back(field->GetFieldName());
}

}  // namespace host
