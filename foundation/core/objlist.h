#pragma once
// TObjList: a list that owns its objects. Clearing or destroying the list frees
// them; taking an entry out (Delete, Extract) hands its object to the caller.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {

// "List index out of bounds (<index>)"
class EListError : public Exception {
 public:
  explicit EListError(int64_t index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}
};

template <class T>
class TObjList {
 public:
  TObjList() = default;
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;
  TObjList(TObjList&&) noexcept = default;
  TObjList& operator=(TObjList&& other) noexcept {
    if (this != &other) {
      Clear();
      Items_ = std::move(other.Items_);
    }
    return *this;
  }
  virtual ~TObjList() { Clear(); }

  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }
  int32_t Capacity() const { return static_cast<int32_t>(Items_.capacity()); }
  void SetCapacity(int32_t n) {
    if (n > 0) Items_.reserve(static_cast<size_t>(n));
  }
  bool Empty() const { return Items_.empty(); }

  // The object at Index (raises EListError outside 0..Count-1); the list keeps it.
  T* Items(int32_t Index) const {
    checkIndex(Index);
    return Items_[static_cast<size_t>(Index)].get();
  }
  T* operator[](int32_t Index) const { return Items(Index); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }

  // Takes ownership; returns the new index.
  int32_t Add(std::unique_ptr<T> Item) {
    Items_.push_back(std::move(Item));
    return Count() - 1;
  }
  template <class U, class... Args>
  U* AddNew(Args&&... args) {
    auto p = std::make_unique<U>(std::forward<Args>(args)...);
    U* raw = p.get();
    Items_.push_back(std::move(p));
    return raw;
  }
  // Index may equal Count (append).
  void Insert(int32_t Index, std::unique_ptr<T> Item) {
    if (Index < 0 || Index > Count()) throw EListError(Index);
    Items_.insert(Items_.begin() + Index, std::move(Item));
  }
  int32_t IndexOf(const T* Item) const {
    for (size_t i = 0; i < Items_.size(); ++i)
      if (Items_[i].get() == Item) return static_cast<int32_t>(i);
    return -1;
  }
  void Exchange(int32_t Index1, int32_t Index2) {
    checkIndex(Index1);
    checkIndex(Index2);
    std::swap(Items_[static_cast<size_t>(Index1)], Items_[static_cast<size_t>(Index2)]);
  }
  void Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    checkIndex(CurIndex);
    checkIndex(NewIndex);
    auto item = std::move(Items_[static_cast<size_t>(CurIndex)]);
    Items_.erase(Items_.begin() + CurIndex);
    Items_.insert(Items_.begin() + NewIndex, std::move(item));
  }
  // Replaces the object at Index; the old one is returned to the caller.
  std::unique_ptr<T> Replace(int32_t Index, std::unique_ptr<T> Item) {
    checkIndex(Index);
    std::swap(Items_[static_cast<size_t>(Index)], Item);
    return Item;
  }

  // Removes the entry without freeing: the caller takes the object over.
  std::unique_ptr<T> Delete(int32_t Index) {
    checkIndex(Index);
    auto item = std::move(Items_[static_cast<size_t>(Index)]);
    Items_.erase(Items_.begin() + Index);
    return item;
  }
  // Delete of Item's entry; null when Item is not in the list.
  std::unique_ptr<T> Extract(const T* Item) {
    const int32_t i = IndexOf(Item);
    return i < 0 ? nullptr : Delete(i);
  }

  // Frees the object and deletes its entry; an index out of range does nothing.
  void FreeAndDelete(int32_t Index) {
    if (Index < 0 || Index >= Count()) return;
    // The entry stays in place while the object dies, as the object may look at the list.
    Items_[static_cast<size_t>(Index)].reset();
    Items_.erase(Items_.begin() + Index);
  }
  // FreeAndDelete at Item's index; an item not in the list does nothing.
  void FreeAndRemove(const T* Item) { FreeAndDelete(IndexOf(Item)); }

  // Frees every object from index 0 upward, then empties the list and its storage.
  void Clear() {
    for (auto& item : Items_) item.reset();
    Items_.clear();
    Items_.shrink_to_fit();
  }

  // Iteration over the held objects (as T*).
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;
    const_iterator() = default;
    explicit const_iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : It_(it) {}
    T* operator*() const { return It_->get(); }
    const_iterator& operator++() {
      ++It_;
      return *this;
    }
    const_iterator operator++(int) {
      auto c = *this;
      ++It_;
      return c;
    }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

   private:
    typename std::vector<std::unique_ptr<T>>::const_iterator It_{};
  };
  const_iterator begin() const { return const_iterator(Items_.begin()); }
  const_iterator end() const { return const_iterator(Items_.end()); }

 private:
  void checkIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Index);
  }
  std::vector<std::unique_ptr<T>> Items_;
};

}  // namespace kelo
