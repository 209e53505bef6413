#pragma once
// What a name the user chooses must be to stand in Verilog text as it is:
// IO names become port names of the top module without any escaping.

#include <string_view>

namespace velquin {

// Why `name` cannot be a port name: the start of a message that the name
// completes, or empty when it can be one. A port name is a letter or '_',
// then letters, digits or '_' (no '$': "PATHPULSE$..." names are special),
// and not a word any of the Verilog tools reserves.
std::string_view io_name_problem(std::string_view name);

}  // namespace velquin
