#pragma once
// Counter of a counter node; the node fills the support signals and builds its events.

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

struct CntReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  TriggerSig trigger_sig;
  std::optional<HcpIdent> last_cycle;
  std::optional<HcpIdent> zero;
  std::optional<HcpIdent> at_last;
  std::optional<HcpIdent> inc;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;
  int32_t inc_val = 0;
  uint32_t max_number = 0;
};

}  // namespace velquin
