// The row cache: slots of TIfxBufferListItem records, each owning deep copies
// of its row.
#include "statement/buffer_list.h"

#include <new>

#include "statement/ifx_memory.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {

TIfxBufferList::TIfxBufferList(int FieldCount) : FFieldCount(FieldCount) {}

TIfxBufferList::~TIfxBufferList() {
  for (int i = 0; i < GetCount(); ++i) {
    auto *item = static_cast<TIfxBufferListItem *>(host::TList::Get(i));
    if (item != nullptr) FreeBuffer(item);
    host::TList::Put(i, nullptr);
  }
}

TIfxBufferListItem *TIfxBufferList::checked(int Index) const {
  // The base list raises EListError for a bad index.
  return static_cast<TIfxBufferListItem *>(host::TList::Get(Index));
}

TIfxBufferListItem *TIfxBufferList::Get(int Index) const { return checked(Index); }

void TIfxBufferList::Put(int Index, TIfxBufferListItem *Item) { host::TList::Put(Index, Item); }

// Copies Row into Target, allocating Target when it has no array yet; what
// Target's entries held is released first.
void TIfxBufferList::copy_into(ifx_sqlvar_t *&Target, const ifx_sqlvar_t *Row) {
  if (Target == nullptr) Target = ifx_alloc_buffer(FFieldCount);
  ifx_move_buffer(Row, Target, FFieldCount, bmmAll, true);
}

TIfxBufferListItem *TIfxBufferList::AllocBuffer() {
  auto *item = static_cast<TIfxBufferListItem *>(ifx_alloc_block(sizeof(TIfxBufferListItem)));
  item->Status = host::usUnmodified;
  item->Applied = false;
  item->OldBuffer = nullptr;
  try {
    item->Buffer = ifx_alloc_buffer(FFieldCount);
  } catch (...) {
    ifx_free_block(item);
    throw;
  }
  return item;
}

void TIfxBufferList::FreeBuffer(TIfxBufferListItem *Item) {
  if (Item == nullptr) return;
  ifx_dealloc_buffer(Item->Buffer, FFieldCount, false);
  ifx_dealloc_buffer(Item->OldBuffer, FFieldCount, false);
  ifx_free_block(Item);
}

int TIfxBufferList::Add(const ifx_sqlvar_t *Row) {
  TIfxBufferListItem *item = AllocBuffer();
  try {
    copy_into(item->Buffer, Row);
    return host::TList::Add(item);
  } catch (...) {
    FreeBuffer(item);
    throw;
  }
}

int TIfxBufferList::Add(TIfxBufferListItem *Item) { return host::TList::Add(Item); }

void TIfxBufferList::Insert(int Index, const ifx_sqlvar_t *Row) {
  // Check the index before anything is allocated, so a bad one changes
  // nothing and leaks nothing.
  if (Index != GetCount()) checked(Index);
  TIfxBufferListItem *item = AllocBuffer();
  item->Status = host::usInserted;
  try {
    copy_into(item->Buffer, Row);
    host::TList::Insert(Index, item);
  } catch (...) {
    FreeBuffer(item);
    throw;
  }
}

void TIfxBufferList::Delete(int Index, TIfxBufferDeleteMode Mode) {
  TIfxBufferListItem *item = checked(Index);
  switch (Mode) {
    case dmSetDeleted:
      if (item != nullptr &&
          (item->Status == host::usUnmodified || item->Status == host::usModified))
        item->Status = host::usDeleted;
      break;
    case dmDeleteItem:
      host::TList::Delete(Index);
      break;
    case dmDeleteAndFreeItem:
      FreeBuffer(item);
      host::TList::Put(Index, nullptr);
      host::TList::Delete(Index);
      break;
  }
}

void TIfxBufferList::Update(int Index, const ifx_sqlvar_t *Row, bool SaveOld,
                            host::TUpdateStatus Status) {
  TIfxBufferListItem *item = checked(Index);
  const host::TUpdateStatus prev = item->Status;
  if (SaveOld && (prev == host::usUnmodified || prev == host::usInserted)) {
    // Build the new saved copy before touching the item, so that running out
    // of memory leaves it as it was.
    ifx_sqlvar_t *saved = nullptr;
    try {
      copy_into(saved, item->Buffer);
    } catch (...) {
      ifx_dealloc_buffer(saved, FFieldCount, false);
      throw;
    }
    ifx_dealloc_buffer(item->OldBuffer, FFieldCount, false);
    item->OldBuffer = saved;
  }
  if (prev == host::usUnmodified) item->Status = Status;
  copy_into(item->Buffer, Row);
}

void TIfxBufferList::Revert(int Index) {
  TIfxBufferListItem *item = checked(Index);
  item->Status = host::usUnmodified;
  if (item->OldBuffer != nullptr) copy_into(item->Buffer, item->OldBuffer);
}

void TIfxBufferList::DeleteOldCache(int Index) {
  TIfxBufferListItem *item = checked(Index);
  ifx_dealloc_buffer(item->OldBuffer, FFieldCount, false);
}

}  // namespace zerk2
