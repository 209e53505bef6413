#include "backends/verilog/hw_component/io_wire_vb.hpp"

#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/util_vb.hpp"
#include "common/abort.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

void gen_io_port_line_vb(const IoWire& io, VerilogName name, FileWriter& w) {
  if (io.is_input) {
    w.write("input wire ", RangeVb{io.bit_width}, name);
  } else {
    w.write("output reg  ", RangeVb{io.bit_width}, name);
  }
}

void gen_parent_net_line_vb(const IoWire& io, VerilogName name, FileWriter& w) {
  w.write("wire ", RangeVb{io.bit_width}, name, ';');
}

VerilogName gen_agent_input_vb(const IoWire& io, const ModelArena& arena) {
  if (!io.is_input) abort_model("gen_agent_input_vb called on output IoWire");
  if (!io.agent_src_signal_i) abort_model("IoWire: agent_src_signal_i is None");
  return arena.take_hcp_vb(*io.agent_src_signal_i).gen_var_name_vb();
}

}  // namespace velquin
