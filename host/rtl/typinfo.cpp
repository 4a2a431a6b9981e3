/*
 * Looks up published properties by name and reads or writes them through the accessors stored in
 * their descriptions. A lookup starts at the object's ClassInfo and walks the Parent chain, so the
 * most derived description of a name wins. GetPropValue and SetPropValue share that lookup and
 * raise EReadError for an unknown name, then branch on Kind, because string lists and component
 * references do not go through the plain Get and Set pair.
 */
#include "host/rtl/typinfo.h"

#include "host/rtl/component.h"
#include "host/rtl/format.h"
#include "host/rtl/strings.h"

namespace host {

namespace typinfo_detail {
std::string reference_name(const TComponent *Component) {
  return Component == nullptr ? std::string() : Component->GetName();
}
}  // namespace typinfo_detail

// Returns the position in EnumNames, which serves as the ordinal, so the names must be listed in
// the order of the enumeration values, starting at 0.
int TPropInfo::EnumValue(const std::string &N) const {
  for (std::size_t i = 0; i < EnumNames.size(); ++i) {
    if (SameText(EnumNames[i], N)) return static_cast<int>(i);
  }
  return -1;
}

// Recursion lists the root class first. If a base has A, B and this class has B, C, the result is
// A, this class's B, C. The pointers refer into the OwnProperties vectors, so they are valid only
// while those descriptions live unchanged.
std::vector<const TPropInfo *> TClassInfo::Properties() const {
  std::vector<const TPropInfo *> props;
  if (Parent != nullptr) props = Parent->Properties();
  for (const TPropInfo &p : OwnProperties) {
    bool replaced = false;
    for (auto &existing : props) {
      if (SameText(existing->Name, p.Name)) {
        existing = &p;
        replaced = true;
        break;
      }
    }
    if (!replaced) props.push_back(&p);
  }
  return props;
}

const TPropInfo *TClassInfo::FindProperty(const std::string &PropName) const {
  for (const TClassInfo *c = this; c != nullptr; c = c->Parent) {
    for (const TPropInfo &p : c->OwnProperties) {
      if (SameText(p.Name, PropName)) return &p;
    }
  }
  return nullptr;
}

// Compares addresses, not names, so each class needs a single description object. A class counts
// as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo *Other) const {
  for (const TClassInfo *c = this; c != nullptr; c = c->Parent) {
    if (c == Other) return true;
  }
  return false;
}

const TPropInfo *GetPropInfo(const TObject &Instance, const std::string &PropName) {
  const TClassInfo *info = Instance.ClassInfo();
  return info == nullptr ? nullptr : info->FindProperty(PropName);
}

namespace {
const TPropInfo &need_prop(const TObject &Instance, const std::string &PropName) {
  const TPropInfo *p = GetPropInfo(Instance, PropName);
  if (p == nullptr) {
    throw EReadError(Format("Property %s does not exist in %s", {PropName, Instance.ClassName()}));
  }
  return *p;
}
}  // namespace

Variant GetPropValue(const TObject &Instance, const std::string &PropName) {
  const TPropInfo &p = need_prop(Instance, PropName);
  if (p.Kind == tkStrings) {
    // GetStrings takes a non-const object because it hands out the list itself. The cast is for
    // that signature, and the list is only read here.
    TStrings *s = p.GetStrings(const_cast<TObject &>(Instance));
    return s == nullptr ? Variant() : Variant(s->GetTextStr());
  }
  return p.Get(Instance);
}

void SetPropValue(TObject &Instance, const std::string &PropName, const Variant &Value) {
  const TPropInfo &p = need_prop(Instance, PropName);
  if (!p.IsWritable()) {
    throw EReadError(Format("Property %s is read-only", {PropName}));
  }
  if (p.Kind == tkStrings) {
    // The lines go into the list the object already has, and the list is not replaced. When the
    // getter returns null the value is dropped without an error.
    if (TStrings *s = p.GetStrings(Instance)) s->SetTextStr(Value.AsString());
    return;
  }
  if (p.Kind == tkClass) {
    // By name among the components of the instance's owner; an empty name
    // clears the reference.
    const std::string name = Value.IsNull() || Value.IsEmpty() ? std::string() : Value.AsString();
    TComponent *target = nullptr;
    if (!name.empty()) {
      const auto *self = dynamic_cast<const TComponent *>(&Instance);
      TComponent *owner = self == nullptr ? nullptr : self->GetOwner();
      target = owner == nullptr ? nullptr : owner->FindComponent(name);
      // The owner is tried last, so a component it owns wins over the owner itself when both have
      // that name.
      if (target == nullptr && owner != nullptr && SameText(owner->GetName(), name)) target = owner;
    }
    // Null passes only when the name was empty. An instance that is no component or has no owner
    // can therefore have its reference cleared but not set by name.
    if ((target == nullptr && !name.empty()) || !p.AcceptsReference(target))
      throw EReadError(Format("Invalid property value %s for %s", {name, PropName}));
    p.SetReference(Instance, target);
    return;
  }
  // Only text needs translating into an ordinal. Other values go on to the setter below, which
  // converts them with AsInteger and does not check them against EnumNames.
  if (p.Kind == tkEnumeration && Value.VarType() == varString) {
    int ord = p.EnumValue(Value.AsString());
    if (ord < 0)
      throw EReadError(Format("Invalid property value %s for %s", {Value.AsString(), PropName}));
    p.Set(Instance, Variant(ord));
    return;
  }
  p.Set(Instance, Value);
}

}  // namespace host
