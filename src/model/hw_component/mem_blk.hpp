#pragma once

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct MemBlk {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign assign;
};

}  // namespace velquin
