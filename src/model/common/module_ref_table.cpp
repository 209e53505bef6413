#include "model/common/module_ref_table.hpp"

#include "common/intern_table.hpp"

namespace velquin {
namespace {

struct RefHash {
  size_t operator()(const ModuleRef& r) const noexcept {
    return std::hash<uint64_t>{}(r.global_id) ^ (static_cast<size_t>(r.master_module_handle.index) << 20) ^
           (static_cast<size_t>(r.depth_level) << 40) ^ r.arena_handle.index;
  }
};

// Up to 2^28 modules: the table of chunk pointers stays small (2^16 of them,
// zeroed when the table is made).
using Table = InternTable<ModuleRef, RefHash, 12, 28>;

}  // namespace

uint32_t module_ref_intern(const ModuleRef& ref) { return Table::instance().intern(ref); }

const ModuleRef& module_ref_get(uint32_t id) { return Table::instance().get(id); }

}  // namespace velquin
