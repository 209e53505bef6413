/*
 * Writes the Verilog text of an IO wire: its port line in the module header, the net that carries
 * an output in the parent module, the always block of an output's implied driver, and the parent
 * signal connected to an input at the instance. Each routine prints the name the caller passes, so
 * the same wire can appear under its port name or its global name. Only the driver block and the
 * agent input reach into the arena, for events and other components.
 */
#include "backends/verilog/hw_component/io_wire_vb.hpp"

#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/update_event_vb.hpp"
#include "backends/verilog/hw_component/util_vb.hpp"
#include "common/abort.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

void gen_io_port_line_vb(const IoWire& io, VerilogName name, FileWriter& w) {
  if (io.is_input) {
    w.write("input wire ", RangeVb{io.bit_width}, name);
  } else {
    // An output is declared reg because its value is assigned inside the always block that
    // gen_io_driver_blk_vb writes.
    w.write("output reg  ", RangeVb{io.bit_width}, name);
  }
}

void gen_parent_net_line_vb(const IoWire& io, VerilogName name, FileWriter& w) {
  w.write("wire ", RangeVb{io.bit_width}, name, ';');
}

void gen_io_driver_blk_vb(const IoWire& io, VerilogName name, const ModelArena& arena, FileWriter& w) {
  if (!io.has_driver()) return;
  const UeBasic e = io.driver_event();
  // With the wire as owner, any reference in the driver event to this wire's global id prints as
  // `name` with the wire's width.
  const OwnerVb owner{io.ident.ident_base.global_id, name, io.bit_width};
  // No clock operand is passed, and sensitivity_list aborts for an edge mode without one, so only
  // a level-sensitive driver event gets through, giving "always @(*)".
  w.write("always @(", sensitivity_list(e.common.clk_mode, std::nullopt), ") begin\n");
  VerilogUpdateEvent(e).transpile({owner.name, std::nullopt}, 4, arena, owner, w);
  w.write("end\n");
}

VerilogName gen_agent_input_vb(const IoWire& io, const ModelArena& arena) {
  // Only an input has a parent-side driver, and it must have an agent source to connect.
  if (!io.is_input) abort_model("gen_agent_input_vb called on output IoWire");
  if (!io.agent_src_signal_i) abort_model("IoWire: agent_src_signal_i is None");
  // The port is connected to whatever name the agent source prints under, which is an IO name for
  // an IO wire that has one.
  return arena.take_hcp_vb(*io.agent_src_signal_i).gen_var_name_vb();
}

}  // namespace velquin
