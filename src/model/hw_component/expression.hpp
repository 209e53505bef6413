#pragma once

#include <optional>
#include <string>

#include "model/common/logic_op.hpp"
#include "model/common/slice.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct Expression {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  OptHcpIdent a;
  OptHcpIdent b;
  HcpAssign hcp_assign;
  std::optional<int32_t> c;  // target width of an extension
  std::optional<Slice> a_slice;
  std::optional<Slice> b_slice;
  int32_t bit_width = 0;
  std::optional<LogicOp> op;  // absent in the empty form
};

}  // namespace velquin
