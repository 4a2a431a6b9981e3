// cursor.h: TIfxCursor, a prepared statement that returns rows.
//
// For a SELECT or an EXECUTE PROCEDURE it allocates storage for every result
// column in the output descriptor, declares a named dynamic cursor ("C" and
// eight hexadecimal digits), opens it with the statement's parameters and
// fetches in any of the library's directions.  A normal cursor (ctNormal,
// ctNormalWithHold) keeps a deep copy of every row it has fetched in its row
// cache, so a dataset can move backwards and jump to rows it has read while
// the server cursor only moves forwards; rows are fetched one at a time and
// only as far as a requested record.  A scroll cursor keeps no cache and moves
// the server cursor itself.
//
// Row changes (cursor_rows.cpp): a dataset writes its edits, inserts, deletes
// and reverts into the cache.  The update record set decides which cached
// rows are shown: shown rows live in the buffer list, addressed by record
// number (record n is slot n - 1); the others in the hidden list.  Rows move
// between the lists without being copied, appended at the end of the list
// they move to.
//
// Errors: client-library failures go through the database's DBCheck with the
// labels of IfxConst.h followed by the statement text.  Operations that need
// the row cache (CursorSeek, the normal branch of FetchAll, AddToRecordBuffer,
// GetRecordData, GetRecordPointer with a record number and the row changes
// except SetUpdateRecordSet and CancelUpdates) raise EIfxException
// "TIfxCursor.<operation>: No row cache (the cursor is not open or is a scroll
// cursor)" when there is none; GetRecordPos and Fetch without a declared
// cursor raise "SQL-Statement not prepared: <text>".  A record number outside
// the list raises the list's EListError and changes nothing.  With an
// OnError handler on the database the handler decides whether a failed call
// raises; a failed fetch never reports a row, whatever the handler answers.
//
// Lifetime: not a component; whoever creates it deletes it.  It owns both row
// caches, the storage of its output descriptor's columns and, through the
// statement, the descriptors.  Destruction closes an open cursor and gives
// the declared cursor and the prepared statement back to the runtime while
// the database is open (it never opens a closed one), so short-lived cursors
// leak nothing.  Preparing another text drops the rows cached for the old one.  The database is
// referenced and must outlive the cursor or be destroying itself.
// Threading: one thread at a time, on the thread that uses its database.
#ifndef ZERK2_STATEMENT_CURSOR_H
#define ZERK2_STATEMENT_CURSOR_H

#include <cstdint>
#include <memory>
#include <string>

#include "client/ifxApi.h"
#include "host/db/db_types.h"
#include "host/db/field_type.h"
#include "host/rtl/set.h"
#include "statement/buffer_list.h"
#include "statement/statement.h"

namespace zerk2 {

enum TIfxCursorType : std::uint8_t {
  ctNormal = 0,          // forward only, row cache
  ctNormalWithHold = 1,  // forward only, stays open across commits, row cache
  ctScroll = 2,          // server-side scrolling, no row cache
  ctScrollWithHold = 3,  // both
};

enum TIfxCountMode : std::uint8_t {
  cmExactly = 0,  // a count reads the whole result into the cache
  cmDirty = 1,    // a count answers with what is known so far
};

// Which cached rows a dataset shows, by their update status.
enum TUpdateRecordType : std::uint8_t {
  rtModified = 0,
  rtInserted = 1,
  rtDeleted = 2,
  rtUnmodified = 3,
};
using TUpdateRecordTypes = host::Set<TUpdateRecordType>;
ZERK2_SET_OPERATORS(TUpdateRecordType)

class TIfxCursor : public TIfxStatement {
 public:
  // A ctNormalWithHold cursor counting cmExactly, showing modified, inserted
  // and unmodified rows, cached updates off.
  explicit TIfxCursor(host::TComponent *AOwner);
  ~TIfxCursor() override;
  TIfxCursor(const TIfxCursor &) = delete;
  TIfxCursor &operator=(const TIfxCursor &) = delete;

  // ---- Declare, open, close -------------------------------------------
  void Init() override;
  // Prepares and describes; for a SELECT or EXECUTE PROCEDURE also allocates
  // the column storage and declares the cursor.  Returns at once while a
  // cursor is declared and the SQL is unchanged.
  void Prepare() override;
  // Frees the prepared statement, the input descriptor and the declared
  // cursor.
  void UnPrepare() override;

  void SetCursorType(TIfxCursorType Value);
  TIfxCursorType GetCursortype() const;
  bool IsScrollCursor() const;
  // True for a non-null Cursor; otherwise raises "SQL-Statement not
  // prepared: <text>" when RaiseError, else returns false.
  bool VerifyCursorHandle(const ifx_cursor_t *Cursor, bool RaiseError) const;

  // Prepares when needed, binds the parameters and opens; a normal cursor
  // starts a fresh, empty row cache.  Refuses a statement that returns no
  // rows ("TIfxCursor.Open: Invalid StatementType").
  void Open();
  // Closes on the server; the row cache stays readable.
  void Close();

  // ---- Fetching --------------------------------------------------------
  // One fetch into the output descriptor; false at the end (status 100).
  bool Fetch(ifx_fetch_dir_t Direction, int Value);
  bool FetchNext();
  bool FetchPrevious();
  bool FetchFirst();
  bool FetchLast();
  bool FetchCurrent();
  bool FetchAbsolute(int N);
  bool FetchRelative(int N);

  // Appends a deep copy of the fetched row to the row cache; its slot index.
  int AddToRecordBuffer();
  // Makes record TargetPos (from 1) available in the row cache, fetching only
  // the rows missing up to it; false when it does not exist.  CurrentPos has
  // no influence.
  bool CursorSeek(int CurrentPos, int TargetPos);
  // Reads to the end.  Normal cursor: caches every remaining row and returns
  // the number of cached rows.  Scroll cursor: returns the number of the last
  // row and goes back to the row it stood on.
  int FetchAll();
  // cmDirty: the count known so far; cmExactly: FetchAll.
  int GetRecordCount();
  // The library's current row number (from 1; 0 before the first row).
  int GetRecordPos() const;

  // ---- Columns and rows ------------------------------------------------
  int GetFieldCount() const;
  // Column Index (from 1) after Prepare: its name, field type and size
  // (declared length for strings, 255 for INTERVAL, sqllen for blobs, else 0).
  void GetFieldDefinition(int Index, std::string &Name, host::TFieldType &FieldType,
                          int &Size) const;
  // Bytes of one row buffer: the column count times the entry size.
  std::uint32_t GetRecordSize() const;
  // Deep-copies record RecNo (a scroll cursor: the row just fetched) into
  // Buffer, releasing what Buffer's entries held first.
  void GetRecordData(ifx_sqlvar_t *Buffer, int RecNo) const;
  // The row itself, no copy: the cached row RecNo, or for RecNo -1 or a
  // scroll cursor the output descriptor's entries.
  ifx_sqlvar_t *GetRecordPointer(int RecNo) const;
  // A zero-filled row buffer of GetRecordSize bytes.
  ifx_sqlvar_t *AllocBuffer() const;
  // Releases a row buffer, all it points to and the array; Buffer ends null.
  void FreeBuffer(ifx_sqlvar_t *&Buffer) const;

  // ---- Row changes and the update record set (cursor_rows.cpp) ---------
  bool StatusVisible(host::TUpdateStatus Status) const;
  TUpdateRecordTypes GetUpdateRecordSet() const { return FUpdateRecordSet; }
  // Stores Value and moves every row to the list its status belongs in.
  void SetUpdateRecordSet(TUpdateRecordTypes Value);
  // Some cached row in either list is not unmodified; false without a cache.
  bool GetUpdatesPending() const;
  // Reverts every changed row of both lists (cached updates on only).
  void CancelUpdates();
  host::TUpdateStatus GetRecordStatus(int RecNo) const;
  TIfxBufferListItem *GetBufferPointer(int RecNo) const;
  // Stores a copy of Buffer as record RecNo.  Cached updates on: the row takes
  // Status, keeps its values from before the first change and is hidden when
  // its status is not shown.  Off: the row mirrors the server, unmodified.
  void UpdateBuffer(const ifx_sqlvar_t *Buffer, int RecNo, host::TUpdateStatus Status);
  // Frees the row (cached updates off, Force, or an inserted row), else marks
  // it deleted and hides it unless deleted rows are shown.  Buffer is unused.
  void DeleteBuffer(const ifx_sqlvar_t *Buffer, int RecNo, bool Force);
  // A copy of Buffer, inserted, becomes record RecNo.
  void InsertBuffer(const ifx_sqlvar_t *Buffer, int RecNo);
  // A copy of Buffer, unmodified, at the end; its slot index.
  int AppendBuffer(const ifx_sqlvar_t *Buffer);
  // Undoes the cached change of record RecNo of the shown (InShownList) or
  // the hidden list: an inserted row is freed, another gets its fetched values
  // back and moves to the list unmodified rows belong in.
  void RevertBuffer(int RecNo, bool InShownList);

  // ---- What the dataset reads and sets ---------------------------------
  bool GetCursorOpen() const { return FCursorOpen; }
  ifx_cursor_t *GetCursorHandle() const { return FCursorHandle; }
  const std::string &GetCursorName() const { return FCursorName; }
  // The shown rows and the hidden rows; null until a normal cursor opens.
  TIfxBufferList *GetBufferList() const { return FBufferList.get(); }
  TIfxBufferList *GetHiddenList() const { return FHiddenList.get(); }
  // The record count as known so far (FRecordCount): the server's estimate
  // after Open, raised as the cache grows; a table sets its exact count.
  int GetKnownRecordCount() const { return FRecordCount; }
  void SetKnownRecordCount(int Value) { FRecordCount = Value; }
  TIfxCountMode GetCountMode() const { return FCountMode; }
  void SetCountMode(TIfxCountMode Value) { FCountMode = Value; }
  bool GetCachedUpdates() const { return FCachedUpdates; }
  void SetCachedUpdates(bool Value) { FCachedUpdates = Value; }

 private:
  // The row cache, or EIfxException naming Operation when there is none.
  TIfxBufferList &row_cache(const char *Operation) const;
  // Moves slot Index of From to the end of To, without copying the row.
  static void move_row(TIfxBufferList &From, int Index, TIfxBufferList &To);
  void free_lists() noexcept;
  // Allocates the storage of every output column; releases it again.
  void allocate_columns();
  void release_columns() noexcept;
  void free_cursor() noexcept;
  // The database's status check of the last call, labelled with Label and
  // the statement text.
  bool check_status(const char *Label);

  std::int32_t FCursorFlags = 0;
  bool FCursorOpen = false;
  ifx_cursor_t *FCursorHandle = nullptr;
  std::string FCursorName;
  std::unique_ptr<TIfxBufferList> FBufferList;
  std::unique_ptr<TIfxBufferList> FHiddenList;
  std::int32_t FRecordCount = 0;
  TIfxCountMode FCountMode = cmExactly;
  TUpdateRecordTypes FUpdateRecordSet{rtModified, rtInserted, rtUnmodified};
  bool FCachedUpdates = false;
  // The output descriptor whose columns this cursor gave storage, so that it
  // is released before the statement hands the descriptor back.
  ifx_sqlda_t *FColumnsOf = nullptr;
};

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_CURSOR_H
