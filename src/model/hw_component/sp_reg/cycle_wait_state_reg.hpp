#pragma once
// Counter of a cycle-wait node: bit 0 is the active flag, the upper bits count from 1.

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

struct CycleWaitStateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  TriggerSig trigger_sig;
  std::optional<HcpIdent> idle_cnt;
  std::optional<HcpIdent> start_cnt;
  std::optional<HcpIdent> inc_step;
  std::optional<HcpIdent> end_full;
  std::optional<HcpIdent> is_active;
  std::optional<HcpIdent> is_end;
  std::optional<HcpIdent> is_not_end;
  std::optional<HcpIdent> inc_cond;
  std::optional<HcpIdent> inc_expr;
  HcpAssign hcp_assign;
  int32_t wait_cycle = 0;
  int32_t cnt_width = 0;
  int32_t bit_width = 0;  // cnt_width + 1

  void build_support_signal(ModelArena& arena);
  void build_update_event(ModelArena& arena);
  // The node's exit signal, is_end.
  HcpIdent generate_end_expr() const;
};

}  // namespace velquin
