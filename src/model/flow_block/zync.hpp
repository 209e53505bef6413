#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockZync {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
