/*
 * Backs a SynNode with a SyncReg of syn_size. Prelim has the register build its support signals
 * and end expression, then masks that end by reset and hold to give the exit. Final gives the
 * register trigger signals resolved against that exit. Reading the exit before prelim aborts with
 * kExitNotSet.
 */
#include "model/nodes/syn_node.hpp"

#include "model/model_arena.hpp"
#include "model/nodes/node_register.hpp"

namespace velquin {
namespace {
constexpr std::string_view kExitNotSet =
    "SynNode::get_exit_opr: bound_exit_i not set — call assign_prelim before reading exit_opr";
}

SynNode SynNode::make(ModelArena& arena, bool is_user_com, std::string_view name, int32_t syn_size) {
  // A zero or negative size aborts before any register is made.
  if (syn_size <= 0) abort_model("assertion failed: syn_size > 0");
  SynNode n;
  n.reg = arena.make_sync_reg(cat(name, "_SY"), syn_size);
  n.ident = NcpIdent::make(NodeType::Syn, is_user_com, name);
  n.syn_size = syn_size;
  return n;
}

HcpIdent SynNode::get_exit_opr() const { return known_or_abort(exit_opr, kExitNotSet); }

// A SynNode has no operating signal.
HcpIdent SynNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }

void SynNode::assign_prelim(ModelArena& arena) {
  build_register_end(arena.sync_regs, reg, triggers, arena, raw_end, exit_opr);
}

void SynNode::assign_final(ModelArena& arena) {
  configure_register(arena.sync_regs, reg, NodeSelf{ident, exit_opr, kExitNotSet}, triggers, arena);
}

}  // namespace velquin
