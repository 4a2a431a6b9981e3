// host::Property: a published-style property member bound to its owner's
// accessors, so that component code reads like `db->Connected = true;`.
//
// Reading: a property converts to its value (`std::string name =
// db.DatabaseName;`, `if (db.Connected)`), and get() reads it where no type
// is named: `auto name = db.DatabaseName.get();`. `auto x = db.DatabaseName;`
// does not compile, as a property is not a value one can copy.
//
// Lifetime: a property lives inside its owner and holds a non-owning pointer
// to it; it is neither copyable nor movable, so it can never outlive or point
// at the wrong owner.  Threading: it adds nothing to the owner's rules.
#ifndef ZERK2_HOST_RTL_PROPERTY_H
#define ZERK2_HOST_RTL_PROPERTY_H

#include <concepts>
#include <ostream>
#include <type_traits>
#include <utility>

namespace host {

namespace property_detail {

template <class M>
struct Getter;
template <class O, class R>
struct Getter<R (O::*)() const> {
  using Owner = O;
  using Value = std::remove_cvref_t<R>;
};
template <class O, class R>
struct Getter<R (O::*)() const noexcept> {
  using Owner = O;
  using Value = std::remove_cvref_t<R>;
};

template <class M>
struct Setter;
template <class O, class A>
struct Setter<void (O::*)(A)> {
  using Owner = O;
};
template <class O, class A>
struct Setter<void (O::*)(A) noexcept> {
  using Owner = O;
};

template <class M>
struct IndexedGetter;
template <class O, class R, class I>
struct IndexedGetter<R (O::*)(I) const> {
  using Owner = O;
  using Value = std::remove_cvref_t<R>;
  using Index = std::remove_cvref_t<I>;
};

template <class T>
concept Streamable = requires(std::ostream &os, const T &v) {
  os << v;
};

// Lets `prop->member` reach the members of a value returned by copy.
template <class T>
struct ArrowProxy {
  T value;
  const T *operator->() const { return &value; }
};

}  // namespace property_detail

// Read-only property: `ReadOnlyProperty<&TStrings::GetCount> Count{this};`
template <auto GetterFn>
class ReadOnlyProperty {
 protected:
  using Traits = property_detail::Getter<decltype(GetterFn)>;

 public:
  using Owner = typename Traits::Owner;
  using Value = typename Traits::Value;

  explicit ReadOnlyProperty(const Owner *owner) noexcept : owner_(owner) {}
  ReadOnlyProperty(const ReadOnlyProperty &) = delete;
  ReadOnlyProperty &operator=(const ReadOnlyProperty &) = delete;

  Value get() const { return (owner_->*GetterFn)(); }
  operator Value() const { return get(); }  // NOLINT: implicit read is the point

  // Pointer-valued properties (`q->SQL->Add(...)`) and value-typed ones
  // (`c->ComponentState->contains(csReading)`).
  auto operator->() const {
    if constexpr (std::is_pointer_v<Value>) {
      return get();
    } else {
      return property_detail::ArrowProxy<Value>{get()};
    }
  }

  // `*ds->Fields` is the list itself, for a range-for over it.
  decltype(auto) operator*() const requires std::is_pointer_v<Value> { return *get(); }

  // Not a template, so the right side converts to Value ("abc" to std::string).
  friend bool operator==(const ReadOnlyProperty &p, const Value &v) { return p.get() == v; }

  friend std::ostream &operator<<(std::ostream &os, const ReadOnlyProperty &p) requires
      property_detail::Streamable<Value> {
    return os << p.get();
  }

 protected:
  const Owner *owner_;
};

// Read-write property: `Property<&C::GetActive, &C::SetActive> Connected{this};`
// Assignment calls the setter; reading calls the getter.
template <auto GetterFn, auto SetterFn>
class Property : public ReadOnlyProperty<GetterFn> {
  using Base = ReadOnlyProperty<GetterFn>;
  using SetOwner = typename property_detail::Setter<decltype(SetterFn)>::Owner;

 public:
  using typename Base::Owner;
  using typename Base::Value;

  explicit Property(Owner *owner) noexcept : Base(owner) {}
  Property(const Property &) = delete;

  Property &operator=(const Value &v) {
    set(v);
    return *this;
  }
  // `a->X = b->X` copies the value, as it would between two fields.
  Property &operator=(const Property &other) {  // NOLINT(bugprone-unhandled-self-assignment)
    set(other.get());
    return *this;
  }
  // Anything Value converts from, and anything a class-type Value can be
  // built from (std::string_view for text); `bool` never takes a pointer.
  template <class U>
  requires((std::convertible_to<U, Value> ||
            (std::is_class_v<Value> && std::constructible_from<Value, U>)) &&
           !std::same_as<std::remove_cvref_t<U>, Value> &&
           !std::same_as<std::remove_cvref_t<U>, Property>) Property &
  operator=(U &&v) {
    set(Value(std::forward<U>(v)));
    return *this;
  }

  void set(const Value &v) {
    // The owner was given as non-const at construction.
    auto *owner = const_cast<Owner *>(this->owner_);
    (static_cast<SetOwner *>(owner)->*SetterFn)(v);
  }
};

// Indexed property: `Strings[i]` reads through Get(i) and writes through Put(i, v).
template <auto GetterFn, auto SetterFn = nullptr>
class IndexedProperty {
  using Traits = property_detail::IndexedGetter<decltype(GetterFn)>;

 public:
  using Owner = typename Traits::Owner;
  using Value = typename Traits::Value;
  using Index = typename Traits::Index;

  class Item {
   public:
    Item(Owner *owner, Index index) : owner_(owner), index_(std::move(index)) {}
    Item(const Item &) = delete;
    Value get() const { return (owner_->*GetterFn)(index_); }
    operator Value() const { return get(); }  // NOLINT
    Item &operator=(const Value &v) requires(!std::is_same_v<decltype(SetterFn), std::nullptr_t>) {
      (owner_->*SetterFn)(index_, v);
      return *this;
    }
    // Writes the other item's value; an item assigned to itself rewrites its
    // own value, which is harmless.
    Item &operator=(const Item &other) requires(  // NOLINT(bugprone-unhandled-self-assignment)
        !std::is_same_v<decltype(SetterFn), std::nullptr_t>) {
      return *this = other.get();
    }
    auto operator->() const {
      if constexpr (std::is_pointer_v<Value>) {
        return get();
      } else {
        return property_detail::ArrowProxy<Value>{get()};
      }
    }
    friend bool operator==(const Item &p, const Value &v) { return p.get() == v; }
    friend std::ostream &operator<<(std::ostream &os,
                                    const Item &p) requires property_detail::Streamable<Value> {
      return os << p.get();
    }

   private:
    Owner *owner_;
    Index index_;
  };

  explicit IndexedProperty(Owner *owner) noexcept : owner_(owner) {}
  IndexedProperty(const IndexedProperty &) = delete;
  IndexedProperty &operator=(const IndexedProperty &) = delete;

  Item operator[](Index index) const { return Item(owner_, std::move(index)); }

 private:
  Owner *owner_;
};

}  // namespace host

#endif  // ZERK2_HOST_RTL_PROPERTY_H
