#pragma once
// 1-bit flag of a condition-wait node: set on entry, cleared once the condition holds.

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

struct CondWaitStateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpIdent cond;
  TriggerSig trigger_sig;
  std::optional<HcpIdent> up_state;
  std::optional<HcpIdent> down_state;
  std::optional<HcpIdent> self_is_up;
  std::optional<HcpIdent> end_expr;
  HcpAssign hcp_assign;
  Slice cond_slice;

  void build_support_signal(ModelArena& arena);
  void build_update_event(ModelArena& arena);
  // The node's exit signal, end_expr.
  HcpIdent generate_end_expr() const;
};

}  // namespace velquin
