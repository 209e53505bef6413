#pragma once
// Typed object stores. Objects are appended and never removed; code that
// changes an object takes it out of its slot and puts it back (the `Taken`
// guard does the putting back, also when an abort unwinds the operation).

#include <atomic>
#include <bit>
#include <new>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/abort.hpp"

namespace velquin {

// Process-wide identifier counter shared by every model.
inline std::atomic<uint64_t> GLOBAL_MODEL_ID{0};

inline uint64_t draw_global_id() { return GLOBAL_MODEL_ID.fetch_add(1, std::memory_order_relaxed); }

struct ArenaHandle {
  // Position in the store. Objects are never removed, so a position names one
  // object for the life of its store; all ones marks an unset handle. 32 bits:
  // a store never holds 4G objects, and it keeps identifiers small.
  uint32_t index = UINT32_MAX;

  bool is_unset() const { return index == UINT32_MAX; }
  bool operator==(const ArenaHandle&) const = default;
};

// A slot is the object alone: its identifier tells the owner (global_id) and
// whether it is in place (an object in its slot has its handle set). A take
// leaves a placeholder with the owner's global_id and an unset handle.
template <class T>
struct ArenaNode {
  T value;

  bool is_taken() const { return value.ident.ident_base.arena_handle.is_unset(); }
  uint64_t owner_global_id() const { return value.ident.ident_base.global_id; }
};

// T has a member `ident` whose `ident_base` holds `global_id` and
// `arena_handle`. T::kTakeDrawsId tells whether making the placeholder of a
// take draws an identifier number (nodes, flow blocks, complex components).
//
// Slots live in chunks that double in size and never move: growing a store
// never relocates the objects already in it, and a reference to a slot stays
// valid while other objects are inserted.
template <class T>
class ArenaGroup {
 public:
  ArenaGroup() = default;
  ArenaGroup(const ArenaGroup&) = delete;
  ArenaGroup& operator=(const ArenaGroup&) = delete;
  ArenaGroup(ArenaGroup&& o) noexcept : chunks_(std::move(o.chunks_)), size_(std::exchange(o.size_, 0)) {}
  ArenaGroup& operator=(ArenaGroup&& o) noexcept {
    if (this != &o) {
      destroy();
      chunks_ = std::move(o.chunks_);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  ~ArenaGroup() { destroy(); }

  ArenaHandle insert(T obj) {
    if (size_ >= UINT32_MAX) abort_model("ArenaGroup: store is full");
    ArenaHandle h{static_cast<uint32_t>(size_)};
    obj.ident.ident_base.arena_handle = h;
    auto [c, off] = locate(size_);
    if (c == chunks_.size())
      chunks_.push_back(static_cast<ArenaNode<T>*>(::operator new(sizeof(ArenaNode<T>) << (kFirstChunkBits + c))));
    new (chunks_[c] + off) ArenaNode<T>{std::move(obj)};
    ++size_;
    return h;
  }

  T take(ArenaHandle h, uint64_t global_id) {
    ArenaNode<T>& n = checked(h, global_id);
    // A second take would hand out the placeholder as if it were the object.
    if (n.is_taken()) abort_model("ArenaGroup: object is already taken out of its store");
    if constexpr (T::kTakeDrawsId) draw_global_id();
    T out = std::move(n.value);
    n.value = T{};
    n.value.ident.ident_base.global_id = global_id;
    return out;
  }

  void replace_back(ArenaHandle h, uint64_t global_id, T obj) {
    ArenaNode<T>& n = checked(h, global_id);
    n.value = std::move(obj);
    // The slot's owner and position stay what they were at insertion.
    n.value.ident.ident_base.global_id = global_id;
    n.value.ident.ident_base.arena_handle = h;
  }

  const T& get(ArenaHandle h, uint64_t global_id) const {
    return const_cast<ArenaGroup*>(this)->checked(h, global_id).value;
  }
  T& get_mut(ArenaHandle h, uint64_t global_id) { return checked(h, global_id).value; }
  // Whether the object is out of its slot (get then sees the placeholder).
  bool is_taken(ArenaHandle h, uint64_t global_id) const {
    return const_cast<ArenaGroup*>(this)->checked(h, global_id).is_taken();
  }

  size_t size() const { return size_; }
  // Removes every object and gives the memory back.
  void clear() { destroy(); }
  const ArenaNode<T>& node_at(size_t i) const {
    auto [c, off] = locate(i);
    return chunks_[c][off];
  }

 private:
  static constexpr unsigned kFirstChunkBits = 4;

  // Chunk c holds 2^(kFirstChunkBits + c) slots and starts at slot 2^(kFirstChunkBits) * (2^c - 1).
  static std::pair<size_t, size_t> locate(size_t i) {
    size_t q = (i >> kFirstChunkBits) + 1;
    size_t c = static_cast<size_t>(std::bit_width(q)) - 1;
    return {c, i - (((size_t{1} << c) - 1) << kFirstChunkBits)};
  }

  void destroy() {
    for (size_t i = 0; i < size_; ++i) {
      auto [c, off] = locate(i);
      chunks_[c][off].~ArenaNode<T>();
    }
    for (ArenaNode<T>* chunk : chunks_) ::operator delete(chunk);
    chunks_.clear();
    size_ = 0;
  }

  ArenaNode<T>& checked(ArenaHandle h, uint64_t global_id) {
    if (h.index >= size_) abort_model("ArenaHandle index out of range");
    auto [c, off] = locate(h.index);
    ArenaNode<T>& n = chunks_[c][off];
    if (n.owner_global_id() != global_id) abort_model("ArenaHandle: identifier does not belong to this model");
    return n;
  }

  std::vector<ArenaNode<T>*> chunks_;
  size_t size_ = 0;
};

// Holds an object taken out of its store and puts it back when it goes out of
// scope, so an abort never leaves a placeholder behind.
template <class T>
class Taken {
 public:
  Taken(ArenaGroup<T>& group, ArenaHandle h, uint64_t global_id)
      : group_(&group), handle_(h), global_id_(global_id), obj_(group.take(h, global_id)) {}
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;
  // Moving hands the duty to put the object back to the new holder, so walks
  // can keep the objects they hold on a stack of their own.
  Taken(Taken&& o) noexcept(std::is_nothrow_move_constructible_v<T>)
      : group_(std::exchange(o.group_, nullptr)), handle_(o.handle_), global_id_(o.global_id_), obj_(std::move(o.obj_)) {}
  Taken& operator=(Taken&&) = delete;
  ~Taken() { put_back(); }

  void put_back() {
    if (group_ == nullptr) return;
    ArenaGroup<T>* g = group_;
    group_ = nullptr;
    g->replace_back(handle_, global_id_, std::move(obj_));
  }

  T* operator->() { return &obj_; }
  T& operator*() { return obj_; }

 private:
  ArenaGroup<T>* group_;
  ArenaHandle handle_;
  uint64_t global_id_;
  T obj_;
};

}  // namespace velquin
