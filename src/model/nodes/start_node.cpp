/*
 * Builds the start node. Its register is a StateReg, and its exit tests that register for equality
 * with a 1-bit value of 1. In final, the register gets trigger signals from the node's triggers,
 * plus start_src as one more dependency without a condition.
 */
#include "model/nodes/start_node.hpp"

#include "model/model_arena.hpp"
#include "model/nodes/node_register.hpp"

namespace velquin {

StartNode StartNode::make(ModelArena& arena, std::string_view name, const HcpIdent& start_src) {
  StartNode n;
  n.reg = arena.make_state_reg(cat(name, "_ST"));
  const HcpIdent up = arena.make_val(false, "upState", 1, 1);
  n.start_expr = arena.make_expression(false, "startExpr", LogicOp::RelationEq, n.reg, up, std::nullopt, std::nullopt);
  n.start_src = start_src;
  n.ident = NcpIdent::make(NodeType::Start, false, name);
  return n;
}

HcpIdent StartNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }

void StartNode::assign_final(ModelArena& arena) {
  TriggerSig sig = to_trigger_sig(arena, NodeSelf{ident, start_expr, ""}, triggers);
  // start_src is pushed after the node's own dependencies, with no condition.
  sig.push_depend_node(start_src, std::nullopt);
  install_trigger_sig(arena.state_regs, reg, std::move(sig), arena);
}

}  // namespace velquin
