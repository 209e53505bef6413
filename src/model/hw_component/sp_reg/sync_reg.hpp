#pragma once
// Slots of a synchroniser node, one per incoming transition, filled until all have arrived.

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

struct SyncReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  TriggerSig trigger_sig;
  std::optional<HcpIdent> up_state;
  std::optional<HcpIdent> up_full;
  std::optional<HcpIdent> down_full;
  std::optional<HcpIdent> test_wire;  // the slots arriving in the current cycle
  std::optional<HcpIdent> end_expr;
  std::optional<HcpIdent> end_expr_inv;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;

  void build_support_signal(ModelArena& arena);
  void build_update_event(ModelArena& arena);
  // The node's exit signal, end_expr.
  HcpIdent generate_end_expr() const;
};

}  // namespace velquin
