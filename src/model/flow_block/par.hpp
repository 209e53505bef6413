#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockPar {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
