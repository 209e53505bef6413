#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct UeBasic {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
};

struct UeGrp {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
};

struct UeCond {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
};

struct UeSwitch {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
};

}  // namespace velquin
