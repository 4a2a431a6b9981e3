// IndexIterator: iterates a list through its Count and its indexed getter, so
// that `for (const std::string &line : *q->SQL)` and
// `for (TField *f : *ds->Fields)` read like any standard range.
//
// Each step reads the item through the getter (a copy of a string, a
// pointer), so the list may be a virtual one like TStrings. A list that
// changes while it is iterated behaves as it does under an index loop: the
// iterator holds a position, not an element.
#ifndef ZERK2_HOST_RTL_INDEX_ITERATOR_H
#define ZERK2_HOST_RTL_INDEX_ITERATOR_H

#include <cstddef>
#include <iterator>

namespace host {

template <class List, class Item, Item (List::*Getter)(int) const>
class IndexIterator {
 public:
  using value_type = Item;
  using reference = Item;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::input_iterator_tag;
  using iterator_concept = std::forward_iterator_tag;

  IndexIterator() noexcept = default;
  IndexIterator(const List *list, int index) noexcept : list_(list), index_(index) {}

  Item operator*() const { return (list_->*Getter)(index_); }
  IndexIterator &operator++() noexcept {
    ++index_;
    return *this;
  }
  IndexIterator operator++(int) noexcept {
    IndexIterator before = *this;
    ++index_;
    return before;
  }
  friend bool operator==(const IndexIterator &a, const IndexIterator &b) noexcept {
    return a.index_ == b.index_ && a.list_ == b.list_;
  }

 private:
  const List *list_ = nullptr;
  int index_ = 0;
};

}  // namespace host

#endif
