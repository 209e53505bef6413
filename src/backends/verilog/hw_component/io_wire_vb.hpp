#pragma once
// Text of an IO wire: its port line, and the parent side of the instance of
// its module.

#include "backends/verilog/verilog_names.hpp"
#include "model/hw_component/io_wire.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// "input wire R(W)N" or "output reg  R(W)N", without indentation or separator.
void gen_io_port_line_vb(const IoWire& io, VerilogName name, FileWriter& w);

// "wire R(W)N;": the net that carries an output port in the parent module.
void gen_parent_net_line_vb(const IoWire& io, VerilogName name, FileWriter& w);

// The Verilog name of the parent's signal that drives an input port.
VerilogName gen_agent_input_vb(const IoWire& io, const ModelArena& arena);

}  // namespace velquin
