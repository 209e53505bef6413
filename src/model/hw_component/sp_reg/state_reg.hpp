#pragma once
// 1-bit flag of a state or start node.

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

struct StateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpIdent set_val;    // 1-bit constant 1
  HcpIdent unset_val;  // 1-bit constant 0
  TriggerSig trigger_sig;
  HcpAssign hcp_assign;

  void build_update_event(ModelArena& arena);
};

}  // namespace velquin
