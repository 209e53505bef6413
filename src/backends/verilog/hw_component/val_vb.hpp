#pragma once

#include <string>

#include "util/math/vary_val.hpp"

namespace velquin {

// "1'b0"/"1'b1" for one bit, else "{width}'h{hex digits}" without leading zeros.
std::string vary_val_to_verilog(const VaryVal& v);

}  // namespace velquin
