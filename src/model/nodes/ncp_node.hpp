#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct AsmNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct StateNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct SynNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct PseudoNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct OprNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct WaitCondNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct WaitCycleNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct CounterNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

struct StartNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
};

}  // namespace velquin
