#pragma once
// Process-wide, append-only table of distinct values: equal values share one
// entry id, entry 0 holds the default value. Interning takes a lock; reads
// are lock-free (see AppendTable).

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "common/append_table.hpp"

namespace velquin {

template <class T, class Hash, unsigned ChunkBits, unsigned IdBits = 32>
class InternTable {
 public:
  // The one table of this instantiation, made on first use and never
  // destroyed: identifiers may outlive static destruction.
  static InternTable& instance() {
    static InternTable* t = new InternTable();
    return *t;
  }

  uint32_t intern(const T& value) {
    // Callers intern the same value in runs (components of one module, nodes
    // of one block): the last answer of the thread is nearly always right.
    thread_local T last_value{};
    thread_local uint32_t last_id = 0;
    if (value == last_value) return last_id;
    std::lock_guard<std::mutex> g(lock_);
    auto it = ids_.find(value);
    const uint32_t id = it != ids_.end() ? it->second : ids_.emplace(value, entries_.append(value)).first->second;
    last_value = value;
    last_id = id;
    return id;
  }

  const T& get(uint32_t id) const { return entries_.get(id); }

 private:
  InternTable() { ids_.emplace(T{}, entries_.append(T{})); }

  std::mutex lock_;
  AppendTable<T, ChunkBits, IdBits> entries_;
  std::unordered_map<T, uint32_t, Hash> ids_;
};

}  // namespace velquin
