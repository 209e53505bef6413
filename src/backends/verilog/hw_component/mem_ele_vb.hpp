#pragma once

#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/hw_component/mem_ele.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// The memory word "M[X]" an element reads or writes.
LhsVb mem_word_vb(const MemEle& e);

// A read element: "assign N = M[X];\n"; a write element: the register block
// assigning "M[X]". M and X are the global names of the memory and the index.
void gen_mem_ele_blk_vb(const MemEle& e, VerilogName name, const ModelArena& arena, FileWriter& w);

}  // namespace velquin
