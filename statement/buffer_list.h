// buffer_list.h: the row cache.
//
// TIfxBufferList keeps private copies of the rows a cursor has fetched, in
// fetch order, so that a dataset can move backwards and jump to any row it
// has read although the server cursor only moves forwards.  Each cached row,
// a TIfxBufferListItem, also carries the bookkeeping of cached updates: its
// update status, its values from before its first cached change, and whether
// its change has been sent to the server and waits for CommitUpdates.
//
// Ownership: a list owns the items in its slots; an item owns both of its row
// buffers and everything they point to (row buffers are deep copies, see
// sqlvar_buffer.h).  An item keeps its address for its whole life: moving it
// to another list adds the same pointer there (Add with an item) and removes
// the slot here with dmDeleteItem, without copying.  Datasets use the address
// as a bookmark.
//
// Errors: an index outside the slots fails with the list's EListError and
// changes nothing; exhausted memory raises std::bad_alloc.
//
// Memory: a row added from a fetched row takes one block of the list's own
// pool (item, entries and values together), with the column names shared by
// the list's rows; see buffer_list.cpp.
//
// Threading: none; a list is used by the thread that uses its cursor.
#ifndef ZERK2_STATEMENT_BUFFER_LIST_H
#define ZERK2_STATEMENT_BUFFER_LIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/ifxApi.h"
#include "host/db/db_types.h"
#include "host/rtl/list.h"

namespace zerk2 {

class IfxOwnedPool;

// One cached row: a plain record, allocated by TIfxBufferList::AllocBuffer.
struct TIfxBufferListItem {
  host::TUpdateStatus Status;  // state with respect to cached updates
  bool Applied;                // sent by ApplyUpdates, waiting for CommitUpdates
  ifx_sqlvar_t *Buffer;        // current values, FFieldCount entries
  ifx_sqlvar_t *OldBuffer;     // values before the first cached change, or null
};

enum TIfxBufferDeleteMode {
  dmSetDeleted = 0,         // mark the row deleted, keep it in its slot
  dmDeleteItem = 1,         // remove the slot; the caller keeps the item
  dmDeleteAndFreeItem = 2,  // remove the slot and free the item
};

class TIfxBufferList : public host::TList {
 public:
  explicit TIfxBufferList(int FieldCount);
  ~TIfxBufferList() override;
  TIfxBufferList(const TIfxBufferList &) = delete;
  TIfxBufferList &operator=(const TIfxBufferList &) = delete;

  int FieldCount() const { return FFieldCount; }

  TIfxBufferListItem *Get(int Index) const;
  // Stores Item in slot Index; what the slot held is not freed.
  void Put(int Index, TIfxBufferListItem *Item);

  // Appends a new unmodified item holding a copy of Row.
  int Add(const ifx_sqlvar_t *Row);
  // Appends an existing item (no copy); the list owns it from now on.
  int Add(TIfxBufferListItem *Item);
  // Inserts at Index (0 .. Count) a new inserted item holding a copy of Row.
  void Insert(int Index, const ifx_sqlvar_t *Row);
  void Delete(int Index, TIfxBufferDeleteMode Mode);
  // Replaces the item's values by a copy of Row.  An unmodified item takes
  // Status; with SaveOld, an unmodified or inserted item first keeps its
  // current values as OldBuffer, so OldBuffer always holds the values from
  // before the first cached change.
  void Update(int Index, const ifx_sqlvar_t *Row, bool SaveOld, host::TUpdateStatus Status);
  // Back to the saved values (if any) and usUnmodified; OldBuffer stays.
  void Revert(int Index);
  void DeleteOldCache(int Index);

  // A new detached unmodified item with an empty (zero-filled) row buffer.
  TIfxBufferListItem *AllocBuffer();
  // Releases both row buffers and the item.
  void FreeBuffer(TIfxBufferListItem *Item);

 private:
  TIfxBufferListItem *checked(int Index) const;
  void copy_into(TIfxBufferListItem *Item, const ifx_sqlvar_t *Row);
  ifx_sqlvar_t *copy_of(const ifx_sqlvar_t *Row) const;
  TIfxBufferListItem *row_block(const ifx_sqlvar_t *Row);
  bool in_row_block(const TIfxBufferListItem *Item, const char **End) const;
  void keep_names(const ifx_sqlvar_t *Row);
  bool plan_for(const ifx_sqlvar_t *Row);

  // Where one column's value goes in a row's block, for rows of one shape.
  struct Slot {
    std::uint64_t key = 0;  // sqltype and sqllen
    std::int16_t type = 0;
    bool data = false;  // whether the value and its indicator are set
    bool ind = false;
    bool locator = false;
    std::size_t size = 0;  // bytes of the value copied
    std::size_t offset = 0;
    std::size_t ind_offset = 0;
    const char *source_name = nullptr;  // the source's name last seen to match
  };

  const std::int32_t FFieldCount;
  IfxOwnedPool *FPool = nullptr;  // the rows' blocks; outlives the list while they do
  bool FNoPool = false;           // the allocator gives no owned pools
  bool FNamesTried = false;
  const char *FNames = nullptr;  // the shared names' block, [FNames, FNamesEnd)
  const char *FNamesEnd = nullptr;
  std::vector<char *> FShared;  // per column its shared name, or null
  std::vector<Slot> FPlan;
  std::size_t FPlanSize = 0;
};

}  // namespace zerk2

#endif  // ZERK2_STATEMENT_BUFFER_LIST_H
