/*
 * Makes a synchroniser register with one slot per incoming transition and builds its update
 * events. build_support_signal must run first: it makes the all-ones and zero constants, a test
 * wire of this cycle's arrivals, and end_expr. build_update_event then fills each slot when its
 * transition fires, clears all slots at the end or on reset, and demands exactly one transition
 * per bit.
 */
#include "model/hw_component/sp_reg/sync_reg.hpp"

#include "model/hw_component/sp_reg/sp_reg_events.hpp"
#include "model/model_arena.hpp"

namespace velquin {

HcpIdent ModelArena::make_sync_reg(std::string_view name, int32_t size) {
  if (size <= 0) abort_model("SyncReg size must be positive");
  SyncReg r;
  r.ident = HcpIdent::make(HwComponentType::SyncReg, SensitiveType::Clocked, false, name);
  r.bit_width = size;
  return insert_hcp(sync_regs, std::move(r));
}

void SyncReg::build_support_signal(ModelArena& arena) {
  const std::string_view n = ident.ident_base.get_abs_name();
  const int32_t w = bit_width;
  const uint32_t bits = static_cast<uint32_t>(w);
  up_state = arena.make_val(false, cat(n, "_UP_STATE"), 1, 1);
  // The all-ones constant is (w + 63) / 64 words of ones, handed over with the width; w = 70 gives
  // two words with width 70.
  up_full = arena.make_val_vv(false, cat(n, "_UP_FULL"), w,
                              VaryVal::from_limbs(std::vector<uint64_t>((bits + 63) / 64, UINT64_MAX), bits));
  down_full = arena.make_val(false, cat(n, "_DOWN_FULL"), w, 0);
  test_wire = arena.make_wire(false, cat(n, "_TEST_WIRE"), w);
  const HcpIdent or_test = arena.make_expression(false, cat(n, "_OR_TEST"), LogicOp::BitwiseOr, ident, *test_wire,
                                                 Slice{0, w}, Slice{0, w});
  // The sync ends when every slot is either stored or arriving now, so it can end in the same
  // cycle as the last arrival.
  end_expr = arena.make_expression(false, cat(n, "_END_EXPR"), LogicOp::RelationEq, or_test, *up_full, std::nullopt,
                                   std::nullopt);
  end_expr_inv =
      arena.make_expression_single(false, cat(n, "_END_EXPR_INV"), LogicOp::BitwiseInvr, *end_expr, std::nullopt);
}

void SyncReg::build_update_event(ModelArena& arena) {
  const std::string_view n = ident.ident_base.get_abs_name();
  trigger_sig.integrity_check(n, arena, ident, bit_width);
  const HcpIdent& end = support(end_expr);
  const HcpIdent& end_inv = support(end_expr_inv);
  const HcpIdent& up = support(up_state);
  const HcpIdent& down = support(down_full);
  const HcpIdent& test = support(test_wire);
  SpRegEvents ev(arena, ident, bit_width, trigger_sig, hcp_assign);
  // When the sync ends, the whole register returns to zero for the next round.
  ev.when(DEFAULT_UE_PRI_INTERNAL_MIN, end, down);
  ev.hold(51, trigger_sig.hold_sig_i);
  for (size_t i = 0; i < trigger_sig.depend_sig_i.size(); ++i) {
    const DependSig& d = trigger_sig.depend_sig_i[i];
    const Slice slot{static_cast<int32_t>(i), static_cast<int32_t>(i) + 1};
    // A slot fills only while the sync has not ended, and only when the transition's extra
    // condition holds as well.
    const HcpIdent active = d.cond ? arena.make_expression(false, cat(n, "_ACT_COND_", i), LogicOp::BitwiseAnd,
                                                           end_inv, *d.cond, std::nullopt, std::nullopt)
                                   : end_inv;
    ev.add(53, active, d.sig, up, slot, Slice{0, 1});
    // The same arrival is also driven unclocked onto the test wire, so end_expr sees it in this
    // cycle.
    const UpdateEventIdent arriving = arena.make_ue_full(d.cond, d.sig, up, slot.start, slot.stop, 0, 1, 53,
                                                         ClockMode::ClkFree, false, std::nullopt);
    arena.take_hcp(test).add_update_event(arriving);
  }
  if (trigger_sig.depend_sig_i.size() != static_cast<size_t>(bit_width))
    abort_model(cat("SyncReg '", n, "': ", trigger_sig.depend_sig_i.size(), " of ", bit_width, " bit slots filled"));
  ev.when(52, trigger_sig.int_reset_sig_i, down);
  ev.when(DEFAULT_UE_PRI_RST, trigger_sig.mrst_sig_i, down);
}

HcpIdent SyncReg::generate_end_expr() const {
  if (!end_expr) abort_model("end_expr after build_support_signal");
  return *end_expr;
}

}  // namespace velquin
