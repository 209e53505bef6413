/*
 * Makes a state flag with its constant 1 and constant 0 and builds its update events. It clears by
 * default, keeps its value on hold and sets on any incoming transition or internal start. It
 * clears on internal or master reset.
 */
#include "model/hw_component/sp_reg/state_reg.hpp"

#include "model/hw_component/sp_reg/sp_reg_events.hpp"
#include "model/model_arena.hpp"

namespace velquin {

HcpIdent ModelArena::make_state_reg(std::string_view name) {
  StateReg r;
  r.set_val = make_val(false, cat(name, "_SET"), 1, 1);
  r.unset_val = make_val(false, cat(name, "_UNSET"), 1, 0);
  r.ident = HcpIdent::make(HwComponentType::StateReg, SensitiveType::Clocked, false, name);
  return insert_hcp(state_regs, std::move(r));
}

void StateReg::build_update_event(ModelArena& arena) {
  trigger_sig.integrity_check(ident.ident_base.get_abs_name(), arena, ident, 1);
  // integrity_check lets an absent clock pass, so a flag with no clock is caught here.
  if (!trigger_sig.clk_sig_i) abort_model("StateReg::build_update_event: clk_sig_i not assigned");
  SpRegEvents ev(arena, ident, 1, trigger_sig, hcp_assign);
  ev.always(DEFAULT_UE_PRI_INTERNAL_MIN, unset_val);
  // A hold freezes the flag, so a stalled one-hot sequence keeps its state.
  ev.hold(51, trigger_sig.hold_sig_i);
  ev.depends(53, set_val);
  ev.when(52, trigger_sig.int_reset_sig_i, unset_val);
  ev.when(54, trigger_sig.int_start_sig_i, set_val);
  ev.when(DEFAULT_UE_PRI_RST, trigger_sig.mrst_sig_i, unset_val);
}

}  // namespace velquin
