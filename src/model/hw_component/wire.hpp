#pragma once

#include <optional>
#include <string>

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct Wire {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  std::optional<HcpIdent> default_val;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;
  bool default_enabled = true;

  // Appends the lowest-priority event: default_val, or a new zero constant.
  void try_build_default(ModelArena& arena);
};

}  // namespace velquin
