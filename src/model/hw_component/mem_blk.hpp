/*
 * Memory block record: identifier, assignment record, data width and index width.
 */
#pragma once

#include <optional>
#include <string>

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct MemBlk {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;
  int32_t index_width = 0;
};

}  // namespace velquin
