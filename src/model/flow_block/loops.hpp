#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockWhileLoop {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockDoWhile {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockCounterLoop {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
