// The model's entry points for the Verilog backend.
#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/update_event_vb.hpp"
#include "model/model_arena.hpp"

namespace velquin {

// Wraps the component record for ident; the HcpBaseVb constructor aborts for a Nest component.
HcpBaseVb ModelArena::take_hcp_vb(const HcpIdent& ident) const { return HcpBaseVb(*this, ident); }

VerilogUpdateEvent ModelArena::take_ue_vb(const UpdateEventIdent& ident) const { return VerilogUpdateEvent(*this, ident); }

// Used by module_file_name to name every non-top module's file, from the module's absolute name.
std::string ModelArena::module_sim_name_vb(const ModuleIdent& module) const {
  return text_of(VerilogName{get_module(module).ident.ident_base.get_abs_name()});
}

}  // namespace velquin
