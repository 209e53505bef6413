#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockPipeline {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
