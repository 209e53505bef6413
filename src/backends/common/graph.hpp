#pragma once
// Walks over the module tree.

#include <optional>
#include <utility>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

// Depth-first pre-order from the top module, sub-modules in list order.
class DfsModuleIter {
 public:
  explicit DfsModuleIter(const ModuleIdent& top) : stack_{top} {}
  std::optional<ModuleIdent> next_module(const ModelArena& arena);

 private:
  std::vector<ModuleIdent> stack_;
};

// Modules from the first entry up, each the parent of the one before.
using ModulePath = std::vector<ModuleIdent>;

// From the component's module up to the root of its tree.
ModulePath find_module_path_to_top_from_hcp(const ModelArena& arena, const HcpIdent& component);

// Refuses two modules of different trees.
[[noreturn]] void abort_no_common_ancestor(const ModuleIdent& a, const ModuleIdent& b);

// From `a` and from `b` up to their lowest common ancestor, which ends both paths.
std::pair<ModulePath, ModulePath> find_common_ancestor_module_paths(const ModelArena& arena, const ModuleIdent& a,
                                                                    const ModuleIdent& b);

inline bool same_module(const ModuleIdent& a, const ModuleIdent& b) {
  return a.ident_base.global_id == b.ident_base.global_id;
}

}  // namespace velquin
