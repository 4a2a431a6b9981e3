/*
 * Maintains the tree of owned components and the two-way notification links between components.
 * Insertion and removal are announced through Notification, which passes from an owner down to
 * what it owns, so pointers can be dropped in time. Destruction runs in fixed stages: the whole
 * tree is marked, each component gets its BeforeDestruction call, linked components are told,
 * owned components are deleted, and last the component leaves its owner.
 */
#include "host/rtl/component.h"

#include <algorithm>

#include "host/rtl/exception.h"
#include "host/rtl/format.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/typinfo.h"

namespace host {

namespace {

bool is_ident(const std::string &s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

void erase_one(std::vector<TComponent *> &v, TComponent *c) {
  if (auto it = std::find(v.begin(), v.end(), c); it != v.end()) v.erase(it);
}

}  // namespace

// The owner announces the insertion while only the TComponent part of this object exists, so a
// derived Notification override is not reached on the new component itself.
TComponent::TComponent(TComponent *AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Tell everybody who holds a pointer to this component.  Each removal
  // changes the list, so always take the last entry afresh.
  while (!FFreeNotifies.empty()) {
    TComponent *other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // The back link goes before the call, so the other side holds no link to this component while
    // its handler runs. The base Notification then clears its csFreeNotification if no links
    // remain.
    erase_one(other->FFreeNotifies, this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // FOwner is already null when the owner is doing the deleting, because DestroyComponents
  // detaches first; this step serves a component deleted on its own.
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent *TComponent::GetComponent(int Index) const {
  if (Index < 0 || Index >= GetComponentCount()) {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  }
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::GetComponentIndex() const {
  if (FOwner == nullptr) return -1;
  auto &list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent *TComponent::FindComponent(const std::string &AName) const {
  // Unnamed components have an empty FName, so without this test an empty name would match the
  // first of them.
  if (AName.empty()) return nullptr;
  for (TComponent *c : FComponents) {
    if (SameText(c->FName, AName)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent *AComponent) {
  if (AComponent == nullptr) return;
  // The name is checked before anything changes: if it clashes here, the component stays with its
  // current owner.
  ValidateRename(AComponent, "", AComponent->FName);
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  // Handlers run while the component is still in the list and still has its owner; it is detached
  // only afterwards.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent *AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent *AComponent) {
  AComponent->FOwner = nullptr;
  erase_one(FComponents, AComponent);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent *last = FComponents.back();
    // Detaching before the delete keeps the child's destructor from calling RemoveComponent on
    // this owner. The last entry is read afresh each round, since a destructor may remove siblings
    // too.
    Remove(last);
    delete last;
  }
}

void TComponent::Destroying() {
  // An owned component marked by its owner's pass returns here when its own destructor runs; the
  // owner's pass also makes its BeforeDestruction call.
  if (FComponentState.contains(csDestroying)) return;
  // Every component of the tree knows it is going before the first one acts
  // on it (a database closing its datasets skips those being destroyed).
  mark_destroying();
  prepare_destruction();
}

void TComponent::mark_destroying() noexcept {
  FComponentState.include(csDestroying);
  for (TComponent *c : FComponents) c->mark_destroying();
}

void TComponent::prepare_destruction() noexcept {
  if (FDestructionPrepared) return;
  // Set before the call, so that a BeforeDestruction that leads back here does not run twice.
  FDestructionPrepared = true;
  BeforeDestruction();
  try {
    // A step may free a component of the list; walk a copy, skipping the gone.
    const std::vector<TComponent *> owned = FComponents;
    for (TComponent *c : owned)
      if (std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
        c->prepare_destruction();
  } catch (...) {
    // Only the copy can fail (out of memory): the destructors still clean up.
  }
}

void TComponent::FreeNotification(TComponent *AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    // The mutual call ends by itself: A adds B and calls B, B adds A and calls A, and A finds B
    // already listed and only sets its flag.
    AComponent->FreeNotification(this);
  }
  FComponentState.include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent) {
  RemoveNotification(AComponent);
  if (AComponent != nullptr) AComponent->RemoveNotification(this);
}

// Drops this side of the link only; RemoveFreeNotification calls it on both components.
void TComponent::RemoveNotification(TComponent *AComponent) {
  erase_one(FFreeNotifies, AComponent);
  if (FFreeNotifies.empty()) FComponentState.exclude(csFreeNotification);
}

void TComponent::SetName(const std::string &NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !is_ident(NewName)) {
    throw EComponentError(Format("'%s' is not a valid component name", {NewName}));
  }
  if (FOwner != nullptr) {
    FOwner->ValidateRename(this, FName, NewName);
  } else {
    // Without an owner there are no siblings to clash with, and the null component makes the base
    // check return at once; the virtual call still lets an override see the rename.
    ValidateRename(nullptr, FName, NewName);
  }
  FName = NewName;
}

void TComponent::ValidateRename(TComponent *AComponent, const std::string &CurName,
                                const std::string &NewName) {
  // A change of case only, such as Edit1 to EDIT1, passes without a search, as the lookup ignores
  // case.
  if (AComponent == nullptr || NewName.empty() || SameText(CurName, NewName)) return;
  if (TComponent *other = FindComponent(NewName); other != nullptr && other != AComponent) {
    throw EComponentError(Format("A component named %s already exists", {NewName}));
  }
}

void TComponent::Loaded() { FComponentState.exclude(csLoading); }

void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
  // The link is cut on both sides before the news is passed down, so an override that does not
  // call the base keeps its link and passes nothing on.
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // Owned components hear about every insertion and removal in their owner,
  // so a component can drop a pointer to a sibling that goes away.  Walk
  // backwards over a copy: a handler may free components.
  std::vector<TComponent *> owned = FComponents;
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    // The copy may hold pointers to components freed by an earlier handler; they are compared with
    // the live list by address and not dereferenced unless found there.
    if (std::find(FComponents.begin(), FComponents.end(), *it) != FComponents.end()) {
      (*it)->Notification(AComponent, Operation);
    }
  }
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentStateItem(csDesigning, Value);
  if (SetChildren) {
    for (TComponent *c : FComponents) c->SetDesigning(Value, true);
  }
}

void TComponent::SetComponentStateItem(TComponentStateItem Item, bool On) noexcept {
  if (On) {
    FComponentState.include(Item);
  } else {
    FComponentState.exclude(Item);
  }
}

void Free(TComponent *AComponent) {
  if (AComponent == nullptr) return;
  AComponent->Destroying();
  delete AComponent;
}

}  // namespace host

namespace host {

const TClassInfo &TComponent::StaticClassInfo() {
  static const TClassInfo info =
      ClassBuilder<TComponent>("TComponent", nullptr).Published("Tag", &TComponent::Tag).Default(0);
  return info;
}

}  // namespace host
