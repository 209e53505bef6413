#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct Arb {
  static constexpr bool kTakeDrawsId = true;
  CcpIdent ident;
};

}  // namespace velquin
