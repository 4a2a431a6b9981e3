// TList: an ordered list of untyped pointers with index checking.
//
// The list never owns what its slots point at.  Subclasses that do (a row
// cache, for example) free their items in Notify or in their destructor.
// Indexes count from 0; a bad index raises EListError "List index out of
// bounds (%d)".  Not synchronised.
#ifndef ZERK2_HOST_RTL_LIST_H
#define ZERK2_HOST_RTL_LIST_H

#include <functional>
#include <vector>

#include "host/rtl/object.h"
#include "host/rtl/property.h"

namespace host {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject {
 public:
  TList() = default;
  ~TList() override;

  int Add(void *Item);
  void Insert(int Index, void *Item);  // Index may be Count
  void Delete(int Index);
  // Removes the first slot holding Item; returns its index or -1.
  int Remove(void *Item);
  // Removes Item without "deleting" it (Notify gets lnExtracted).
  void *Extract(void *Item);
  virtual void Clear();
  int IndexOf(const void *Item) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Pack();  // drops nil slots
  void Sort(const std::function<int(void *, void *)> &Compare);
  void *First() const;
  void *Last() const;

  void *Get(int Index) const;
  void Put(int Index, void *Item);
  int GetCount() const noexcept { return static_cast<int>(FList.size()); }
  // Growing fills with nil slots; shrinking drops slots (Notify lnDeleted).
  void SetCount(int NewCount);
  int GetCapacity() const noexcept { return static_cast<int>(FList.capacity()); }
  void SetCapacity(int NewCapacity);
  void *const *List() const noexcept { return FList.data(); }

  Property<&TList::GetCount, &TList::SetCount> Count{this};
  Property<&TList::GetCapacity, &TList::SetCapacity> Capacity{this};
  IndexedProperty<&TList::Get, &TList::Put> Items{this};
  void *operator[](int Index) const { return Get(Index); }

 protected:
  virtual void Notify(void *Ptr, TListNotification Action);
  [[noreturn]] static void Error(const char *Msg, int Data);

 private:
  void check(int Index) const;
  std::vector<void *> FList;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_LIST_H
