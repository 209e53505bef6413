/*
 * Backs a WaitCycleNode with a wait register made with its cycle count. Prelim has the register
 * build its support signals and end expression, then masks that end by reset and hold to give the
 * exit. Final hands the register trigger signals resolved against that exit. The exit getter
 * aborts before prelim.
 */
#include "model/nodes/wait_cycle_node.hpp"

#include "model/model_arena.hpp"
#include "model/nodes/node_register.hpp"

namespace velquin {
namespace {
constexpr std::string_view kExitNotSet =
    "WaitCycleNode::get_exit_opr: bound_exit_i not set — call assign_prelim first";
}

WaitCycleNode WaitCycleNode::make(ModelArena& arena, bool is_user_com, std::string_view name, int32_t cycle) {
  // A zero or negative count aborts before any register is made.
  if (cycle <= 0) abort_model("assertion failed: cycle > 0");
  WaitCycleNode n;
  n.reg = arena.make_cycle_wait_state_reg(cat(name, "_CY"), cycle);
  n.ident = NcpIdent::make(NodeType::WaitCycle, is_user_com, name);
  n.cycle = cycle;
  return n;
}

HcpIdent WaitCycleNode::get_exit_opr() const { return known_or_abort(exit_opr, kExitNotSet); }

// A WaitCycleNode has no operating signal.
HcpIdent WaitCycleNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }

void WaitCycleNode::assign_prelim(ModelArena& arena) {
  build_register_end(arena.cycle_wait_state_regs, reg, triggers, arena, raw_end, exit_opr);
}

void WaitCycleNode::assign_final(ModelArena& arena) {
  configure_register(arena.cycle_wait_state_regs, reg, NodeSelf{ident, exit_opr, kExitNotSet}, triggers, arena);
}

}  // namespace velquin
