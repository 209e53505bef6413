/*
 * Creates a 1-bit condition-wait state register, then builds its support constants and expressions
 * and its update events. build_support_signal must run first. build_update_event and
 * generate_end_expr read the optional support identifiers that it fills. All events go through one
 * SpRegEvents builder, each with its own priority.
 */
#include "model/hw_component/sp_reg/cond_wait_state_reg.hpp"

#include "model/hw_component/sp_reg/sp_reg_events.hpp"
#include "model/model_arena.hpp"

namespace velquin {

HcpIdent ModelArena::make_cond_wait_state_reg(std::string_view name, const HcpIdent& cond, Slice cond_slice) {
  CondWaitStateReg r;
  r.ident = HcpIdent::make(HwComponentType::CondWaitStateReg, SensitiveType::Clocked, false, name);
  r.cond = cond;
  r.cond_slice = cond_slice;
  return insert_hcp(cond_wait_state_regs, std::move(r));
}

void CondWaitStateReg::build_support_signal(ModelArena& arena) {
  const std::string_view n = ident.ident_base.get_abs_name();
  up_state = arena.make_val(false, cat(n, "_UP_STATE"), 1, 1);
  down_state = arena.make_val(false, cat(n, "_DOWN_STATE"), 1, 0);
  // The register may be out of its store: its own bits are always given.
  self_is_up = arena.make_expression(false, cat(n, "_SELF_IS_UP"), LogicOp::RelationEq, ident, *up_state,
                                     Slice{0, 1}, std::nullopt);
  // end_expr ANDs the register bit with the condition slice, so it is high only while the flag is
  // up and the condition holds.
  end_expr = arena.make_expression(false, cat(n, "_END_EXPR"), LogicOp::BitwiseAnd, ident, cond, Slice{0, 1},
                                   cond_slice);
}

void CondWaitStateReg::build_update_event(ModelArena& arena) {
  const std::string_view n = ident.ident_base.get_abs_name();
  trigger_sig.integrity_check(n, arena, ident, 1);
  // The condition must be 1 bit wide, matching the flag it is ANDed with.
  check_ident_bit_size(cond, 1, n, arena, KnownWidth{ident, 1});
  const HcpIdent& end = support(end_expr);
  const HcpIdent& up = support(up_state);
  const HcpIdent& down = support(down_state);
  SpRegEvents ev(arena, ident, 1, trigger_sig, hcp_assign);
  // Priorities rise from 50 for the end-driven clear through 51 to 53, up to the master reset at
  // DEFAULT_UE_PRI_RST.
  ev.add(DEFAULT_UE_PRI_INTERNAL_MIN, cond, end, down, Slice{0, 1}, Slice{0, 1});
  ev.hold(51, trigger_sig.hold_sig_i);
  ev.depends(53, up);
  ev.when(52, trigger_sig.int_reset_sig_i, down);
  ev.when(DEFAULT_UE_PRI_RST, trigger_sig.mrst_sig_i, down);
}

HcpIdent CondWaitStateReg::generate_end_expr() const {
  if (!end_expr) abort_model("build_support_signal must be called before generate_end_expr");
  return *end_expr;
}

}  // namespace velquin
