#pragma once

#include <optional>
#include <string>

#include "model/controller/clock_mode.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct Reg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  std::optional<HcpIdent> reset_val;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;
  std::optional<ClockMode> reset_clk_mode;
};

}  // namespace velquin
