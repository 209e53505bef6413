/*
 * Installs an assignment node's assignments as update events on their destinations, either
 * unconditionally or under a guard built from the governing node. The guard is that node's
 * condition, masked by the node's hold and internal reset and ANDed with the governing node's
 * operating state. The exit and state queries and the prelim and final hooks abort, so
 * installation goes through dry_assign or assign_from_state_node. set_clk_src passes a clock to
 * the edge-clocked events.
 */
#include "model/nodes/asm_node.hpp"

#include "model/model_arena.hpp"

namespace velquin {
namespace {

const UpdateEventIdent& event_of(const AssignMeta& meta) {
  // Every installed assignment needs its event; a missing one aborts the model rather than
  // installing nothing.
  if (!meta.ue) abort_model("AssignMeta has no update event");
  return *meta.ue;
}

// `p` AND `term` as "node_logic_expr", or `term` alone when there is no `p` yet.
HcpIdent and_term(ModelArena& arena, const std::optional<HcpIdent>& p, const HcpIdent& term) {
  // With no condition yet the term passes through unchanged, so a lone term makes no AND
  // expression.
  if (!p) return term;
  return arena.make_expression(false, "node_logic_expr", LogicOp::BitwiseAnd, *p, term, std::nullopt, std::nullopt);
}

// `p` AND NOT the exit of `trigger`, the inverse named `inv_name`.
HcpIdent and_not_trigger(ModelArena& arena, const std::optional<HcpIdent>& p, const NcpIdent& trigger,
                         std::string_view inv_name) {
  // The trigger node's exit is inverted, so the guard is false whenever that node's exit is high.
  const HcpIdent t = arena.get_ncp_node(trigger).get_exit_opr();
  return and_term(arena, p, arena.make_expression_single(false, inv_name, LogicOp::BitwiseInvr, t, std::nullopt));
}

void check_has_assignments(const InlineFirstVec<AssignMeta>& metas) {
  if (metas.empty()) abort_model("assertion failed: !self.asm_metas.is_empty()");
}

}  // namespace

ClockMode AsmNode::get_clock_mode() const {
  return asm_metas.empty() ? ClockMode::ClkUnused : asm_metas.front().clk_mode;
}

HcpIdent AsmNode::get_exit_opr() const { abort_model("get_exit_opr: not implemented"); }
HcpIdent AsmNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }
void AsmNode::assign_prelim(ModelArena&) { abort_model("AsmNode::assign_prelim(): is not support in AsmNode"); }
void AsmNode::assign_final(ModelArena&) {
  abort_model("AsmNode::assign_final(): use assign_from_state_node or dry_assign");
}

void AsmNode::dry_assign(ModelArena& arena) {
  check_has_assignments(asm_metas);
  // A dry assignment has no governing node to gate it, so any dependency aborts.
  if (!triggers.depends.empty())
    abort_eq("dry assign must have no depend nodes", std::to_string(triggers.depends.size()), "0");
  for (const AssignMeta& meta : asm_metas) arena.take_hcp(meta.des).add_update_event(event_of(meta));
}

void AsmNode::assign_from_state_node(ModelArena& arena) {
  if (triggers.depends.size() != 1)
    abort_eq("AsmNode must have exactly one parent depend", std::to_string(triggers.depends.size()), "1");
  check_has_assignments(asm_metas);
  // For example, with condition c, a hold node h and no internal reset, the guard becomes c AND
  // NOT exit(h) AND the parent's operating state. With none of these it is the operating state
  // alone.
  std::optional<HcpIdent> p = triggers.depends.front().cond;
  if (triggers.ext().hold_node) p = and_not_trigger(arena, p, *triggers.ext().hold_node, "asm_hold_inv");
  if (triggers.ext().int_reset_node) p = and_not_trigger(arena, p, *triggers.ext().int_reset_node, "asm_rst_inv");
  const HcpIdent state = arena.get_ncp_node(triggers.depends.front().node).get_state_operating();
  const HcpIdent guard = and_term(arena, p, state);
  for (AssignMeta& meta : asm_metas) {
    // The guard is attached to each assignment before its event is installed in the destination's
    // pool.
    meta.add_specific_pre_condition(guard, arena);
    arena.take_hcp(meta.des).add_update_event(event_of(meta));
  }
}

void AsmNode::set_clk_src(ModelArena& arena, const HcpIdent& clk) {
  for (const AssignMeta& meta : asm_metas)
    if (is_edge(meta.clk_mode) && meta.base_ue) arena.take_ue(*meta.base_ue).set_clk_src_i(clk);
}

void AsmNode::init_clk_src(ModelArena& arena) {
  // Without a clock node no clock source is set.
  if (triggers.ext().clk_node) set_clk_src(arena, arena.get_ncp_node(*triggers.ext().clk_node).get_exit_opr());
}

void AsmNode::apply_pending_pre_cond(ModelArena& arena) {
  for (AssignMeta& meta : asm_metas) meta.apply_pending_pre_cond(arena);
}

}  // namespace velquin
