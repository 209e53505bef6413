#pragma once
// Process-wide, append-only table of owning-module snapshots. A component or
// complex-component identifier keeps a 32-bit entry id for its parent module
// instead of a whole module identifier; equal snapshots share one entry, so
// comparing ids compares the modules field by field.

#include <cstdint>

#include "common/arena_base.hpp"

namespace velquin {

// Every field of a module identifier that takes part in equality or locates
// the module. is_user_com is not kept: a real module is always a user module.
struct ModuleRef {
  uint64_t global_id = 0;
  uint32_t name_id = 0;
  uint32_t depth_level = 0;
  ArenaHandle arena_handle;
  ArenaHandle master_module_handle;
  bool operator==(const ModuleRef&) const = default;
};

// Entry 0 is the blank module.
uint32_t module_ref_intern(const ModuleRef& ref);
const ModuleRef& module_ref_get(uint32_t id);

}  // namespace velquin
