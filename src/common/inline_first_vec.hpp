/*
 * While cap_ is 1, buf_ holds the element itself; once grown, the same bytes hold a pointer to a
 * heap array, which is why T must be at least pointer-sized. Every accessor goes through data(),
 * which chooses between the two by cap_, and release always returns the object to the inline
 * state.
 */
#pragma once
// A growable array whose first element lives inside the object. Update pools
// and assignment lists nearly always hold exactly one element; a separate
// heap block for it costs more than the element. Elements are trivially
// copyable, so growing and moving copy bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace velquin {

template <class T>
class InlineFirstVec {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) >= sizeof(T*) && alignof(T) <= alignof(std::max_align_t));

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  InlineFirstVec() = default;
  InlineFirstVec(std::initializer_list<T> items) {
    for (const T& x : items) push_back(x);
  }
  InlineFirstVec(const InlineFirstVec& o) { copy_from(o); }
  InlineFirstVec(InlineFirstVec&& o) noexcept { steal(o); }
  InlineFirstVec& operator=(const InlineFirstVec& o) {
    if (this != &o) {
      release();
      size_ = 0;
      copy_from(o);
    }
    return *this;
  }
  InlineFirstVec& operator=(InlineFirstVec&& o) noexcept {
    if (this != &o) {
      release();
      steal(o);
    }
    return *this;
  }
  ~InlineFirstVec() { release(); }

  T* data() { return cap_ == 1 ? std::launder(reinterpret_cast<T*>(buf_)) : heap(); }
  const T* data() const { return cap_ == 1 ? std::launder(reinterpret_cast<const T*>(buf_)) : heap(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }

  void push_back(const T& x) {
    const T v = x;  // `x` may be an element that growing frees
    if (size_ == cap_) grow();
    new (data() + size_) T(v);
    ++size_;
  }
  // Keeps any heap array and its capacity; only the count drops.
  void clear() { size_ = 0; }

  bool operator==(const InlineFirstVec& o) const {
    if (size_ != o.size_) return false;
    for (uint32_t i = 0; i < size_; ++i)
      if (!(data()[i] == o.data()[i])) return false;
    return true;
  }

 private:
  T* heap() const {
    T* p;
    std::memcpy(&p, buf_, sizeof p);
    return p;
  }
  void set_heap(T* p) { std::memcpy(buf_, &p, sizeof p); }
  void grow() {
    // Capacity doubles from 1: the second push moves the element to a heap array of 2, then 4, 8
    // and so on.
    const uint32_t cap = cap_ * 2;
    T* p = static_cast<T*>(::operator new(sizeof(T) * cap));
    // The copy must come before release and set_heap, because while cap_ is 1 data() is buf_
    // itself, which set_heap overwrites.
    if (size_ != 0) std::memcpy(static_cast<void*>(p), static_cast<const void*>(data()), sizeof(T) * size_);
    release();
    set_heap(p);
    cap_ = cap;
  }
  void release() {
    // Leaves size_ unchanged; each caller either refills it or sets it itself.
    if (cap_ != 1) ::operator delete(heap());
    cap_ = 1;
  }
  void copy_from(const InlineFirstVec& o) {
    for (const T& x : o) push_back(x);
  }
  void steal(InlineFirstVec& o) {
    // Copies either the inline element or the heap pointer. Resetting the source to cap 1 and size
    // 0 keeps its destructor from freeing a pointer now owned here.
    std::memcpy(buf_, o.buf_, sizeof buf_);
    size_ = o.size_;
    cap_ = o.cap_;
    o.size_ = 0;
    o.cap_ = 1;
  }

  alignas(T) unsigned char buf_[sizeof(T)] = {};
  uint32_t size_ = 0;
  uint32_t cap_ = 1;
};

}  // namespace velquin
