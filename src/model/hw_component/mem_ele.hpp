/*
 * Memory element record tied to its master memory block by an index component, with a read flag.
 */
#pragma once

#include <optional>
#include <string>

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct MemEle {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpIdent master_mem_blk;
  HcpIdent index_ident;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;
  bool is_read = false;
};

}  // namespace velquin
