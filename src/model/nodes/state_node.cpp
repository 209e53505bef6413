/*
 * A StateNode's register is itself its operating signal. Prelim masks it by reset and hold to give
 * the exit. Final hands the register trigger signals resolved against that exit, so a
 * self-reference aborts if final comes before prelim.
 */
#include "model/nodes/state_node.hpp"

#include "model/model_arena.hpp"
#include "model/nodes/node_register.hpp"

namespace velquin {

StateNode StateNode::make(ModelArena& arena, bool is_user_com, std::string_view name) {
  StateNode n;
  n.reg = arena.make_state_reg(cat(name, "_ST"));
  n.ident = NcpIdent::make(NodeType::State, is_user_com, name);
  return n;
}

HcpIdent StateNode::get_exit_opr() const { return known_or_abort(exit_opr, "exit opr is not set yet"); }

HcpIdent StateNode::get_state_operating() const {
  return known_or_abort(state_operating, "state operating is not set yet");
}

void StateNode::assign_prelim(ModelArena& arena) {
  state_operating = reg;
  // Both getters abort until this runs.
  exit_opr = mask_by_reset_and_hold(arena, triggers, reg);
}

void StateNode::assign_final(ModelArena& arena) {
  configure_register(arena.state_regs, reg, NodeSelf{ident, exit_opr, "exit opr is not set yet"}, triggers, arena);
}

}  // namespace velquin
