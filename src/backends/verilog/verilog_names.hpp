#pragma once
// What a name the user chooses must be to stand in Verilog text as it is:
// IO names become port names of the top module without any escaping.

#include <string_view>

namespace velquin {

// A simple identifier: a letter or '_', then letters, digits, '_' or '$'.
bool is_simple_verilog_identifier(std::string_view s);
// A reserved word of Verilog or SystemVerilog: tools read .v files as either.
bool is_verilog_keyword(std::string_view s);

}  // namespace velquin
