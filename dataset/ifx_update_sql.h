// ifx_update_sql.h: TIUpdateSQL, three user-written statements that apply
// the cached rows of one dataset.
//
// ModifySQL writes a modified row, InsertSQL an inserted one, DeleteSQL a
// deleted one.  A dataset with cached updates whose UpdateObject is this
// component applies each row through Apply instead of its own generated
// statements.  Parameters are filled from the dataset's fields by name: a
// parameter named like a field takes the field's new value, one named
// OLD_ plus a field name (in any case) the field's old value; a parameter
// that names no field keeps its value.  While the dataset applies, its
// fields are those of the row being applied, the row as fetched giving the
// old values.  Each statement runs through a query created on its first use,
// on the dataset's database; with the dataset's AutoTransaction each
// execution runs inside StartTransaction and Commit.
//
// Lifetime: a component; its owner frees it.  It owns the three texts and
// the queries.  The dataset is referenced, never owned, and the link is
// held on both sides (the dataset's UpdateObject and this DataSet): freeing
// either side clears the other's reference, so neither ever points at a
// freed object.  ExecSQL and Apply need a linked dataset and raise
// EIfxException without one.
// Threading: one thread at a time, the thread of its dataset.
#ifndef ZERK2_DATASET_IFX_UPDATE_SQL_H
#define ZERK2_DATASET_IFX_UPDATE_SQL_H

#include <array>
#include <memory>

#include "host/db/db_types.h"
#include "host/rtl/component.h"
#include "host/rtl/property.h"
#include "host/rtl/strings.h"
#include "host/rtl/typinfo.h"

namespace zerk2 {

class TIDataset;
class TIQuery;

class TIUpdateSQL : public host::TComponent {
  ZERK2_PUBLISHED(TIUpdateSQL)

 public:
  explicit TIUpdateSQL(host::TComponent *AOwner);
  ~TIUpdateSQL() override;
  TIUpdateSQL(const TIUpdateSQL &) = delete;
  TIUpdateSQL &operator=(const TIUpdateSQL &) = delete;

  // The stored text of a kind (the list itself); setting copies the lines.
  host::TStrings *GetSQL(host::TUpdateKind UpdateKind) const;
  void SetSQL(host::TUpdateKind UpdateKind, host::TStrings *Value);
  // The same by index: 0 modify, 1 insert, 2 delete.
  host::TStrings *GetSQLIndex(int Index) const;
  void SetSQLIndex(int Index, host::TStrings *Value);

  // Only this side of the link; the dataset's UpdateObject sets both.
  TIDataset *GetDataSet() const noexcept { return FUpdateDataSet; }
  void SetDataSet(TIDataset *Value);

  // The query that runs a kind's statement, created on first use with the
  // text and the dataset's database.
  TIQuery *GetQuery(host::TUpdateKind UpdateKind);
  // A kind's text changed: its query, if created, takes the new text and
  // new parameters.
  void SQLChanged(host::TObject *Sender);
  // Fills the kind's parameters from the dataset's fields (nothing without
  // a dataset).
  void SetParams(host::TUpdateKind UpdateKind);
  // Runs the kind's statement with the parameters it has.
  void ExecSQL(host::TUpdateKind UpdateKind);
  // SetParams, then ExecSQL.
  void Apply(host::TUpdateKind UpdateKind);

  host::TStrings *GetModifySQL() const { return GetSQLIndex(0); }
  void SetModifySQL(host::TStrings *Value) { SetSQLIndex(0, Value); }
  host::TStrings *GetInsertSQL() const { return GetSQLIndex(1); }
  void SetInsertSQL(host::TStrings *Value) { SetSQLIndex(1, Value); }
  host::TStrings *GetDeleteSQL() const { return GetSQLIndex(2); }
  void SetDeleteSQL(host::TStrings *Value) { SetSQLIndex(2, Value); }

  host::Property<&TIUpdateSQL::GetModifySQL, &TIUpdateSQL::SetModifySQL> ModifySQL{this};
  host::Property<&TIUpdateSQL::GetInsertSQL, &TIUpdateSQL::SetInsertSQL> InsertSQL{this};
  host::Property<&TIUpdateSQL::GetDeleteSQL, &TIUpdateSQL::SetDeleteSQL> DeleteSQL{this};
  host::Property<&TIUpdateSQL::GetDataSet, &TIUpdateSQL::SetDataSet> DataSet{this};

 protected:
  void Notification(host::TComponent *AComponent, host::TOperation Operation) override;

 private:
  // EIfxException naming Operation unless a dataset is linked.
  TIDataset &LinkedDataSet(const char *Operation) const;

  TIDataset *FUpdateDataSet = nullptr;  // not owned
  // Owned as components of this object; null until first used.
  std::array<TIQuery *, 3> FQueries{};
  std::array<std::unique_ptr<host::TStringList>, 3> FSQLText;
};

}  // namespace zerk2

#endif  // ZERK2_DATASET_IFX_UPDATE_SQL_H
