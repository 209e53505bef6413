/*
 * Walks over the module tree in the arena: a depth-first iterator, and paths that climb parent
 * links until depth_level 0, which marks a tree root.
 */
#include "backends/common/graph.hpp"

#include "model/model_arena.hpp"

namespace velquin {

std::optional<ModuleIdent> DfsModuleIter::next_module(const ModelArena& arena) {
  if (stack_.empty()) return std::nullopt;
  const ModuleIdent m = stack_.back();
  stack_.pop_back();
  const std::vector<ModuleIdent>& subs = arena.get_module(m).sub_modules;
  // Sub-modules are pushed in reverse so the first one is popped next. Top T with subs [A, B] and
  // A with [C] yields T, A, C, B.
  stack_.insert(stack_.end(), subs.rbegin(), subs.rend());
  return m;
}

ModulePath find_module_path_to_top_from_hcp(const ModelArena& arena, const HcpIdent& component) {
  ModulePath path{component.parent_module()};
  while (path.back().depth_level != 0) path.push_back(arena.get_parent_module_ident(path.back()));
  return path;
}

void abort_no_common_ancestor(const ModuleIdent& a, const ModuleIdent& b) {
  abort_model(cat("find_common_ancestor_module_paths: modules \"", a.ident_base.get_abs_name(), "\" (id ",
                  a.ident_base.global_id, ") and \"", b.ident_base.get_abs_name(), "\" (id ", b.ident_base.global_id,
                  ") share no common ancestor — they are in different module trees"));
}

std::pair<ModulePath, ModulePath> find_common_ancestor_module_paths(const ModelArena& arena, const ModuleIdent& a,
                                                                    const ModuleIdent& b) {
  ModulePath pa{a};
  ModulePath pb{b};
  // First the deeper end climbs until both ends are at one depth. Then, while they differ, both
  // climb one level per round.
  for (;;) {
    while (pb.back().depth_level < pa.back().depth_level) pa.push_back(arena.get_parent_module_ident(pa.back()));
    while (pa.back().depth_level < pb.back().depth_level) pb.push_back(arena.get_parent_module_ident(pb.back()));
    if (same_module(pa.back(), pb.back())) return {std::move(pa), std::move(pb)};
    // Equal depth 0 with different modules means two roots, so no common ancestor exists.
    if (pa.back().depth_level == 0)
      abort_no_common_ancestor(a, b);
    pa.push_back(arena.get_parent_module_ident(pa.back()));
    pb.push_back(arena.get_parent_module_ident(pb.back()));
  }
}

}  // namespace velquin
