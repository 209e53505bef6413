#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct DynCounter {
  static constexpr bool kTakeDrawsId = true;
  CcpIdent ident;
};

}  // namespace velquin
