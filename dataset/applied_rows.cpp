// TIDataset: the applied marks of cached rows against the database's
// transaction.
//
// A generated statement sent by ApplyUpdates inside an open transaction is
// undone at the server when that transaction rolls back; the row's mark
// must go with it, or CommitUpdates would drop a change the server never
// kept.  The rows are remembered by address until the transaction ends.
#include <algorithm>

#include "dataset/ifx_dataset.h"
#include "statement/buffer_list.h"

namespace zerk2 {

namespace {

// Undone is sorted.
void clear_marks(TIfxBufferList *List, const std::vector<TIfxBufferListItem *> &Undone) {
  if (List == nullptr) return;
  for (int i = 0; i < List->GetCount(); ++i) {
    TIfxBufferListItem *item = List->Get(i);
    if (std::binary_search(Undone.begin(), Undone.end(), item)) item->Applied = false;
  }
}

}  // namespace

bool TIDataset::NoteAppliedRow(TIfxBufferListItem *Item) {
  TIDatabase *database = GetDatabase();
  if (database == nullptr) return false;
  if (database->GetTransactionLevel() == 0 && !database->GetAnsiDatabase()) return false;
  FAppliedInTransaction.push_back(Item);
  return true;
}

void TIDataset::ForgetAppliedRow(const TIfxBufferListItem *Item) noexcept {
  std::erase(FAppliedInTransaction, Item);
}

void TIDataset::TransactionEnded(TIDatabase *Database, bool RolledBack) noexcept {
  if (Database != GetDatabase() || FAppliedInTransaction.empty()) return;
  std::vector<TIfxBufferListItem *> rows = std::move(FAppliedInTransaction);
  FAppliedInTransaction.clear();
  if (!RolledBack) return;
  std::sort(rows.begin(), rows.end());
  clear_marks(FCursor->GetBufferList(), rows);
  clear_marks(FCursor->GetHiddenList(), rows);
}

}  // namespace zerk2
