// owned_items.h: internal to host/db, not installed.
//
// Assign between two collections of one class that own their items, as
// TFieldDefs and TParams do: the target drops its items and gets a copy of
// each of the source's, made by AddCopy (which creates an item the target owns
// and assigns the source item to it).
#ifndef ZERK2_HOST_DB_INTERNAL_OWNED_ITEMS_H
#define ZERK2_HOST_DB_INTERNAL_OWNED_ITEMS_H

#include <memory>
#include <vector>

namespace host {
class TPersistent;

namespace internal {

// False when Source is not a collection of the same class: the caller then
// follows TPersistent's rules (AssignTo, or the conversion error).
template <class Collection, class Item, class AddCopy>
bool AssignOwnedItems(Collection &Self, const TPersistent *Source,
                      std::vector<std::unique_ptr<Item>> Collection::*Items, AddCopy Add) {
  const auto *other = dynamic_cast<const Collection *>(Source);
  if (other == nullptr) return false;
  if (other == &Self) return true;
  Self.Clear();
  for (const auto &item : other->*Items) Add(*item);
  return true;
}

}  // namespace internal
}  // namespace host

#endif  // ZERK2_HOST_DB_INTERNAL_OWNED_ITEMS_H
