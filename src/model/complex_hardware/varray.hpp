/*
 * Array component record holding only its identifier; each take draws an identifier number.
 */
#pragma once

#include "model/common/identifier.hpp"

namespace velquin {

struct Varray {
  static constexpr bool kTakeDrawsId = true;
  CcpIdent ident;
};

}  // namespace velquin
