// Published properties known by name, and the class descriptions that carry
// them.
//
// A class with published properties describes itself once, in a static
// function, and points ClassInfo() at it:
//
//   class TIDatabase : public TIfxConnection {
//     ZERK2_PUBLISHED(TIDatabase)
//     ...
//   };
//   const host::TClassInfo& TIDatabase::StaticClassInfo() {
//     static const host::TClassInfo info =
//         host::ClassBuilder<TIDatabase>("TIDatabase", &TIfxConnection::StaticClassInfo())
//             .Published("Exclusive", &TIDatabase::FExclusiveOpen)
//             .Published("DatabaseName", &TIDatabase::GetDatabaseName,
//             &TIDatabase::SetDatabaseName) .Published("IsolationLevel", &TIDatabase::FIsoLevel,
//             &TIDatabase::SetIsoLevel,
//                        {"ilDirtyRead", "ilRepeatableRead", "ilCommittedRead"})
//             .Published("Password", &TIDatabase::FPassword).Stored(false)
//             .Strings("DBEnvironment", &TIDatabase::GetDBEnvironment,
//             &TIDatabase::SetDBEnvironment) .ReadOnly("AnsiDatabase", &TIDatabase::AnsiDatabase);
//     return info;
//   }
//
// Properties come in declaration order, base class first; a class's own
// property of the same name replaces the base's in place.  A getter or a
// setter is either a member function or a data member.  A property without
// Default() is always written; with one, it is written only when its value
// differs.  Descriptions are immutable once built and may be read from any
// thread.
#ifndef ZERK2_HOST_RTL_TYPINFO_H
#define ZERK2_HOST_RTL_TYPINFO_H

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "host/rtl/exception.h"
#include "host/rtl/object.h"
#include "host/rtl/sysutils.h"
#include "host/rtl/variant.h"

namespace host {

class TComponent;
class TStrings;

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkInt64,
  tkEnumeration,
  tkBool,
  tkFloat,
  tkString,
  tkStrings,
  tkClass,  // a reference to another component, streamed as its name
  tkMethod  // an event: listed, but code is assigned by the program, never streamed
};

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  std::vector<std::string> EnumNames;  // tkEnumeration: name of each ordinal
  std::function<Variant(const TObject &)> Get;
  std::function<void(TObject &, const Variant &)> Set;  // empty: read-only
  std::function<TStrings *(TObject &)> GetStrings;      // tkStrings: the list object itself
  std::function<bool(const TObject &)> StoredFn;        // empty: stored
  std::optional<Variant> Default;
  // tkClass: the referenced component (nullptr for none), its assignment,
  // and whether a component is of the class the property takes.  Get gives
  // the referenced component's name.
  std::function<TComponent *(const TObject &)> GetReference;
  std::function<void(TObject &, TComponent *)> SetReference;
  std::function<bool(TComponent *)> AcceptsReference;

  bool IsWritable() const {
    if (Kind == tkStrings) return static_cast<bool>(GetStrings);
    if (Kind == tkClass) return static_cast<bool>(SetReference);
    return static_cast<bool>(Set);
  }
  bool IsStored(const TObject &Instance) const { return !StoredFn || StoredFn(Instance); }
  // Ordinal of an enumeration name (case-insensitive), or -1.
  int EnumValue(const std::string &Name) const;
};

class TClassInfo {
 public:
  std::string Name;
  const TClassInfo *Parent = nullptr;
  // Creates an instance with the given owner; empty for classes that cannot
  // be created by name (abstract ones).
  std::function<TComponent *(TComponent *Owner)> Create;
  std::type_index Type = typeid(void);
  std::vector<TPropInfo> OwnProperties;

  // Every published property, base class first.
  std::vector<const TPropInfo *> Properties() const;
  const TPropInfo *FindProperty(const std::string &PropName) const;  // case-insensitive
  bool InheritsFrom(const TClassInfo *Other) const;
  bool IsClass(const std::type_info &T) const { return Type == std::type_index(T); }
};

namespace typinfo_detail {

template <class T>
constexpr TTypeKind kind_of() {
  if constexpr (std::is_same_v<T, bool>) {
    return tkBool;
  } else if constexpr (std::is_enum_v<T>) {
    return tkEnumeration;
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
    return tkInteger;
  } else if constexpr (std::is_integral_v<T>) {
    return tkInt64;
  } else if constexpr (std::is_floating_point_v<T>) {
    return tkFloat;
  } else if constexpr (std::is_convertible_v<T, std::string>) {
    return tkString;
  } else {
    return tkUnknown;
  }
}

template <class T>
Variant to_variant(const T &v) {
  if constexpr (std::is_enum_v<T>) {
    return Variant(static_cast<int>(v));
  } else if constexpr (std::is_convertible_v<T, std::string> && !std::is_arithmetic_v<T>) {
    return Variant(std::string(v));
  } else {
    return Variant(v);
  }
}

template <class T>
T from_variant(const Variant &v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v.AsBool();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(v.AsInteger());
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
    return static_cast<T>(v.AsInteger());
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(v.AsInt64());
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v.AsDouble());
  } else {
    return T(v.AsString());
  }
}

template <class M>
struct member_value;
template <class C, class V>
struct member_value<V C::*> {
  using type = std::remove_cvref_t<V>;
};
template <class C, class R>
struct member_value<R (C::*)() const> {
  using type = std::remove_cvref_t<R>;
};
template <class C, class R>
struct member_value<R (C::*)() const noexcept> {
  using type = std::remove_cvref_t<R>;
};

// A pointer to a component class: a property that references a component.
template <class V>
constexpr bool is_reference_v =
    std::is_pointer_v<V> &&std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>;

// The name of a referenced component (out of line: TComponent is only
// declared here).
std::string reference_name(const TComponent *Component);

template <class T, class G>
decltype(auto) read(T &obj, G g) {
  if constexpr (std::is_member_function_pointer_v<G>) {
    return (obj.*g)();
  } else {
    return obj.*g;
  }
}

template <class T, class S, class V>
void write(T &obj, S s, V &&v) {
  if constexpr (std::is_member_function_pointer_v<S>) {
    (obj.*s)(std::forward<V>(v));
  } else {
    obj.*s = std::forward<V>(v);
  }
}

}  // namespace typinfo_detail

template <class T>
class ClassBuilder {
 public:
  ClassBuilder(std::string Name, const TClassInfo *Parent) {
    info_.Name = std::move(Name);
    info_.Parent = Parent;
    info_.Type = std::type_index(typeid(T));
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent *>) {
      info_.Create = [](TComponent *Owner) -> TComponent * { return new T(Owner); };
    }
  }

  // A read-write property: getter and setter may each be a member function
  // or a data member.  EnumNames name the ordinals of an enumeration type.
  template <class G, class S>
  ClassBuilder &Published(std::string Name, G Getter, S Setter,
                          std::initializer_list<std::string> EnumNames = {}) {
    using V = typename typinfo_detail::member_value<G>::type;
    if constexpr (typinfo_detail::is_reference_v<V>) {
      return add(make_reference<V>(std::move(Name), Getter, Setter));
    } else {
      TPropInfo p = make<V>(std::move(Name), Getter, EnumNames);
      p.Set = [Setter](TObject &o, const Variant &v) {
        typinfo_detail::write(static_cast<T &>(o), Setter, typinfo_detail::from_variant<V>(v));
      };
      return add(std::move(p));
    }
  }
  // A property backed by one data member for both directions.
  template <class V, class C>
  requires(std::is_base_of_v<C, T> && !std::is_function_v<V>) ClassBuilder &Published(
      std::string Name, V C::*Field, std::initializer_list<std::string> EnumNames = {}) {
    return Published(std::move(Name), Field, Field, EnumNames);
  }
  template <class G>
  ClassBuilder &ReadOnly(std::string Name, G Getter,
                         std::initializer_list<std::string> EnumNames = {}) {
    using V = typename typinfo_detail::member_value<G>::type;
    return add(make<V>(std::move(Name), Getter, EnumNames));
  }
  // A string-list property: streamed as its lines, read into the list object
  // the getter returns.  The setter (copying lines) is used by Assign-style
  // callers and may be omitted.
  template <class G>
  ClassBuilder &Strings(std::string Name, G Getter) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = tkStrings;
    p.GetStrings = [Getter](TObject &o) -> TStrings * {
      return typinfo_detail::read(static_cast<T &>(o), Getter);
    };
    return add(std::move(p));
  }
  template <class G, class S>
  ClassBuilder &Strings(std::string Name, G Getter, S) {
    return Strings(std::move(Name), Getter);
  }
  // An event: listed among the published properties in its place, neither
  // written to a stored form nor read from one. Get tells whether a handler
  // is assigned (a Boolean).
  template <class E, class C>
  requires std::is_base_of_v<C, T> ClassBuilder &Event(std::string Name, E C::*Handler) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = tkMethod;
    p.Get = [Handler](const TObject &o) {
      return Variant(static_cast<bool>(static_cast<const T &>(o).*Handler));
    };
    p.StoredFn = [](const TObject &) { return false; };
    return add(std::move(p));
  }

  // Modifiers of the property added last.
  ClassBuilder &Stored(bool Value) {
    last().StoredFn = [Value](const TObject &) { return Value; };
    return *this;
  }
  template <class F>
  requires std::is_invocable_r_v<bool, F, const T &> ClassBuilder &Stored(F Predicate) {
    last().StoredFn = [Predicate](const TObject &o) {
      return Predicate(static_cast<const T &>(o));
    };
    return *this;
  }
  ClassBuilder &Default(const Variant &Value) {
    last().Default = Value;
    return *this;
  }
  ClassBuilder &NoCreate() {
    info_.Create = nullptr;
    return *this;
  }

  // The builder is a temporary of the initialisation; its content moves out.
  operator TClassInfo() { return std::move(info_); }  // NOLINT
  TClassInfo Build() { return std::move(info_); }

 private:
  // A component reference: the setter takes the component cast to the
  // property's class, after AcceptsReference said it fits.
  template <class V, class G, class S>
  TPropInfo make_reference(std::string Name, G Getter, S Setter) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = tkClass;
    p.GetReference = [Getter](const TObject &o) -> TComponent * {
      return typinfo_detail::read(static_cast<const T &>(o), Getter);
    };
    p.Get = [Getter](const TObject &o) -> Variant {
      return Variant(
          typinfo_detail::reference_name(typinfo_detail::read(static_cast<const T &>(o), Getter)));
    };
    p.SetReference = [Setter](TObject &o, TComponent *c) {
      typinfo_detail::write(static_cast<T &>(o), Setter, dynamic_cast<V>(c));
    };
    p.AcceptsReference = [](TComponent *c) {
      return c == nullptr || dynamic_cast<V>(c) != nullptr;
    };
    return p;
  }

  template <class V, class G>
  TPropInfo make(std::string Name, G Getter, std::initializer_list<std::string> EnumNames) {
    TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = typinfo_detail::kind_of<V>();
    static_assert(typinfo_detail::kind_of<V>() != tkUnknown, "type cannot be published");
    p.EnumNames = EnumNames;
    p.Get = [Getter](const TObject &o) -> Variant {
      return typinfo_detail::to_variant(typinfo_detail::read(static_cast<const T &>(o), Getter));
    };
    return p;
  }
  ClassBuilder &add(TPropInfo p) {
    info_.OwnProperties.push_back(std::move(p));
    return *this;
  }
  TPropInfo &last() {
    if (info_.OwnProperties.empty()) throw EInvalidOperation("no property to modify");
    return info_.OwnProperties.back();
  }

  TClassInfo info_;
};

// Reading and writing a published property of an instance by name; EPropertyError
// style failures raise EReadError naming the class and property.
const TPropInfo *GetPropInfo(const TObject &Instance, const std::string &PropName);
Variant GetPropValue(const TObject &Instance, const std::string &PropName);
void SetPropValue(TObject &Instance, const std::string &PropName, const Variant &Value);
// Text forms of a value as the form files write them: 'quoted', True,
// enumeration names, numbers.
std::string GetPropText(const TObject &Instance, const TPropInfo &Prop);

}  // namespace host

// Declares the published description of a class; leaves access public.
#define ZERK2_PUBLISHED(Class)                        \
 public:                                              \
  static const ::host::TClassInfo &StaticClassInfo(); \
  const ::host::TClassInfo *ClassInfo() const override { return &StaticClassInfo(); }

#endif  // ZERK2_HOST_RTL_TYPINFO_H
