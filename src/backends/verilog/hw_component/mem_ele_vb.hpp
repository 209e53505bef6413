#pragma once

#include "backends/verilog/verilog_names.hpp"
#include "model/hw_component/mem_ele.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// A read element: "assign N = M[X];\n"; a write element: the register block
// assigning "M[X]". M and X are the global names of the memory and the index.
void gen_mem_ele_blk_vb(const MemEle& e, VerilogName name, ModelArena& arena, FileWriter& w);

}  // namespace velquin
