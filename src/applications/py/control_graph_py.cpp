// The compiled control graph, as Graphviz DOT text.
#include "applications/py/model_arena_py.hpp"
#include "backends/dot/control_graph.hpp"

namespace velquin::py {
namespace {

// flow_graph_dot($self, module_i=None)
const ArgSpec flow_graph_dot_args{"flow_graph_dot", {"module_i"}, 1, 0};
// A module_i left out stays an empty optional, which flow_graph_dot takes as every module; the DOT
// text comes back as a Python str.
PyObject* flow_graph_dot_body(Args& a, ModelArena& m) {
  std::optional<ModuleIdent> module;
  if (a.given(0)) module = a.module(0);
  return str_of(flow_graph_dot(m, module));
}
VQ_ENTRY(flow_graph_dot)

}  // namespace

// The all-null last entry ends the table, as CPython requires of PyMethodDef arrays.
PyMethodDef control_graph_methods[] = {
    VQ_METHOD(flow_graph_dot, "flow_graph_dot($self, module_i=None)",
              "The control graph that build_flow compiled, as Graphviz DOT text: of\n"
              "module_i only, or of every module (one cluster each) when module_i is None.\n"
              "Call it after build_flow and before BackendVerilog takes the model.\n"
              "\n"
              "Returns a str. Raises ModelAbort before build_flow."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
