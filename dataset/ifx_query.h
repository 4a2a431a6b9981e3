// ifx_query.h: TIQuery, the dataset for free SQL text.
//
// Whatever the SQL string list holds becomes the cursor's text; its
// parameters are parsed from the text at every change, and the next open
// (or parameter access, or ExecSQL) prepares the new text.  A select or
// execute-procedure text is opened as a dataset; any other statement runs
// with ExecSQL.  A query has no update table: its rows reach the server only
// through cached updates with an update object or an OnUpdateRecord handler.
//
// Lifetime: a component; its owner frees it.  It owns its SQL list.
// Threading: one thread at a time, the one that runs the components.
#ifndef ZERK2_DATASET_IFX_QUERY_H
#define ZERK2_DATASET_IFX_QUERY_H

#include <memory>

#include "dataset/ifx_dataset.h"
#include "host/rtl/strings.h"

namespace zerk2 {

class TIQuery : public TIDataset {
  ZERK2_PUBLISHED(TIQuery)

 public:
  // An owner that is a TIDatabase becomes the query's database.
  explicit TIQuery(host::TComponent *AOwner);
  ~TIQuery() override;

  host::TStrings *GetQuery() const noexcept { return FQuery.get(); }
  // Replaces the SQL text (and re-parses it even when it is the same).
  void SetQuery(host::TStrings *Value);
  // Hands the SQL text to the cursor: parameters parsed afresh, the next
  // prepare takes the new text.  Neither closes an open query nor contacts
  // the server.
  void QueryChanged(host::TObject *Sender);
  // Runs the text as a statement without result rows.
  void ExecSQL();
  void SetParamCheck(bool Value) override;

  host::Property<&TIQuery::GetQuery, &TIQuery::SetQuery> SQL{this};

 private:
  std::unique_ptr<host::TStringList> FQuery;
};

}  // namespace zerk2

#endif  // ZERK2_DATASET_IFX_QUERY_H
