#pragma once

#include <optional>
#include <string>

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct IoWire {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  std::optional<HcpIdent> actual_src_signal_i;
  std::optional<HcpIdent> agent_src_signal_i;
  HcpAssign hcp_assign;
  std::optional<std::string> port_name;
  int32_t bit_width = 0;
  bool is_input = false;
};

}  // namespace velquin
