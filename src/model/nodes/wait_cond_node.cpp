/*
 * Backs a WaitCondNode with a CondWaitStateReg built over cond and its slice. Prelim takes the
 * register's raw end and its masked exit; the unmasked raw end also serves as the operating
 * signal. Final needs at least one dependency before it installs the trigger signals. Both getters
 * abort until prelim has run.
 */
#include "model/nodes/wait_cond_node.hpp"

#include "model/model_arena.hpp"
#include "model/nodes/node_register.hpp"

namespace velquin {
namespace {
constexpr std::string_view kExitNotSet =
    "WaitCondNode::get_exit_opr: bound_exit_i not set — call assign_prelim first";
}

WaitCondNode WaitCondNode::make(ModelArena& arena, bool is_user_com, std::string_view name, const HcpIdent& cond,
                                Slice cond_slice) {
  WaitCondNode n;
  n.reg = arena.make_cond_wait_state_reg(cat(name, "_CW"), cond, cond_slice);
  n.ident = NcpIdent::make(NodeType::WaitCond, is_user_com, name);
  return n;
}

HcpIdent WaitCondNode::get_exit_opr() const { return known_or_abort(exit_opr, kExitNotSet); }

HcpIdent WaitCondNode::get_state_operating() const {
  return known_or_abort(raw_end,
                        "WaitCondNode::get_state_operating: raw_state_op_i not set — call assign_prelim first");
}

void WaitCondNode::assign_prelim(ModelArena& arena) {
  build_register_end(arena.cond_wait_state_regs, reg, triggers, arena, raw_end, exit_opr);
}

void WaitCondNode::assign_final(ModelArena& arena) {
  // Checked before the register is touched, so a node without a predecessor aborts with no trigger
  // signals installed.
  if (triggers.depends.empty()) abort_model("WaitCondNode requires at least one depend node");
  configure_register(arena.cond_wait_state_regs, reg, NodeSelf{ident, exit_opr, kExitNotSet}, triggers, arena);
}

}  // namespace velquin
