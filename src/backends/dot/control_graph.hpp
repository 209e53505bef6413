#pragma once
// The compiled control graph of a built model as Graphviz DOT text: what
// build_flow made of the flow blocks, to be looked at when a design
// misbehaves. Signals carry the names the Verilog backend gives them, so the
// picture and the emitted files can be read side by side.

#include <optional>
#include <string>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

// One cluster per module (only `module` when given, else every module of the
// tree, depth first), inside it one cluster per root flow block named by the
// block's absolute name. A graph node per control node: its absolute name,
// then the Verilog name of its state register (of the wrapped signal for an
// OprNode); an assignment node is a record listing "destination <= source"
// per assignment. An edge per dependency, labelled with its condition; hold,
// internal reset and internal start triggers as dashed edges. Clock and
// master-reset triggers reach every node and are left out, and so are
// assignment nodes whose assignments were merged into another node. A
// predecessor of another module is drawn outside the clusters, dashed.
// The text depends on the model only, and the model is only read.
// Aborts with "flow_graph_dot: build_flow has not run on this model" unless
// build_flow has finished on it.
std::string flow_graph_dot(ModelArena& arena, const std::optional<ModuleIdent>& module);

}  // namespace velquin
