// TTypedList<T>: the list of pointers that every list of the system's own objects uses.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Errors.h"

// A list of pointers to T in append order. With OwnsItems set the list destroys an item when it
// deletes it, when it is cleared and when it is destroyed itself; with OwnsItems clear it never
// destroys an item.
template <class T>
class TTypedList {
 public:
  explicit TTypedList(bool owns) : OwnsItems(owns) {}
  ~TTypedList() { Clear(); }

  TTypedList(const TTypedList&) = delete;
  TTypedList& operator=(const TTypedList&) = delete;

  // Appends item and returns its position. An owning list owns item from this call on, also when
  // appending fails.
  int Add(T* item) {
    std::unique_ptr<T> guard(OwnsItems ? item : nullptr);
    items_.push_back(item);
    guard.release();
    return static_cast<int>(items_.size()) - 1;
  }

  int Count() const { return static_cast<int>(items_.size()); }

  T* Items(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
  }

  // The first position that holds this very object; -1 when there is none.
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == item) return static_cast<int>(i);
    return -1;
  }

  void Delete(int index) {
    CheckIndex(index);
    T* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    if (OwnsItems) delete item;
  }

  void Clear() {
    std::vector<T*> items;
    items.swap(items_);
    if (OwnsItems)
      for (T* item : items) delete item;
  }

  void Reserve(int count) {
    if (count > 0) items_.reserve(static_cast<std::size_t>(count));
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  const bool OwnsItems;

 private:
  void CheckIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
      throw kestrin::EListError(index);
  }

  std::vector<T*> items_;
};
