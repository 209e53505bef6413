#pragma once
// Process-wide append-only table: entries are appended under the caller's
// lock and read lock-free by id. Entries never move or change, so a reader
// that got an id from an appender (through any synchronisation) sees the entry.

#include <atomic>
#include <cstdint>

#include "common/abort.hpp"

namespace velquin {

// Ids are below 2^IdBits; the table of chunk pointers (2^(IdBits - ChunkBits)
// of them) is part of the object.
template <class T, unsigned ChunkBits, unsigned IdBits = 32>
class AppendTable {
 public:
  // The caller holds the table's lock.
  uint32_t append(const T& entry) {
    uint32_t id = count_;
    uint32_t c = id >> ChunkBits;
    if (c >= kMaxChunks) abort_model("identifier table is full");
    T* chunk = chunks_[c].load(std::memory_order_relaxed);
    if (chunk == nullptr) {
      chunk = new T[kChunkSize];  // never freed: identifiers may outlive every model
      chunks_[c].store(chunk, std::memory_order_release);
    }
    chunk[id & (kChunkSize - 1)] = entry;
    ++count_;
    return id;
  }

  const T& get(uint32_t id) const { return chunks_[id >> ChunkBits].load(std::memory_order_acquire)[id & (kChunkSize - 1)]; }

 private:
  static constexpr uint32_t kChunkSize = 1u << ChunkBits;
  static constexpr uint32_t kMaxChunks = uint32_t{1} << (IdBits - ChunkBits);
  std::atomic<T*> chunks_[kMaxChunks] = {};
  uint32_t count_ = 0;
};

}  // namespace velquin
