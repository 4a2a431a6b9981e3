// TIUpdateSQL: the three texts, their queries, and filling and running them.
#include "dataset/ifx_update_sql.h"

#include "connection/ifx_exception.h"
#include "dataset/ifx_dataset.h"
#include "dataset/ifx_query.h"
#include "dataset/internal/auto_transaction_p.h"
#include "dataset/internal/messages_p.h"
#include "host/db/field.h"
#include "host/db/params.h"
#include "host/rtl/format.h"
#include "host/rtl/sysutils.h"

namespace zerk2 {

namespace {

// Writes cached rows with one of three SQL texts, the update kind serving as index into both the
// texts and their queries. Apply fills the parameters of that kind's query from the linked dataset
// and then executes it. GetQuery creates a query on demand from the stored text, and SQLChanged
// passes later edits on to it.
constexpr std::size_t slot(host::TUpdateKind Kind) { return static_cast<std::size_t>(Kind); }

host::TUpdateKind kind_at(int Index) {
  // The index goes straight into arrays of three, so 3 or -1 raises here instead of reading past
  // them.
  if (Index < 0 || Index > 2)
    throw host::EListError(host::Format("List index out of bounds (%d)", {Index}));
  return static_cast<host::TUpdateKind>(Index);
}

}  // namespace

const host::TClassInfo &TIUpdateSQL::StaticClassInfo() {
  static const host::TClassInfo info =
      host::ClassBuilder<TIUpdateSQL>("TIUpdateSQL", &host::TComponent::StaticClassInfo())
          .Strings("ModifySQL", &TIUpdateSQL::GetModifySQL)
          .Strings("InsertSQL", &TIUpdateSQL::GetInsertSQL)
          .Strings("DeleteSQL", &TIUpdateSQL::GetDeleteSQL);
  return info;
}

TIUpdateSQL::TIUpdateSQL(host::TComponent *AOwner) : host::TComponent(AOwner) {
  for (auto &text : FSQLText) {
    text = std::make_unique<host::TStringList>();
    text->OnChange = [this](host::TObject *Sender) { SQLChanged(Sender); };
  }
}

TIUpdateSQL::~TIUpdateSQL() {
  Destroying();
  // SetDataSet sets only this side, so the dataset may name a different update object, and that
  // one must keep its link.
  if (FUpdateDataSet != nullptr && FUpdateDataSet->GetUpdateObject() == this)
    FUpdateDataSet->SetUpdateObject(nullptr);
  SetDataSet(nullptr);
  for (auto &text : FSQLText) text->OnChange = nullptr;
  // The queries go before the texts they were made from.
  DestroyComponents();
}

host::TStrings *TIUpdateSQL::GetSQL(host::TUpdateKind UpdateKind) const {
  return FSQLText[slot(UpdateKind)].get();
}

void TIUpdateSQL::SetSQL(host::TUpdateKind UpdateKind, host::TStrings *Value) {
  FSQLText[slot(UpdateKind)]->Assign(Value);
}

host::TStrings *TIUpdateSQL::GetSQLIndex(int Index) const { return GetSQL(kind_at(Index)); }

void TIUpdateSQL::SetSQLIndex(int Index, host::TStrings *Value) { SetSQL(kind_at(Index), Value); }

// Free notification both ways: whichever of the two goes first, the other
// hears of it and drops its reference.
void TIUpdateSQL::SetDataSet(TIDataset *Value) {
  if (Value == FUpdateDataSet) return;
  if (FUpdateDataSet != nullptr) RemoveFreeNotification(FUpdateDataSet);
  FUpdateDataSet = Value;
  if (Value != nullptr) FreeNotification(Value);
}

void TIUpdateSQL::Notification(host::TComponent *AComponent, host::TOperation Operation) {
  host::TComponent::Notification(AComponent, Operation);
  if (Operation != host::opRemove) return;
  if (AComponent == FUpdateDataSet) FUpdateDataSet = nullptr;
  // A query freed on its own empties its slot, and GetQuery then builds a new one.
  for (TIQuery *&query : FQueries)
    if (query == AComponent) query = nullptr;
}

// The query follows the dataset to the database it uses now: applying
// rows of a dataset that moved to another database must write them there.
TIQuery *TIUpdateSQL::GetQuery(host::TUpdateKind UpdateKind) {
  TIQuery *&query = FQueries[slot(UpdateKind)];
  if (query == nullptr) {
    // The owner is this object and not a database, so the query starts without one and gets it
    // from the dataset below.
    auto *created = new TIQuery(this);
    created->SetQuery(FSQLText[slot(UpdateKind)].get());
    // Stored only once the text is in, so a throw from SetQuery leaves the slot null.
    query = created;
  }
  if (FUpdateDataSet != nullptr && query->GetDatabase() != FUpdateDataSet->GetDatabase())
    query->SetDatabase(FUpdateDataSet->GetDatabase());
  return query;
}

// The query re-parses the new text, which gives it new parameters; the old
// text is not prepared on the way.
void TIUpdateSQL::SQLChanged(host::TObject *Sender) {
  for (std::size_t k = 0; k < FSQLText.size(); ++k) {
    if (FSQLText[k].get() != Sender) continue;
    // A kind without a query needs nothing: GetQuery copies the current text when it creates one.
    if (FQueries[k] != nullptr) FQueries[k]->SetQuery(FSQLText[k].get());
    return;
  }
}

void TIUpdateSQL::SetParams(host::TUpdateKind UpdateKind) {
  if (FUpdateDataSet == nullptr) return;
  host::TParams *params = GetQuery(UpdateKind)->GetParams();
  for (int i = 0; i < params->GetCount(); ++i) {
    host::TParam *param = params->GetItem(i);
    std::string name = param->GetName();
    // For example, old_qty matches in spite of its case, is cut to qty and takes that field's old
    // value. The prefix always wins, so a field itself called OLD_QTY is reached only as
    // OLD_OLD_QTY.
    const bool old = name.size() >= 4 && host::SameText(name.substr(0, 4), "OLD_");
    if (old) name.erase(0, 4);
    host::TField *field = FUpdateDataSet->FindField(name);
    if (field == nullptr) continue;
    if (old) {
      param->AssignFieldValue(field, field->GetOldValue());
      continue;
    }
    host::Variant value = field->GetNewValue();
    // A field without a new value sends its old one, so an untouched column is written back as it
    // was.
    if (value.IsEmpty()) value = field->GetOldValue();
    param->AssignFieldValue(field, value);
  }
}

TIDataset &TIUpdateSQL::LinkedDataSet(const char *Operation) const {
  if (FUpdateDataSet == nullptr)
    throw EIfxException(host::Format(dataset_messages::kNoUpdateDataSet, {Operation}));
  return *FUpdateDataSet;
}

void TIUpdateSQL::ExecSQL(host::TUpdateKind UpdateKind) {
  TIDataset &dataset = LinkedDataSet("ExecSQL");
  TIQuery *query = GetQuery(UpdateKind);
  // Begun after GetQuery, which may have just switched the query to the dataset's database; the
  // transaction must be on that same one.
  internal::AutoTransaction transaction(query->GetDatabase(), dataset.GetAutoTransaction());
  query->ExecSQL();
  // A negative code reports failure to Finish, and an exception from ExecSQL skips this line. The
  // database is not null here, since ExecSQL raises without one.
  transaction.Finish(query->GetDatabase()->db_code() >= 0);
}

void TIUpdateSQL::Apply(host::TUpdateKind UpdateKind) {
  // Checked first because SetParams returns silently without a dataset, and the error would then
  // name ExecSQL instead of Apply.
  LinkedDataSet("Apply");
  SetParams(UpdateKind);
  ExecSQL(UpdateKind);
}

}  // namespace zerk2
