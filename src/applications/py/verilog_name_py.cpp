// Verilog names of components.
#include "applications/py/model_arena_py.hpp"
#include "backends/verilog/hw_component/hcp_base_vb.hpp"

namespace velquin::py {
namespace {

// hcp_verilog_name($self, hcp_i)
const ArgSpec hcp_verilog_name_args{"hcp_verilog_name", {"hcp_i"}, 1, 1};
// Gets the component's Verilog-backend view from the index in the first argument, takes its
// generated variable name as text, and returns it as a Python str.
PyObject* hcp_verilog_name_body(Args& a, ModelArena& m) {
  return str_of(text_of(m.take_hcp_vb(a.hcp(0)).gen_var_name_vb()));
}
// VQ_ENTRY wraps the body under hcp_verilog_name_args, whose spec names the one argument hcp_i.
VQ_ENTRY(hcp_verilog_name)

}  // namespace

// Method table for this module; the all-null entry ends it, as Python's PyMethodDef arrays
// require.
PyMethodDef verilog_name_methods[] = {
    VQ_METHOD(hcp_verilog_name, "hcp_verilog_name($self, hcp_i)",
              "The signal name of hcp_i in the emitted Verilog: its global name, or for a\n"
              "port made by routing its port name. Read it before BackendVerilog takes the\n"
              "model, to find an internal signal in a simulation.\n"
              "\n"
              "Returns a str."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
