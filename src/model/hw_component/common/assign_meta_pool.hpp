#pragma once
// Grouping of assignments that act together in one cycle: per destination
// and joinable event class, a statement list becomes one group event, an
// if/elif/else chain one condition chain, a switch one case event.
// Descriptors arrive batch by batch (one statement list, branch or case each).

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct AssignMetaGrpGroup {
  HcpIdent des;
  std::vector<UpdateEventIdent> update_events;
};

struct AssignMetaGrpPool {
  std::vector<AssignMetaGrpGroup> groups;
  // The groups of each destination, in pool order: a batch visits only the
  // groups of its own destinations.
  std::unordered_map<HcpIdent, std::vector<uint32_t>> groups_of_des;

  void insert_asms(ModelArena& arena, std::span<const AssignMeta> metas);
  std::vector<AssignMeta> gen_assign_metas(ModelArena& arena) const;
};

struct AssignMetaIfGroup {
  HcpIdent des;
  std::vector<std::optional<HcpIdent>> cond_rel_vecs;  // absent = else
  std::vector<HcpIdent> cond_abs_vecs;
  std::vector<std::optional<UpdateEventIdent>> update_events;  // absent = the branch leaves `des` alone
};

struct AssignMetaIfPool {
  std::vector<AssignMetaIfGroup> groups;

  // One branch: its own condition (absent for an else) and the condition
  // under which it is active.
  void insert_asms(ModelArena& arena, const std::optional<HcpIdent>& cond_rel, const HcpIdent& cond_abs,
                   std::span<const AssignMeta> metas);
  std::vector<AssignMeta> gen_assign_metas(ModelArena& arena) const;
};

struct AssignMetaSwitchGroup {
  HcpIdent des;
  HcpIdent selector;
  std::vector<int32_t> match_vals;
  std::vector<std::optional<UpdateEventIdent>> update_events;  // absent = the case leaves `des` alone
};

struct AssignMetaSwitchPool {
  std::vector<AssignMetaSwitchGroup> groups;

  void insert_asms(ModelArena& arena, const HcpIdent& selector, int32_t match_val,
                   std::span<const AssignMeta> metas);
  std::vector<AssignMeta> gen_assign_metas(ModelArena& arena) const;
};

}  // namespace velquin
