#pragma once

#include "backends/verilog/verilog_names.hpp"
#include "model/hw_component/expression.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// "assign N = <right-hand side>;\n"; nothing for an expression without an
// operation, and nothing for a two-operand form without operand B.
void gen_expression_assign_vb(const Expression& e, VerilogName name, const ModelArena& arena, FileWriter& w);

}  // namespace velquin
