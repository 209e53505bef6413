#include "model/common/module_ref_table.hpp"

#include <mutex>
#include <unordered_map>

namespace velquin {
namespace {

constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 1u << (32 - kChunkBits);

struct RefHash {
  size_t operator()(const ModuleRef& r) const noexcept {
    return std::hash<uint64_t>{}(r.global_id) ^ (static_cast<size_t>(r.master_module_handle.index) << 20) ^
           (static_cast<size_t>(r.depth_level) << 40) ^ r.arena_handle.index;
  }
};

struct Table {
  std::mutex lock;
  std::atomic<ModuleRef*> chunks[kMaxChunks] = {};
  std::unordered_map<ModuleRef, uint32_t, RefHash> ids;
  uint32_t count = 0;

  uint32_t append(const ModuleRef& r) {
    uint32_t id = count;
    uint32_t c = id >> kChunkBits;
    if (c >= kMaxChunks) abort_model("module table is full");
    ModuleRef* chunk = chunks[c].load(std::memory_order_relaxed);
    if (chunk == nullptr) {
      chunk = new ModuleRef[kChunkSize];
      chunks[c].store(chunk, std::memory_order_release);
    }
    chunk[id & (kChunkSize - 1)] = r;
    ids.emplace(r, id);
    ++count;
    return id;
  }

  Table() { append(ModuleRef{}); }
};

Table& table() {
  static Table* t = new Table();  // leaked on purpose: identifiers may outlive static destruction
  return *t;
}

}  // namespace

uint32_t module_ref_intern(const ModuleRef& ref) {
  // Components are made module by module: the last answer is nearly always right.
  thread_local ModuleRef last_ref;
  thread_local uint32_t last_id = 0;
  if (ref == last_ref) return last_id;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.ids.find(ref);
  uint32_t id = it != t.ids.end() ? it->second : t.append(ref);
  last_ref = ref;
  last_id = id;
  return id;
}

const ModuleRef& module_ref_get(uint32_t id) {
  Table& t = table();
  ModuleRef* chunk = t.chunks[id >> kChunkBits].load(std::memory_order_acquire);
  return chunk[id & (kChunkSize - 1)];
}

}  // namespace velquin
