#pragma once

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"

namespace velquin {

struct FlowBlockZync {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

}  // namespace velquin
