#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockSeq {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
