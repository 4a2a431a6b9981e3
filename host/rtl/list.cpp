/*
 * Keeps an ordered vector of pointers and reports changes through the virtual Notify, which does
 * nothing here. The vector is altered first and Notify runs afterwards, so an override sees the
 * list in its new state. Clear and a shrinking SetCount go through Delete, while Exchange, Move,
 * Sort and Pack send no notification.
 */
#include "host/rtl/list.h"

#include <algorithm>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"

namespace host {

TList::~TList() {
  // A subclass's Notify is gone by now; Clear only empties the slots.
  FList.clear();
}

void TList::Error(const char *Msg, int Data) { throw EListError(Format(Msg, {Data})); }

void TList::check(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
}

int TList::Add(void *Item) {
  FList.push_back(Item);
  if (Item != nullptr) Notify(Item, lnAdded);
  return GetCount() - 1;
}

void TList::Insert(int Index, void *Item) {
  // Index equal to the count is allowed and appends, which is why check is not used: with 3 items,
  // 3 is accepted and 4 raises.
  if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
  FList.insert(FList.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  check(Index);
  void *item = FList[static_cast<std::size_t>(Index)];
  FList.erase(FList.begin() + Index);
  if (item != nullptr) Notify(item, lnDeleted);
}

int TList::Remove(void *Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void *TList::Extract(void *Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  void *item = FList[static_cast<std::size_t>(i)];
  FList.erase(FList.begin() + i);
  Notify(item, lnExtracted);
  return item;
}

void TList::Clear() { SetCount(0); }

int TList::IndexOf(const void *Item) const {
  auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TList::Exchange(int Index1, int Index2) {
  check(Index1);
  check(Index2);
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

// NewIndex is the item's final position, counted after its removal: Move(0, 2) on A B C D first
// leaves B C D, then gives B C A D.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  check(CurIndex);
  check(NewIndex);
  void *item = FList[static_cast<std::size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, item);
}

void TList::Pack() { std::erase(FList, nullptr); }

// Compare also receives null slots. A negative result puts a first, and items that compare equal
// keep their order.
void TList::Sort(const std::function<int(void *, void *)> &Compare) {
  std::stable_sort(FList.begin(), FList.end(), [&](void *a, void *b) { return Compare(a, b) < 0; });
}

void *TList::First() const { return Get(0); }
// On an empty list this asks for index -1, so check raises.
void *TList::Last() const { return Get(GetCount() - 1); }

void *TList::Get(int Index) const {
  check(Index);
  return FList[static_cast<std::size_t>(Index)];
}

void TList::Put(int Index, void *Item) {
  check(Index);
  void *old = FList[static_cast<std::size_t>(Index)];
  // Storing the same pointer again must not report it as deleted, or an override that frees items
  // would free one still in the list.
  if (old == Item) return;
  FList[static_cast<std::size_t>(Index)] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) Error("List count out of bounds (%d)", NewCount);
  if (NewCount >= GetCount()) {
    FList.resize(static_cast<std::size_t>(NewCount), nullptr);
    return;
  }
  // Drop from the end, one at a time, so Notify sees a consistent list.
  while (GetCount() > NewCount) Delete(GetCount() - 1);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error("List capacity out of bounds (%d)", NewCapacity);
  // A smaller value that still covers the count is accepted but releases no storage.
  if (NewCapacity > GetCapacity()) {
    FList.reserve(static_cast<std::size_t>(NewCapacity));
  }
}

void TList::Notify(void *, TListNotification) {}

}  // namespace host
