// ifx_table.h: TITable, the dataset for one table.
//
// The table builds its own statement from a table name, an optional owner,
// an optional filter and an optional sort order:
//
//   select rowid, * from owner.table  where <filter>  order by <sort> for read only
//
// (the blanks stay when a part is empty).  The rowid comes first, and the
// owner-qualified name is the update table, so edits are written back by the
// generated rowid statements of the dataset.  With CountMode cmDirty the
// record count is the server's exact count, from a count statement with the
// same filter and parameters that runs at every open and refresh.
//
// Locks, chosen by LockMode: tlmSharedLock and tlmExclusiveLock lock the
// table from open to close (in a database with transactions the server
// holds table locks only inside a transaction and releases them at its
// end, so no unlock statement is sent there); tlmRowLock holds the row being
// edited with a FOR UPDATE cursor from Edit to the next post, cancel,
// insert, delete or appended record, so that another program's change of
// that row meets the lock error.  A row lock the server refuses lets the
// edit go on without one.
//
// AutoTransaction: each statement the dataset generates, and each statement
// of its update object, runs inside StartTransaction and Commit of the
// database; lock statements and the row-lock cursor do not.
//
// Lifetime: a component; its owner frees it.  The count cursor and the
// row-lock cursor live only for their operation; the row-lock cursor is
// owned by the dataset while the lock is held.
// Threading: one thread at a time, the one that runs the components.
#ifndef ZERK2_DATASET_IFX_TABLE_H
#define ZERK2_DATASET_IFX_TABLE_H

#include <cstdint>
#include <string>

#include "dataset/ifx_dataset.h"

namespace zerk2 {

enum TIfxTableLockMode : std::uint8_t {
  tlmNoLocks = 0,
  tlmSharedLock = 1,
  tlmExclusiveLock = 2,
  tlmRowLock = 3,
};

class TITable : public TIDataset {
  ZERK2_PUBLISHED(TITable)

 public:
  // An owner that is a TIDatabase becomes the table's database.  No
  // statement exists until the first property change.
  explicit TITable(host::TComponent *AOwner);
  ~TITable() override;

  const std::string &GetTableName() const noexcept { return FTableName; }
  void SetTableName(const std::string &Value);
  const std::string &GetOwnerName() const noexcept { return FOwnerName; }
  void SetOwnerName(const std::string &Value);
  const std::string &GetTableFilter() const noexcept { return FTableFilter; }
  void SetTableFilter(const std::string &Value);
  bool GetTableFiltered() const noexcept { return FTableFiltered; }
  void SetTableFiltered(bool Value);
  const std::string &GetSort() const noexcept { return FSort; }
  void SetSort(const std::string &Value);
  bool GetSorted() const noexcept { return FSorted; }
  void SetSorted(bool Value);
  void SetParamCheck(bool Value) override;

  // The listing statement, or with CountOnly the count statement (same
  // filter, no order part).
  std::string MakeStatement(bool CountOnly) const;
  // Gives the cursor the listing statement and its parameters; an open
  // table keeps its rows until it is reopened or refreshed.
  void ReBuildStatement();

  // "lock table ... in share mode;" or "... in exclusive mode;" by LockMode
  // (nothing in the other modes), and "unlock table ...;" unless the
  // database knows transactions.  Both open the database when needed.
  void LockTable();
  void UnLockTable();
  // Holds the active record's row with an update cursor; a lock held
  // already is released first.  A refusal leaves no lock and raises
  // nothing; a closed or empty table locks nothing.
  void LockRow();
  void UnlockRow();
  // Whether a row lock is held now.
  bool GetRowLocked() const noexcept { return FRowLockCursor != nullptr; }

  // The server's exact row count with CountMode cmDirty, 0 with cmExactly
  // (without a server call).
  int TableRecordCount();

  // Published as AutoTransaction: the dataset's FAutoTx.
  host::Property<&TIDataset::GetAutoTransaction, &TIDataset::SetAutoTransaction> AutoTransaction{
      this};
  host::Property<&TITable::GetTableName, &TITable::SetTableName> TableName{this};
  host::Property<&TITable::GetOwnerName, &TITable::SetOwnerName> OwnerName{this};
  host::Property<&TITable::GetTableFilter, &TITable::SetTableFilter> TableFilter{this};
  host::Property<&TITable::GetTableFiltered, &TITable::SetTableFiltered> TableFiltered{this};
  host::Property<&TITable::GetSort, &TITable::SetSort> Sort{this};
  host::Property<&TITable::GetSorted, &TITable::SetSorted> Sorted{this};
  TIfxTableLockMode LockMode = tlmNoLocks;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalRefresh() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalInsert() override;
  void InternalDelete() override;
  void InternalAddRecord(host::TRecordBuffer Buffer, bool Append) override;

 private:
  // The database, opened when it is not active.
  TIDatabase &ActiveDatabase();
  // "owner.table", or the table alone without an owner.
  std::string QualifiedName() const;
  bool LocksTable() const noexcept {
    return LockMode == tlmSharedLock || LockMode == tlmExclusiveLock;
  }

  std::string FOwnerName;
  std::string FTableName;
  std::string FSort;
  bool FSorted = false;
  std::string FTableFilter;
  bool FTableFiltered = false;
  std::string FOwnerSeparator;
};

}  // namespace zerk2

#endif  // ZERK2_DATASET_IFX_TABLE_H
