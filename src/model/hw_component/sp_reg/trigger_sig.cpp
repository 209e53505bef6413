/*
 * Width check over a special register's control inputs: each present optional input, each
 * transition signal and each present condition must be one bit wide.
 */
#include "model/hw_component/sp_reg/trigger_sig.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void TriggerSig::integrity_check(std::string_view name, const ModelArena& arena, const HcpIdent& owner,
                                 int32_t owner_width) const {
  const KnownWidth known{owner, owner_width};
  // Absent inputs are skipped here; a missing clock is left to the caller.
  for (const std::optional<HcpIdent>* s : {&hold_sig_i, &int_reset_sig_i, &int_start_sig_i, &mrst_sig_i, &clk_sig_i})
    if (*s) check_ident_bit_size(**s, 1, name, arena, known);
  for (const DependSig& d : depend_sig_i) {
    check_ident_bit_size(d.sig, 1, name, arena, known);
    if (d.cond) check_ident_bit_size(*d.cond, 1, name, arena, known);
  }
}

}  // namespace velquin
