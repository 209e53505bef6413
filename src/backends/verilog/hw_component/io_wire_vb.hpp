#pragma once
// Text of an IO wire: its port line, the block of an output, and the parent
// side of the instance of its module.

#include "backends/verilog/verilog_names.hpp"
#include "model/hw_component/io_wire.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// "input wire R(W)N" or "output reg  R(W)N", without indentation or separator.
void gen_io_port_line_vb(const IoWire& io, VerilogName name, FileWriter& w);

// "wire R(W)N;": the net that carries an output port in the parent module.
void gen_parent_net_line_vb(const IoWire& io, VerilogName name, FileWriter& w);

// "always @(*) begin ... end" assigning the implied driver of an output wire
// named `name`; nothing for a wire without one.
void gen_io_driver_blk_vb(const IoWire& io, VerilogName name, const ModelArena& arena, FileWriter& w);

// The Verilog name of the parent's signal that drives an input port.
VerilogName gen_agent_input_vb(const IoWire& io, const ModelArena& arena);

}  // namespace velquin
