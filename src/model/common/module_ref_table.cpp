#include "model/common/module_ref_table.hpp"

#include <mutex>

#include "common/append_table.hpp"
#include <unordered_map>

namespace velquin {
namespace {

struct RefHash {
  size_t operator()(const ModuleRef& r) const noexcept {
    return std::hash<uint64_t>{}(r.global_id) ^ (static_cast<size_t>(r.master_module_handle.index) << 20) ^
           (static_cast<size_t>(r.depth_level) << 40) ^ r.arena_handle.index;
  }
};

struct Table {
  std::mutex lock;
  AppendTable<ModuleRef, 12> entries;
  std::unordered_map<ModuleRef, uint32_t, RefHash> ids;

  uint32_t append(const ModuleRef& r) {
    uint32_t id = entries.append(r);
    ids.emplace(r, id);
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
  return table().entries.get(id);
}

}  // namespace velquin
