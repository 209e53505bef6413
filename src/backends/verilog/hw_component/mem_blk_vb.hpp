#pragma once

#include <cstdint>
#include <string>

namespace velquin {

// The last word address of a memory, 2^index_width − 1, as an exact decimal
// number whatever the width.
std::string mem_depth_text(int32_t index_width);

}  // namespace velquin
