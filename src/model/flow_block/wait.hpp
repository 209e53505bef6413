#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockWait {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
