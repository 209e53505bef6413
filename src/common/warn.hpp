#pragma once
// Build-time notes for the user: one line on standard error beginning
// "[velquin][warn] ", flushed at once so it interleaves with other output.

#include <string_view>

namespace velquin {

void write_warning(std::string_view msg);

}  // namespace velquin
