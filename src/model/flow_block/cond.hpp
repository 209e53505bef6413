#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct FlowBlockCondIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockCondElif {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockZeroCondIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockZeroCondElif {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockZeroSwitch {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockZeroSwitchCase {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockPick {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

struct FlowBlockPickIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
};

}  // namespace velquin
