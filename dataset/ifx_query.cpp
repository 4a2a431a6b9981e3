// TIQuery: the SQL string list and ExecSQL.
#include "dataset/ifx_query.h"

#include "connection/ifx_exception.h"
#include "dataset/internal/messages_p.h"
#include "host/db/params.h"
#include "host/rtl/format.h"

namespace zerk2 {

// Keeps the cursor's statement in step with an editable list of SQL lines. A change to the list
// fires OnChange, which leads to QueryChanged, and that hands the joined text to the cursor and
// parses its parameters anew. ExecSQL then runs whatever the cursor holds, so parameter values
// belong after the last text change.
const host::TClassInfo &TIQuery::StaticClassInfo() {
  static const host::TClassInfo info =
      host::ClassBuilder<TIQuery>("TIQuery", &TIDataset::StaticClassInfo())
          .Strings("SQL", &TIQuery::GetQuery)
          .Published("Active", &host::TDataSet::GetActive, &host::TDataSet::SetActive);
  return info;
}

TIQuery::TIQuery(host::TComponent *AOwner)
    : TIDataset(AOwner), FQuery(std::make_unique<host::TStringList>()) {
  SetDatabase(dynamic_cast<TIDatabase *>(AOwner));
  FQuery->OnChange = [this](host::TObject *Sender) { QueryChanged(Sender); };
}

TIQuery::~TIQuery() {
  CloseForDestruction();
  // The handler captures this, so it is detached before the members go.
  FQuery->OnChange = nullptr;
}

void TIQuery::SetQuery(host::TStrings *Value) {
  if (Value != nullptr && FQuery->GetTextStr() != Value->GetTextStr()) {
    // Groups the line changes of Assign into one notice, so no half-filled text is parsed.
    FQuery->BeginUpdate();
    try {
      FQuery->Assign(Value);
    } catch (...) {
      FQuery->EndUpdate();
      throw;
    }
    FQuery->EndUpdate();
  }
  QueryChanged(this);
}

void TIQuery::QueryChanged(host::TObject * /*Sender*/) {
  FUpdateTableName.clear();
  FCursor->SetSQL(FQuery->GetTextStr());
  FCursor->GetParams()->Clear();
  FCursor->Parse();
  FCursor->SetSQLChanged(true);
}

void TIQuery::ExecSQL() {
  // Without a database the statement would silently not run.
  if (GetDatabase() == nullptr)
    throw EIfxException(host::Format(dataset_messages::kNoDatabase, {Name.get()}));
  FCursor->Execute(true);
}

void TIQuery::SetParamCheck(bool Value) {
  TIDataset::SetParamCheck(Value);
  QueryChanged(this);
}

}  // namespace zerk2
