#pragma once

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"

namespace velquin {

struct FlowBlockPipeline {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

}  // namespace velquin
