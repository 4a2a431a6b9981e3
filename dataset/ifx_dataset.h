// ifx_dataset.h: TIDataset, the dataset over one TIfxCursor.
//
// TIDataset plugs a cursor into the framework's TDataSet: it prepares and
// opens the cursor, turns the described columns into field definitions,
// copies rows from the cursor's row cache into the framework's record
// buffers, answers navigation by positioning within that cache (fetching
// from the server only when a row beyond it is asked for), keeps bookmarks
// as addresses of cached rows, reads and writes field values through the
// statement layer's conversions, and writes posted edits, inserts and
// deletes back to its update table with generated statements addressed by
// rowid (or, with cached updates on, into the row cache only).  TIQuery and
// TITable derive from it.
//
// Record buffer: one zero-filled block of FRecBufSize bytes from the
// package's allocator: a row buffer of the cursor (one ifx_sqlvar_t per
// result column, each owning its value memory) followed, at FRecInfoOffset,
// by a TIfxRecInfo.  With an update table the first column is the table's
// rowid (a hidden field definition, so no field exists for it).
//
// Scroll cursors (SetCursorType with ctScroll or ctScrollWithHold, while
// closed) browse a result too large to cache: every move fetches from the
// server, nothing is cached and memory stays flat; a bookmark is then the
// row number.  Editing and cached updates need the row cache and are
// refused with an EIfxException.
//
// Lifetime: a component; its owner frees it.  It owns its cursor.  The
// database is referenced, never owned: the dataset registers with it as a
// client (as often as SetDatabase is called, and unregisters every time when
// it dies), and the database detaches the dataset when it goes first
// (DetachDatabase).  The update object is referenced, never owned.
// Threading: one thread at a time, the one that runs the components.
#ifndef ZERK2_DATASET_IFX_DATASET_H
#define ZERK2_DATASET_IFX_DATASET_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ifxApi.h"
#include "connection/database.h"
#include "host/db/dataset.h"
#include "host/db/db_types.h"
#include "host/rtl/property.h"
#include "statement/cursor.h"

namespace host {
class TParam;
class TParams;
class TStream;
}  // namespace host

namespace zerk2 {

namespace internal {
class ApplyStatements;
}  // namespace internal

class TIUpdateSQL;
class TIfxBufferList;
struct TIfxBufferListItem;

// Which list ApplyUpdates walks: field access then addresses that list's
// row instead of the active record.
enum TIfxApplyModus : std::uint8_t { amNone = 0, amVisible = 1, amNonVisible = 2 };

// The record info behind the row part of every record buffer.
struct TIfxRecInfo {
  // The row's rowid with an update table, -1 without one (or for a posted
  // cached insert not yet applied), 0 for a new row not yet posted.
  std::int32_t RecInfoRowid;
  host::TBookmarkFlag BookmarkFlag;
  // 1-based position of the row in the visible list when the buffer was
  // filled; 0 when the buffer holds no cached row.
  std::int32_t RecordPos;
  host::TUpdateStatus UpdateStatus;
};

using TUpdateRecordEvent = std::function<void(host::TDataSet *DataSet, host::TUpdateKind UpdateKind,
                                              host::TUpdateAction &UpdateAction)>;
using TUpdateErrorEvent =
    std::function<void(host::TDataSet *DataSet, host::EDatabaseError &E,
                       host::TUpdateKind UpdateKind, host::TUpdateAction &UpdateAction)>;

class TIDataset : public host::TDataSet, public DatabaseClient {
  ZERK2_PUBLISHED(TIDataset)

 public:
  explicit TIDataset(host::TComponent *AOwner);
  ~TIDataset() override;
  TIDataset(const TIDataset &) = delete;
  TIDataset &operator=(const TIDataset &) = delete;

  // ---- statement values, as the cursor's last server call left them
  int GetStatementType() const;
  int GetRowsAffected() const;
  int GetSerial() const;
  int GetRowid() const;
  int GetEstimatedCost() const;
  int GetEstimatedRows() const;
  bool GetPrepared() const;

  // ---- settings kept by the cursor
  TIfxCountMode GetCountMode() const;
  void SetCountMode(TIfxCountMode Value);
  bool GetParamCheck() const;
  virtual void SetParamCheck(bool Value);
  // ctNormalWithHold unless changed; only a closed dataset takes another.
  TIfxCursorType GetCursorType() const;
  void SetCursorType(TIfxCursorType Value);

  // ---- database link
  TIDatabase *GetDatabase() const;
  // Unregisters from the old database (which may then close), registers
  // with the new one.
  void SetDatabase(TIDatabase *Value);
  void DetachDatabase(TIDatabase *Database) override;

  // ---- parameters (each access prepares the statement first when needed)
  host::TParams *GetParams();
  void SetParams(host::TParams *Value);
  int GetParamsCount();
  host::TParam *ParamByName(const std::string &Name);
  void InitParams();
  void Prepare();
  void UnPrepare();

  // ---- transactions of the database
  void StartTransaction();
  void Commit();
  // FAutoTx: each generated statement, and each statement of the update
  // object, inside StartTransaction and Commit (published by the table).
  bool GetAutoTransaction() const noexcept { return FAutoTx; }
  void SetAutoTransaction(bool Value) noexcept { FAutoTx = Value; }

  // ---- cached updates: the switches and figures the cursor keeps.  The
  // apply, commit, cancel and revert operations live beside them.
  bool GetCachedUpdates() const;
  void SetCachedUpdates(bool Value);
  TUpdateRecordTypes GetUpdateRecordSet() const;
  void SetUpdateRecordSet(TUpdateRecordTypes Value);
  bool GetUpdatesPending() const;
  TIUpdateSQL *GetUpdateObject() const { return FUpdateSQLObject; }
  // Links both sides: the update object's DataSet becomes this dataset, and
  // a dataset that had the update object before gives it up.
  void SetUpdateObject(TIUpdateSQL *Value);
  // Sends every cached change (visible rows first, then the hidden ones)
  // through OnUpdateRecord, the update object or the generated statements;
  // starts no transaction of its own.  Errors go to OnUpdateError, or are
  // shown through the application and the walk goes on.
  void ApplyUpdates();
  // Confirms the rows the generated statements sent: they become unmodified,
  // deleted ones leave the cache.
  void CommitUpdates();
  // The rule between the row cache and the database's transaction: a row
  // the generated statements sent while a transaction was open is marked
  // applied only as long as that transaction may still commit.  When it is
  // rolled back at the server (Rollback, or the rollback after an error
  // that the connection's OnError let pass), those rows lose their mark, in
  // the visible and the hidden list, so that the next ApplyUpdates sends
  // them again; a commit leaves every mark for CommitUpdates.  Rows sent
  // outside a transaction, or in one that has committed, stand at the
  // server and keep their mark whatever is rolled back later.  Rows that
  // OnUpdateRecord or the update object wrote (uaApplied) are confirmed at
  // once only when no rollback can undo them; inside a transaction they are
  // marked applied and follow the same rule.
  void TransactionEnded(TIDatabase *Database, bool RolledBack) noexcept override;
  // Throws every pending change away: the rows get their fetched values
  // back, inserted rows are freed.
  void CancelUpdates();
  // Cancels an edit or insert in progress; otherwise undoes the cached
  // change of the current row.
  void RevertRecord();

  // ---- navigation and field access (framework overrides)
  int GetRecordCount() override;
  int GetRecNo() override;
  void SetRecNo(int Value) override;
  // Reads every remaining row into the row cache.
  void FetchAll();
  bool BookmarkValid(host::TBookmark Bookmark) override;
  std::int32_t CompareBookmarks(host::TBookmark Bookmark1, host::TBookmark Bookmark2) override;
  bool GetCurrentRecord(host::TRecordBuffer Buffer) override;
  using host::TDataSet::GetFieldData;
  using host::TDataSet::GetFieldNames;
  using host::TDataSet::SetFieldData;
  bool GetFieldData(host::TField *Field, void *Buffer) override;
  void SetFieldData(host::TField *Field, void *Buffer) override;
  host::TStream *CreateBlobStream(host::TField *Field, host::TBlobStreamMode Mode) override;
  bool GetCanModify() override;
  host::TUpdateStatus UpdateStatus() override;

  // ---- locate and lookup
  bool Locate(const std::string &KeyFields, const host::Variant &KeyValues,
              host::TLocateOptions Options) override;
  host::Variant Lookup(const std::string &KeyFields, const host::Variant &KeyValues,
                       const std::string &ResultFields) override;

  // The current record's values (AsString) joined by Separator; leading
  // empty values leave no separator behind.
  std::string GetRowString(const std::string &Separator, bool Trim);

  // The cursor, for the components built on the dataset.
  TIfxCursor *GetCursor() const noexcept { return FCursor.get(); }

  // ---- properties
  int PropParamsCount() const { return const_cast<TIDataset *>(this)->GetParamsCount(); }
  host::TParams *PropParams() const { return const_cast<TIDataset *>(this)->GetParams(); }
  host::Property<&TIDataset::GetDatabase, &TIDataset::SetDatabase> DatabaseName{this};
  host::Property<&TIDataset::GetParamCheck, &TIDataset::SetParamCheck> ParamCheck{this};
  host::Property<&TIDataset::GetCountMode, &TIDataset::SetCountMode> CountMode{this};
  host::Property<&TIDataset::GetCachedUpdates, &TIDataset::SetCachedUpdates> CachedUpdates{this};
  host::Property<&TIDataset::GetUpdateObject, &TIDataset::SetUpdateObject> UpdateObject{this};
  host::Property<&TIDataset::GetCursorType, &TIDataset::SetCursorType> CursorType{this};
  host::Property<&TIDataset::GetUpdateRecordSet, &TIDataset::SetUpdateRecordSet> UpdateRecordTypes{
      this};
  host::ReadOnlyProperty<&TIDataset::GetUpdatesPending> UpdatesPending{this};
  host::ReadOnlyProperty<&TIDataset::GetStatementType> StatementType{this};
  host::ReadOnlyProperty<&TIDataset::GetRowsAffected> RowsAffected{this};
  host::ReadOnlyProperty<&TIDataset::GetSerial> Serial{this};
  host::ReadOnlyProperty<&TIDataset::GetRowid> Rowid{this};
  host::ReadOnlyProperty<&TIDataset::GetEstimatedCost> EstimatedCost{this};
  host::ReadOnlyProperty<&TIDataset::GetEstimatedRows> EstimatedRows{this};
  host::ReadOnlyProperty<&TIDataset::GetPrepared> Prepared{this};
  host::ReadOnlyProperty<&TIDataset::PropParamsCount> ParamsCount{this};
  host::ReadOnlyProperty<&TIDataset::PropParams> Params{this};

  // Published events of cached updates (the fields FUpdateErrorHandler and
  // FUpdateRecordHandler).
  TUpdateErrorEvent OnUpdateError;
  TUpdateRecordEvent OnUpdateRecord;

 protected:
  // ---- the record-buffer contract
  host::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(host::TRecordBuffer &Buffer) override;
  host::TGetResult GetRecord(host::TRecordBuffer Buffer, host::TGetMode GetMode,
                             bool DoCheck) override;
  std::uint32_t GetRecordSize() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override;
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(host::TRecordBuffer Buffer) override;
  void InternalGotoBookmark(host::TBookmark Bookmark) override;
  void InternalInitRecord(host::TRecordBuffer Buffer) override;
  void GetBookmarkData(host::TRecordBuffer Buffer, void *Data) override;
  void SetBookmarkData(host::TRecordBuffer Buffer, void *Data) override;
  host::TBookmarkFlag GetBookmarkFlag(host::TRecordBuffer Buffer) override;
  void SetBookmarkFlag(host::TRecordBuffer Buffer, host::TBookmarkFlag Value) override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(host::TRecordBuffer Buffer, bool Append) override;
  void InternalRefresh() override;
  void InternalHandleException() override;

  // ---- record info of a record buffer
  TIfxRecInfo &RecInfo(host::TRecordBuffer Buffer) const;
  std::int32_t GetRecInfoRowid(host::TRecordBuffer Buffer) const;
  void SetRecInfoRowid(host::TRecordBuffer Buffer, std::int32_t Value);
  std::int32_t GetRecordPos(host::TRecordBuffer Buffer) const;
  void SetRecordPos(host::TRecordBuffer Buffer, std::int32_t Value);
  host::TUpdateStatus GetUpdateStatus(host::TRecordBuffer Buffer) const;
  void SetUpdateStatus(host::TRecordBuffer Buffer, host::TUpdateStatus Value);

  // ---- editing by generated SQL.  Buffer is a record buffer of the
  // dataset, or, while applying cached updates (Applying true), the Buffer
  // of a cached row; only then is its record info left alone.  RecPos is the
  // row's 1-based position in the visible list, 0 for none.  An update or
  // delete that finds no row raises EIfxException and changes nothing.
  void MakeUpdate(const std::string &TableName, ifx_sqlvar_t *Buffer, int RecPos, bool Applying);
  void MakeInsert(const std::string &TableName, ifx_sqlvar_t *Buffer, int RecPos, bool InitRow,
                  bool Applying);
  void MakeDelete(const std::string &TableName, ifx_sqlvar_t *Buffer, int RecPos, bool Applying);
  void MakeCancel(host::TRecordBuffer Buffer);
  void InitFieldNames(ifx_sqlvar_t *Buffer);
  // The data fields the generated statements write, in column order: no
  // calculated or lookup field, none named "rowid", no SERIAL field with
  // ExcludeAutoInc.
  std::vector<host::TField *> GetStatementFields(bool ExcludeAutoInc) const;
  std::string GetStatementParamNames(bool ExcludeAutoInc, bool AsParams) const;
  std::string GetFieldNames(bool ExcludeAutoInc) const;
  std::string GetParamNames(bool ExcludeAutoInc) const;

  // ---- locate
  bool LocateRecord(const std::string &KeyFields, const host::Variant &KeyValues,
                    host::TLocateOptions Options, bool SyncCursor);
  bool LocateCursorPosition(const std::vector<host::TField *> &Fields,
                            const host::Variant &KeyValues, host::TLocateOptions Options,
                            bool SyncCursor);

  // For the destructors of the dataset and the components built on it:
  // marks it as being destroyed and closes it while the component's own
  // InternalClose can still run.  A failed close is dropped: a destructor
  // cannot pass it on.
  void CloseForDestruction() noexcept;

  // Whether the cursor keeps a row cache (a normal cursor).
  bool HasRowCache() const;
  // Raises unless the dataset keeps a row cache; What names the operation.
  void CheckRowCache(const char *What) const;
  // The visible list's row shown in Buffer, or null.
  TIfxBufferListItem *CachedItem(int RecPos) const;
  // The row buffer that field reads and writes address in the current
  // state and apply mode; null when there is none.
  ifx_sqlvar_t *FieldRowBuffer(bool OldValues);
  // After a row left the visible list while its class is not shown.
  void DropKnownRecord();

  // ---- cached updates
  // Applies the rows of List; false when a handler or OnUpdateError stopped
  // the walk.
  bool ApplyBufferUpdates(const std::string &TableName, TIfxBufferList *List);
  void CommitBufferUpdates(TIfxBufferList *List);
  // Confirms row Index of List at once; true when the row left the list.
  bool ConfirmAppliedRow(TIfxBufferList *List, int Index);
  // Sends a cached row with the dataset's own statement of its kind; false
  // when the connection's OnError let a failure pass (the row stays
  // pending).  Inside ApplyUpdates each kind is prepared once for the walk.
  bool ApplyOwnStatement(const std::string &TableName, ifx_sqlvar_t *Row, int RecPos,
                         host::TUpdateKind Kind);

  std::int32_t FRecordPos = -1;
  std::int32_t FKnownRecords = 0;
  std::int32_t FRecInfoOffset = 0;
  std::int32_t FRecBufSize = 0;
  std::unique_ptr<TIfxCursor> FCursor;
  // The table component's row lock; null otherwise.
  std::unique_ptr<TIfxCursor> FRowLockCursor;
  bool FAutoTx = false;
  std::string FUpdateTableName;
  TIUpdateSQL *FUpdateSQLObject = nullptr;  // not owned
  TIfxApplyModus FApplyModus = amNone;
  // The statements of the walk while ApplyUpdates runs; null otherwise.
  internal::ApplyStatements *FApplyStatements = nullptr;

 private:
  // What a generated statement left: the status code (below 0 only when
  // the connection's OnError let a failure pass), rows processed, and the
  // new row's rowid and serial.
  struct SendResult {
    int Code = 0;
    int Rows = 0;
    std::int32_t Rowid = -1;
    std::int32_t Serial = 0;
  };
  // Runs a generated statement on the database (with AutoTransaction inside
  // a transaction that a failure rolls back); Bind prepares it and fills its
  // input.
  SendResult SendStatement(const std::string &Text, bool PrepareFirst,
                           const std::function<void(TIfxStatement &)> &Bind);
  void FillRecInfo(host::TRecordBuffer Buffer, host::TGetResult Result);
  // Copies a row into a record buffer's row part, reusing its value blocks
  // when the shapes agree.
  void CopyRow(const ifx_sqlvar_t *Source, host::TRecordBuffer Buffer);
  // Scroll cursors: brings the server cursor onto row Target (from 1).
  bool ScrollFetch(int Target);
  // Begins an insert in Buffer: record info, column names and the row's
  // place in the cache; ClearValues gives every field its initial value.
  void StartInsert(ifx_sqlvar_t *Buffer, int RecPos, bool ClearValues);
  // Discards every pending cached change and shows the cache afresh.
  void DiscardCachedUpdates();
  // Remembers a row just written by ApplyUpdates when the database's
  // transaction (or, in an ANSI database, the one always open) can still
  // roll it back; false when nothing can undo it any more.
  bool NoteAppliedRow(TIfxBufferListItem *Item);
  // Forgets the rows kept for a rollback: they were confirmed, reverted or
  // freed.  Only addresses are kept, compared with the rows still cached
  // and never followed, so a row freed meanwhile does no harm.
  void ForgetAppliedRows() noexcept { FAppliedInTransaction.clear(); }
  void ForgetAppliedRow(const TIfxBufferListItem *Item) noexcept;

  std::vector<TIfxBufferListItem *> FAppliedInTransaction;

  // The output descriptor holds the row the scroll cursor stands on.
  bool FScrollRowValid = false;
};

}  // namespace zerk2

#endif  // ZERK2_DATASET_IFX_DATASET_H
