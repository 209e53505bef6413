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

  // Appends the reset event (load reset_val while `rst` is 1) when a reset value is set.
  void try_build_reset(const HcpIdent& clk, const HcpIdent& rst, ModelArena& arena);
};

}  // namespace velquin
