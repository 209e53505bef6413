#pragma once

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"

namespace velquin {

struct FlowBlockCondIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockCondElif {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockZeroCondIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockZeroCondElif {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockZeroSwitch {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockZeroSwitchCase {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockPick {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

struct FlowBlockPickIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
};

}  // namespace velquin
