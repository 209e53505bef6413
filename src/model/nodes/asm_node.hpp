#pragma once
// An assignment node: the user's assignments, installed into their
// destinations' update pools gated by the node they hang on, or always.

#include "model/hw_component/common/hcp_base.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct AsmNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  NodeTriggers triggers;
  InlineFirstVec<AssignMeta> asm_metas;

  // The clock mode of the first assignment; ClkUnused without one.
  ClockMode get_clock_mode() const;
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const { return 1; }
  bool is_state_full_node() const { return true; }
  void assign_prelim(ModelArena& arena);
  void assign_final(ModelArena& arena);

  // Installs every assignment unconditionally; the node must have no dependency.
  void dry_assign(ModelArena& arena);
  // Installs every assignment under the state of the one governing node,
  // masked by the node's hold and internal reset.
  void assign_from_state_node(ModelArena& arena);
  // Clock source of every edge-clocked assignment's event.
  void set_clk_src(ModelArena& arena, const HcpIdent& clk);
  void init_clk_src(ModelArena& arena);
  void apply_pending_pre_cond(ModelArena& arena);
};

}  // namespace velquin
