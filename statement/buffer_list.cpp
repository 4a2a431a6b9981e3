// The row cache: slots of TIfxBufferListItem records, each owning deep copies
// of its row.
//
// A row added from a fetched row lives in one block of the list's own pool:
// the item, then its entry array, then every value and indicator, with the
// column names shared by the list (one copy, kept in the pool).  Such a row
// still follows the rules of every row buffer: each value, indicator and
// name may be released on its own (releasing a pointer inside the row's
// block releases nothing; the block goes with the item), and an update gives
// the row a new entry array of separate blocks, as any row buffer has.  Rows
// too big for one block, and every row where the allocator cannot own a
// pool (the sanitizer build), are made of separate blocks.
#include "statement/buffer_list.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "statement/ifx_memory.h"
#include "statement/internal/value_copy_p.h"
#include "statement/sqlvar_buffer.h"

namespace zerk2 {
namespace {

using detail::is_locator_type;

// Alignment of a value's copy inside a row's block.
std::size_t alignment_of(int sqltype) {
  switch (sqltype) {
    case SQLFLOAT:
    case SQLBYTES:
    case SQLTEXT:
      return 8;
    case SQLINT:
    case SQLSERIAL:
    case SQLDATE:
    case SQLSMFLOAT:
      return 4;
    case SQLSMINT:
    case SQLDECIMAL:
    case SQLMONEY:
    case SQLDTIME:
    case SQLINTERVAL:
      return 2;
    default:
      return 1;
  }
}

constexpr std::size_t kAlignments[] = {8, 4, 2, 1};

constexpr std::size_t kHead = (sizeof(TIfxBufferListItem) + 7) & ~std::size_t{7};

ifx_sqlvar_t *entries_of(TIfxBufferListItem *item) {
  return reinterpret_cast<ifx_sqlvar_t *>(reinterpret_cast<char *>(item) + kHead);
}

// Releases what the entries hold outside [begin, end) (a row's block) and
// outside the shared names [names, names_end): blocks given to them after
// the row was made, and locator contents.
void release_outside(ifx_sqlvar_t *entries, int count, const char *begin, const char *end,
                     const char *names, const char *names_end) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(begin);
  const auto span = static_cast<std::uintptr_t>(end - begin);
  const auto names_base = reinterpret_cast<std::uintptr_t>(names);
  const auto names_span = static_cast<std::uintptr_t>(names_end - names);
  // Null lies outside every range, so it is told apart on its own.
  auto outside = [&](const void *p) {
    return p != nullptr && reinterpret_cast<std::uintptr_t>(p) - base >= span;
  };
  for (int i = 0; i < count; ++i) {
    ifx_sqlvar_t &var = entries[i];
    if (outside(var.sqldata) || (var.sqldata != nullptr && is_locator_type(var.sqltype)))
      ifx_free_value(var);
    if (outside(var.sqlind)) ifx_free_block(var.sqlind);
    if (outside(var.sqlname) &&
        reinterpret_cast<std::uintptr_t>(var.sqlname) - names_base >= names_span)
      ifx_free_block(var.sqlname);
  }
}

// Short copies inline: most values are a few bytes, where a library call
// costs more than the copy.
inline void copy_value(char *dst, const char *src, std::size_t n) {
  if (n > 32) {
    std::memcpy(dst, src, n);
  } else if (n >= 16) {
    std::uint64_t a[2], b[2];
    std::memcpy(a, src, 16);
    std::memcpy(b, src + n - 16, 16);
    std::memcpy(dst, a, 16);
    std::memcpy(dst + n - 16, b, 16);
  } else if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
  }
}

// sqltype and sqllen of an entry in one word (sqlflags, between them,
// masked out).
inline std::uint64_t shape_key(const ifx_sqlvar_t &var) {
  static_assert(offsetof(ifx_sqlvar_t, sqltype) == 0 && offsetof(ifx_sqlvar_t, sqlflags) == 2 &&
                offsetof(ifx_sqlvar_t, sqllen) == 4);
  std::uint64_t head;
  std::memcpy(&head, &var, sizeof head);
  constexpr std::uint64_t kMask =
      std::endian::native == std::endian::little ? 0xFFFFFFFF0000FFFFull : 0xFFFF0000FFFFFFFFull;
  return head & kMask;
}

}  // namespace

TIfxBufferList::TIfxBufferList(int FieldCount) : FFieldCount(FieldCount) {}

TIfxBufferList::~TIfxBufferList() {
  for (int i = 0; i < GetCount(); ++i) {
    auto *item = static_cast<TIfxBufferListItem *>(host::TList::Get(i));
    if (item != nullptr) FreeBuffer(item);
    host::TList::Put(i, nullptr);
  }
  // Items moved to other lists keep the pool (and the names) alive.
  ifx_pool_release(FPool);
}

TIfxBufferListItem *TIfxBufferList::checked(int Index) const {
  // The base list raises EListError for a bad index.
  return static_cast<TIfxBufferListItem *>(host::TList::Get(Index));
}

TIfxBufferListItem *TIfxBufferList::Get(int Index) const { return checked(Index); }

void TIfxBufferList::Put(int Index, TIfxBufferListItem *Item) { host::TList::Put(Index, Item); }

bool TIfxBufferList::in_row_block(const TIfxBufferListItem *Item, const char **End) const {
  std::size_t size = 0;
  if (ifx_pool_of(Item, &size) == nullptr) return false;
  *End = reinterpret_cast<const char *>(Item) + size;
  return true;
}

// Copies Row into the item's values, releasing what they held.  A row in
// one block moves to a new entry array of separate blocks.
void TIfxBufferList::copy_into(TIfxBufferListItem *Item, const ifx_sqlvar_t *Row) {
  const char *end = nullptr;
  if (Item->Buffer != entries_of(Item) || !in_row_block(Item, &end)) {
    ifx_move_buffer(Row, Item->Buffer, FFieldCount, bmmAll, true);
    return;
  }
  ifx_sqlvar_t *fresh = copy_of(Row);
  release_outside(Item->Buffer, FFieldCount, reinterpret_cast<const char *>(Item), end, FNames,
                  FNamesEnd);
  std::memset(static_cast<void *>(Item->Buffer), 0,
              static_cast<std::size_t>(FFieldCount) * sizeof(ifx_sqlvar_t));
  Item->Buffer = fresh;
}

// A new entry array of separate blocks holding a copy of Row.
ifx_sqlvar_t *TIfxBufferList::copy_of(const ifx_sqlvar_t *Row) const {
  ifx_sqlvar_t *copy = ifx_alloc_buffer(FFieldCount);
  try {
    ifx_move_buffer(Row, copy, FFieldCount, bmmAll, false);
  } catch (...) {
    ifx_dealloc_buffer(copy, FFieldCount, false);
    throw;
  }
  return copy;
}

// The list's copy of the names of Row, when they fit a block: rows whose
// names are the same share them.
void TIfxBufferList::keep_names(const ifx_sqlvar_t *Row) {
  FNamesTried = true;
  std::size_t size = 16;  // no name starts a block, so none is ever released
  for (int i = 0; i < FFieldCount; ++i)
    if (Row[i].sqlname != nullptr) size += std::strlen(Row[i].sqlname) + 1;
  if (size > kIfxPoolMaxBlock) return;
  char *block = static_cast<char *>(ifx_pool_alloc(FPool, size, true));
  char *at = block + 16;
  FNames = at;
  FNamesEnd = block + size;
  for (int i = 0; i < FFieldCount; ++i) {
    const char *name = Row[i].sqlname;
    if (name == nullptr) continue;
    const std::size_t len = std::strlen(name);
    std::memcpy(at, name, len + 1);
    FShared[static_cast<std::size_t>(i)] = at;
    at += len + 1;
  }
}

// Where each value of a row of Row's shape goes in its block: worked out
// once and used while rows keep the shape (types, lengths, which pointers
// are set), as the rows of one cursor do.  False when such a row does not
// fit one block.
bool TIfxBufferList::plan_for(const ifx_sqlvar_t *Row) {
  const auto n = static_cast<std::size_t>(FFieldCount);
  if (FPlan.size() == n) {
    std::uint64_t differ = 0;
    const Slot *plan = FPlan.data();
    for (std::size_t i = 0; i < n; ++i) {
      const ifx_sqlvar_t &v = Row[i];
      differ |= (shape_key(v) ^ plan[i].key) |
                static_cast<std::uint64_t>((v.sqldata != nullptr) != plan[i].data) |
                static_cast<std::uint64_t>((v.sqlind != nullptr) != plan[i].ind);
    }
    if (differ == 0) return FPlanSize <= kIfxPoolMaxBlock;
  }
  FPlan.assign(n, Slot{});
  std::size_t at = kHead + n * sizeof(ifx_sqlvar_t);
  for (std::size_t i = 0; i < n; ++i) {
    const ifx_sqlvar_t &v = Row[i];
    Slot &slot = FPlan[i];
    slot.key = shape_key(v);
    slot.type = v.sqltype;
    slot.data = v.sqldata != nullptr;
    slot.ind = v.sqlind != nullptr;
    slot.locator = is_locator_type(v.sqltype);
    slot.size = v.sqldata != nullptr ? ifx_value_size(v) : 0;
  }
  // The most aligned values first, then the indicators.
  for (std::size_t align : kAlignments) {
    for (std::size_t i = 0; i < n; ++i) {
      Slot &slot = FPlan[i];
      if (!slot.data || alignment_of(slot.type) != align) continue;
      at = (at + align - 1) / align * align;
      slot.offset = at;
      at += detail::value_copy_size(Row[i]);
    }
  }
  at = (at + 1) & ~std::size_t{1};
  for (std::size_t i = 0; i < n; ++i) {
    Slot &slot = FPlan[i];
    if (!slot.ind) continue;
    slot.ind_offset = at;
    at += sizeof(int16_t);
  }
  FPlanSize = at;
  return FPlanSize <= kIfxPoolMaxBlock;
}

// A new unmodified item holding a copy of Row in one block of the list's
// pool, or null when the row does not fit one (it is then made the other
// way).
TIfxBufferListItem *TIfxBufferList::row_block(const ifx_sqlvar_t *Row) {
  if (FPool == nullptr) {
    if (FNoPool) return nullptr;
    FPool = ifx_pool_create();
    if (FPool == nullptr) {
      FNoPool = true;
      return nullptr;
    }
    FShared.assign(static_cast<std::size_t>(FFieldCount), nullptr);
  }
  if (!FNamesTried) keep_names(Row);
  if (!plan_for(Row)) return nullptr;

  char *block = static_cast<char *>(ifx_pool_alloc(FPool, FPlanSize));
  auto *item = reinterpret_cast<TIfxBufferListItem *>(block);
  item->Status = host::usUnmodified;
  item->Applied = false;
  item->OldBuffer = nullptr;
  item->Buffer = entries_of(item);
  ifx_sqlvar_t *to = item->Buffer;
  const auto n = static_cast<std::size_t>(FFieldCount);
  // Every field of the entries as the source has them, then pointers of
  // their own, entry by entry.
  std::memcpy(static_cast<void *>(to), Row, n * sizeof(ifx_sqlvar_t));
  std::size_t i = 0;
  try {
    for (; i < n; ++i) {
      const ifx_sqlvar_t &from = Row[i];
      Slot &slot = FPlan[i];
      ifx_sqlvar_t &var = to[i];
      var.sqldata = nullptr;
      var.sqlind = nullptr;
      var.sqlname = nullptr;
      if (slot.data) {
        char *value = block + slot.offset;
        copy_value(value, from.sqldata, slot.size);
        var.sqldata = value;
        if (slot.locator) {
          // The copy's content buffer is exactly its content; a source that
          // asked the runtime to allocate (loc_bufsize -1) must not pass
          // that on.
          auto *loc = reinterpret_cast<ifx_loc_t *>(value);
          const auto *source = reinterpret_cast<const ifx_loc_t *>(from.sqldata);
          loc->loc_buffer = nullptr;
          loc->loc_bufsize = 0;
          if (source->loc_size > 0 && source->loc_buffer != nullptr) {
            const auto len = static_cast<std::size_t>(source->loc_size);
            loc->loc_buffer = static_cast<char *>(ifx_alloc_block(len));
            std::memcpy(loc->loc_buffer, source->loc_buffer, len);
            loc->loc_bufsize = source->loc_size;
          }
        }
      }
      if (slot.ind) {
        auto *ind = reinterpret_cast<int16_t *>(block + slot.ind_offset);
        *ind = *from.sqlind;
        var.sqlind = ind;
      }
      if (from.sqlname != nullptr) {
        char *shared = FShared.empty() ? nullptr : FShared[i];
        if (shared != nullptr &&
            (from.sqlname == slot.source_name || std::strcmp(from.sqlname, shared) == 0)) {
          slot.source_name = from.sqlname;
          var.sqlname = shared;
        } else {
          const std::size_t len = std::strlen(from.sqlname);
          char *name = static_cast<char *>(ifx_alloc_block(len + 1));
          std::memcpy(name, from.sqlname, len);
          var.sqlname = name;
        }
      }
    }
  } catch (...) {
    // Entries not reached still hold the source's pointers.
    for (std::size_t k = i + 1; k < n; ++k) {
      to[k].sqldata = nullptr;
      to[k].sqlind = nullptr;
      to[k].sqlname = nullptr;
    }
    release_outside(to, FFieldCount, block, block + FPlanSize, FNames, FNamesEnd);
    ifx_free_block(block);
    throw;
  }
  return item;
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
  ifx_dealloc_buffer(Item->OldBuffer, FFieldCount, false);
  const char *end = nullptr;
  if (!in_row_block(Item, &end)) {
    ifx_dealloc_buffer(Item->Buffer, FFieldCount, false);
    ifx_free_block(Item);
    return;
  }
  // A row of one block, maybe of another list (moved here): what its
  // entries hold outside the block goes first.  Names of the list that made
  // the row lie in a kept block of its pool and are never released.
  const char *begin = reinterpret_cast<const char *>(Item);
  if (Item->Buffer != entries_of(Item)) ifx_dealloc_buffer(Item->Buffer, FFieldCount, false);
  release_outside(entries_of(Item), FFieldCount, begin, end, FNames, FNamesEnd);
  ifx_free_block(Item);
}

int TIfxBufferList::Add(const ifx_sqlvar_t *Row) {
  TIfxBufferListItem *item = row_block(Row);
  if (item == nullptr) {
    item = AllocBuffer();
    try {
      ifx_move_buffer(Row, item->Buffer, FFieldCount, bmmAll, true);
    } catch (...) {
      FreeBuffer(item);
      throw;
    }
  }
  try {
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
    ifx_move_buffer(Row, item->Buffer, FFieldCount, bmmAll, true);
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
    ifx_sqlvar_t *saved = copy_of(item->Buffer);
    ifx_dealloc_buffer(item->OldBuffer, FFieldCount, false);
    item->OldBuffer = saved;
  }
  if (prev == host::usUnmodified) item->Status = Status;
  copy_into(item, Row);
}

void TIfxBufferList::Revert(int Index) {
  TIfxBufferListItem *item = checked(Index);
  item->Status = host::usUnmodified;
  if (item->OldBuffer != nullptr) copy_into(item, item->OldBuffer);
}

void TIfxBufferList::DeleteOldCache(int Index) {
  TIfxBufferListItem *item = checked(Index);
  ifx_dealloc_buffer(item->OldBuffer, FFieldCount, false);
}

}  // namespace zerk2
