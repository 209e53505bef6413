/*
 * Builds a counting node backed by a counter register. make creates the register, and
 * assign_prelim derives the register's constants, its at-last comparison and its increment.
 * assign_final turns the node's trigger signals into update events on that register, in priority
 * order. assign_prelim must run first: get_exit_opr and assign_final abort without its signals.
 */
#include "model/nodes/counter_node.hpp"

#include "model/flow_block/common/node_wrap.hpp"
#include "model/model_arena.hpp"

namespace velquin {

CounterNode CounterNode::make(ModelArena& arena, bool is_user_com, std::string_view name, int32_t last_loop_cnt) {
  // A non-positive count aborts, so the register is always made with a positive count.
  if (last_loop_cnt <= 0) abort_model("assertion failed: last_loop_cnt > 0");
  CounterNode n;
  // A count of 1 gets the counter register's smallest width, 1 bit, and counts 0 only.
  n.reg = arena.make_cnt_reg(cat(name, "_CNT"), 1, static_cast<uint32_t>(last_loop_cnt));
  n.ident = NcpIdent::make(NodeType::Counter, is_user_com, name);
  n.last_loop_cnt = last_loop_cnt;
  return n;
}

namespace {
constexpr std::string_view kExitNotSet = "CounterNode::get_exit_opr: end_expr_i not set — call assign_prelim first";
}

HcpIdent CounterNode::get_exit_opr() const { return known_or_abort(at_last, kExitNotSet); }

HcpIdent CounterNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }

int32_t CounterNode::get_cycle_used() const {
  // The int64_t widening keeps last_loop_cnt + 1 from overflowing at the int32 maximum before
  // clamp_cycles bounds it; for example, 4 passes give 5 cycles to cycles_unless_controlled.
  return cycles_unless_controlled(triggers, clamp_cycles(int64_t{last_loop_cnt} + 1));
}

void CounterNode::assign_prelim(ModelArena& arena) {
  const CntReg& r = arena.cnt_regs.get(reg.ident_base.arena_handle, reg.ident_base.global_id);
  const int32_t w = r.bit_width;
  const uint32_t max_number = r.max_number;
  const int32_t inc_val = r.inc_val;
  const std::string n(reg.ident_base.get_abs_name());
  const Slice whole{0, w};
  // The last counted value is max_number - 1: with max_number 4 the register counts 0, 1, 2, 3 and
  // AT_LAST is true at 3.
  const HcpIdent last_cycle = arena.make_val(false, cat(n, "_LAST_CYCLE"), w, max_number - 1);
  const HcpIdent zero = arena.make_val(false, cat(n, "_ZERO"), w, 0);
  // The comparison and the increment take every bit of both operands, sliced over the register's
  // whole width w.
  const HcpIdent last =
      arena.make_expression(false, cat(n, "_AT_LAST"), LogicOp::RelationEq, reg, last_cycle, whole, whole);
  const HcpIdent step = arena.make_val(false, cat(n, "_INC_VAL"), w, static_cast<uint64_t>(inc_val));
  const HcpIdent inc = arena.make_expression(false, cat(n, "_INC"), LogicOp::ArithPlus, reg, step, whole, whole);
  // The signals are stored in the register so that assign_final can check and reuse them; at_last
  // is also kept on the node for get_exit_opr.
  Taken<CntReg> t(arena.cnt_regs, reg.ident_base.arena_handle, reg.ident_base.global_id);
  t->last_cycle = last_cycle;
  t->zero = zero;
  t->at_last = last;
  t->inc = inc;
  at_last = last;
}

void CounterNode::assign_final(ModelArena& arena) {
  const TriggerSig sig = to_trigger_sig(arena, NodeSelf{ident, at_last, kExitNotSet}, triggers);
  Taken<CntReg> t(arena.cnt_regs, reg.ident_base.arena_handle, reg.ident_base.global_id);
  t->trigger_sig = sig;
  const std::string n(reg.ident_base.get_abs_name());
  const int32_t w = t->bit_width;
  sig.integrity_check(n, arena, reg, w);
  // Missing signals mean assign_prelim has not run on this register.
  if (!t->zero || !t->inc || !t->at_last) abort_model("build_support_signal must be called first");
  const HcpIdent zero = *t->zero;
  const HcpIdent inc = *t->inc;
  const HcpIdent last = *t->at_last;
  // Each event writes all w bits of the register from src on the positive edge of the trigger's
  // clock signal, gated by cond and second.
  auto event = [&](int32_t priority, const std::optional<HcpIdent>& cond, const std::optional<HcpIdent>& second,
                   const HcpIdent& src) {
    t->hcp_assign.add_update_event(arena.make_ue_full(cond, second, src, 0, w, 0, w, priority, ClockMode::PosEdge,
                                                      false, sig.clk_sig_i));
  };
  for (const DependSig& d : sig.depend_sig_i) {
    // Each dependency adds an increment gated by its condition and its signal.
    event(51, d.cond, d.sig, inc);
    // The last pass returns the count to zero, so that every entry into the
    // loop runs the full number of passes; later at the same priority, it wins
    // over the increment. A conditioned pass is ANDed into a "node_logic_expr"
    // like the other node guards.
    const HcpIdent pass =
        d.cond ? arena.make_expression(false, "node_logic_expr", LogicOp::BitwiseAnd, *d.cond, d.sig, std::nullopt,
                                       std::nullopt)
               : d.sig;
    event(51, pass, last, zero);
  }
  // A hold assigns the register to itself, so the count keeps its value.
  if (sig.hold_sig_i) event(52, std::nullopt, sig.hold_sig_i, reg);
  if (sig.int_reset_sig_i) event(53, std::nullopt, sig.int_reset_sig_i, zero);
  // An internal start loads the incremented value, so the count advances from where it stands.
  if (sig.int_start_sig_i) event(54, std::nullopt, sig.int_start_sig_i, inc);
  // The master reset returns the count to zero at the default reset priority.
  if (sig.mrst_sig_i) event(DEFAULT_UE_PRI_RST, std::nullopt, sig.mrst_sig_i, zero);
}

}  // namespace velquin
