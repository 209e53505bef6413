/*
 * A constant component, holding its value, its bit width, its identifier and its event pool.
 */
#pragma once

#include <optional>
#include <string>

#include "util/math/vary_val.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct Val {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
  VaryVal value;
  int32_t bit_width = 0;
};

}  // namespace velquin
