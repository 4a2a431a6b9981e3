// TComponent: an object with an owner, a name and a component state.
//
// Ownership: a component owns the components whose Owner it is and deletes
// them (last inserted first) when it is destroyed.  Other components that
// asked for FreeNotification are told (Notification with opRemove) before a
// component goes, so they can drop their pointers to it; the owner's
// Notification reaches every component it owns as well.
//
// Destruction: `delete` works everywhere.  csDestroying is set by
// Destroying(), which the destructor calls and which also runs for every
// owned component before any of them goes.  Destroying() is idempotent: a
// derived destructor whose teardown must see csDestroying calls it first;
// host::Free() and FreeDeleter do it for a component that has no owner.
// Destroying() then runs BeforeDestruction() once on the component and on
// everything it owns, while each is still whole, so that the override of
// the most derived class is reached (a destructor reaches only its own
// class): an owner disconnects its connections that way before deleting
// the first component.
//
// Threading: components belong to the thread that created them; nothing here
// locks.
#ifndef ZERK2_HOST_RTL_COMPONENT_H
#define ZERK2_HOST_RTL_COMPONENT_H

#include <memory>
#include <string>
#include <vector>

#include "host/rtl/object.h"
#include "host/rtl/property.h"
#include "host/rtl/set.h"

namespace host {

enum TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

enum TOperation { opInsert, opRemove };

class TComponent;
namespace form_detail {
class Reader;
class Writer;
}  // namespace form_detail

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent *AOwner);
  ~TComponent() override;

  TComponent *GetOwner() const noexcept { return FOwner; }
  const std::string &GetName() const noexcept { return FName; }
  int GetComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  // Raises EListError for an index outside 0..ComponentCount-1.
  TComponent *GetComponent(int Index) const;
  int GetComponentIndex() const;
  TComponentState GetComponentState() const noexcept { return FComponentState; }

  // The owned component with this name (case-insensitive), or nullptr.
  TComponent *FindComponent(const std::string &AName) const;
  // Takes AComponent over from its current owner (if any).
  void InsertComponent(TComponent *AComponent);
  // Gives up ownership; AComponent is then owned by nobody.
  void RemoveComponent(TComponent *AComponent);
  void DestroyComponents();
  void Destroying();

  // Ask to be told (Notification opRemove) when AComponent goes, and tell
  // AComponent when this one goes.  Both sides forget each other on removal.
  void FreeNotification(TComponent *AComponent);
  void RemoveFreeNotification(TComponent *AComponent);

  // Sets the name; it must be empty or an identifier, unique among the
  // owner's components (EComponentError otherwise).
  virtual void SetName(const std::string &NewName);

  ReadOnlyProperty<&TComponent::GetOwner> Owner{this};
  Property<&TComponent::GetName, &TComponent::SetName> Name{this};
  ReadOnlyProperty<&TComponent::GetComponentCount> ComponentCount{this};
  IndexedProperty<&TComponent::GetComponent> Components{this};
  ReadOnlyProperty<&TComponent::GetComponentState> ComponentState{this};
  ReadOnlyProperty<&TComponent::GetComponentIndex> ComponentIndex{this};
  int Tag = 0;

  // Published: Tag (default 0).  The name is the object's header in a form.
  static const TClassInfo &StaticClassInfo();
  const TClassInfo *ClassInfo() const override { return &StaticClassInfo(); }

 protected:
  // Called once on every component of a tree after the whole tree was read;
  // the base clears csLoading.
  virtual void Loaded();
  virtual void Notification(TComponent *AComponent, TOperation Operation);
  virtual void ValidateRename(TComponent *AComponent, const std::string &CurName,
                              const std::string &NewName);
  // The last step of a component that is still whole (see Destruction
  // above); the base does nothing. It must not throw.
  virtual void BeforeDestruction() noexcept {}
  void SetDesigning(bool Value, bool SetChildren = true);
  // For subclasses and streaming: put the component into (or out of) a state.
  void SetComponentStateItem(TComponentStateItem Item, bool On) noexcept;

 private:
  friend class form_detail::Reader;
  friend class form_detail::Writer;

  void Insert(TComponent *AComponent);
  void Remove(TComponent *AComponent);
  void RemoveNotification(TComponent *AComponent);
  void mark_destroying() noexcept;
  void prepare_destruction() noexcept;

  TComponent *FOwner = nullptr;
  bool FDestructionPrepared = false;  // BeforeDestruction has run
  std::string FName;
  std::vector<TComponent *> FComponents;    // owned
  std::vector<TComponent *> FFreeNotifies;  // not owned, two-way links
  TComponentState FComponentState;
};

// Deletes a component after marking it (and what it owns) csDestroying.
void Free(TComponent *AComponent);
struct FreeDeleter {
  void operator()(TComponent *c) const { Free(c); }
};
template <class T>
using OwnedComponent = std::unique_ptr<T, FreeDeleter>;

}  // namespace host

#endif  // ZERK2_HOST_RTL_COMPONENT_H
