/*
 * Creates a cycle-wait state register whose bit 0 is an active flag and whose upper bits count
 * cycles. build_support_signal makes the constants and comparisons. build_update_event then orders
 * the events by priority. generate_end_expr returns is_end only after the support signals are
 * built.
 */
#include "model/hw_component/sp_reg/cycle_wait_state_reg.hpp"

#include <bit>

#include "model/hw_component/sp_reg/sp_reg_events.hpp"
#include "model/model_arena.hpp"

namespace velquin {

HcpIdent ModelArena::make_cycle_wait_state_reg(std::string_view name, int32_t wait_cycle) {
  if (wait_cycle <= 0) abort_model("wait_cycle must be positive");
  // floor(log2(2 * (wait_cycle + 1) - 1)) bits, in 64 bits: up to 32 for the largest wait.
  const uint64_t span = 2 * (static_cast<uint64_t>(wait_cycle) + 1) - 1;
  CycleWaitStateReg r;
  r.ident = HcpIdent::make(HwComponentType::CycleWaitStateReg, SensitiveType::Clocked, false, name);
  r.wait_cycle = wait_cycle;
  r.cnt_width = static_cast<int32_t>(std::bit_width(span)) - 1;
  r.bit_width = r.cnt_width + 1;
  return insert_hcp(cycle_wait_state_regs, std::move(r));
}

void CycleWaitStateReg::build_support_signal(ModelArena& arena) {
  const std::string_view n = ident.ident_base.get_abs_name();
  const int32_t w = bit_width;
  const Slice self{0, w};
  idle_cnt = arena.make_val(false, cat(n, "_IDLE_CNT"), w, 0);
  // 3 is binary 11: active flag set and count 1. Adding 2 raises the upper count by one and leaves
  // bit 0 alone.
  start_cnt = arena.make_val(false, cat(n, "_START_CNT"), w, 3);
  inc_step = arena.make_val(false, cat(n, "_INC_STEP"), w, 2);
  // 2 * wait_cycle + 1 means count equal to wait_cycle with the flag set; for wait_cycle 3 that is
  // 7.
  end_full = arena.make_val(false, cat(n, "_END_FULL"), w, 2 * static_cast<uint64_t>(wait_cycle) + 1);
  is_active = arena.make_expression(false, cat(n, "_IS_ACTIVE"), LogicOp::RelationNeq, ident, *idle_cnt, self,
                                    std::nullopt);
  is_end = arena.make_expression(false, cat(n, "_IS_END"), LogicOp::RelationEq, ident, *end_full, self, std::nullopt);
  is_not_end = arena.make_expression(false, cat(n, "_IS_NOT_END"), LogicOp::RelationNeq, ident, *end_full, self,
                                     std::nullopt);
  // The count advances only while the register is active and not yet at the end value.
  inc_cond = arena.make_expression(false, cat(n, "_INC_COND"), LogicOp::BitwiseAnd, *is_active, *is_not_end,
                                   std::nullopt, std::nullopt);
  inc_expr = arena.make_expression(false, cat(n, "_INC_EXPR"), LogicOp::ArithPlus, ident, *inc_step, self,
                                   std::nullopt);
}

void CycleWaitStateReg::build_update_event(ModelArena& arena) {
  trigger_sig.integrity_check(ident.ident_base.get_abs_name(), arena, ident, bit_width);
  const HcpIdent& idle = support(idle_cnt);
  const HcpIdent& start = support(start_cnt);
  const HcpIdent& end = support(is_end);
  const HcpIdent& inc_if = support(inc_cond);
  const HcpIdent& inc_to = support(inc_expr);
  SpRegEvents ev(arena, ident, bit_width, trigger_sig, hcp_assign);
  // Reaching the end value returns the register to 0, the idle value, at the lowest of these
  // priorities.
  ev.when(DEFAULT_UE_PRI_INTERNAL_MIN, end, idle);
  // The count moves up in the upper bits; bit 0, the active flag, is not rewritten.
  ev.add(51, inc_if, std::nullopt, inc_to, Slice{1, bit_width}, Slice{1, bit_width});
  ev.hold(52, trigger_sig.hold_sig_i);
  ev.depends(54, start);
  ev.when(53, trigger_sig.int_reset_sig_i, idle);
  ev.when(DEFAULT_UE_PRI_RST, trigger_sig.mrst_sig_i, idle);
}

HcpIdent CycleWaitStateReg::generate_end_expr() const {
  if (!is_end) abort_model("build_support_signal must be called before generate_end_expr");
  return *is_end;
}

}  // namespace velquin
