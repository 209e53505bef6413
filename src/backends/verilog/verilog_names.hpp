#pragma once
// Names in Verilog text. Generated names (kind, the user's name, a number)
// may hold any bytes and are written in a plain form; IO names become port
// names of the top module as they are, so they must already be plain.

#include <string>
#include <string_view>

namespace velquin {

// A generated name as the Verilog text carries it: letters, digits and '_'
// stay, every other byte becomes '_' and its two lower-case hex digits
// ("my reg" gives "my_20reg"). The kind prefix of every generated name
// starts with a letter, so the result is always an identifier. The number
// after the last '_' is the unique id and stays last, so distinct names stay
// distinct. A piece of text: it appends itself to a line being written.
struct VerilogName {
  std::string_view raw;
  void append_to(std::string& out) const;
  // The length of the plain form.
  size_t size() const;
};

// Why `name` cannot be a port name: the start of a message that the name
// completes, or empty when it can be one. A port name is a letter or '_',
// then letters, digits or '_' (no '$': "PATHPULSE$..." names are special),
// and not a word any of the Verilog tools reserves.
std::string_view io_name_problem(std::string_view name);

}  // namespace velquin
