/*
 * Writes a memory element as text addressed to one word of its memory. A read element becomes a
 * continuous assignment from "M[X]" to its own name. A write element becomes a register block in
 * which every statement assigns "M[X]".
 */
#include "backends/verilog/hw_component/mem_ele_vb.hpp"

#include "backends/verilog/hw_component/reg_vb.hpp"
#include "common/abort.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

LhsVb mem_word_vb(const MemEle& e) {
  // Both parts use absolute names, so M and X always print as global names.
  return {{e.master_mem_blk.ident_base.get_abs_name()}, VerilogName{e.index_ident.ident_base.get_abs_name()}};
}

void gen_mem_ele_blk_vb(const MemEle& e, VerilogName name, const ModelArena& arena, FileWriter& w) {
  const LhsVb word = mem_word_vb(e);
  if (e.is_read) {
    w.write("assign ", name, " = ", word, ";\n");
    return;
  }
  // The owner keeps the element's id, name and width, so self-references in its events print as
  // `name`, while the assigned target is the memory word.
  const OwnerVb owner{e.ident.ident_base.global_id, name, e.bit_width};
  gen_procedure_blk(e.hcp_assign.update_pool, owner, word, arena, w);
}

}  // namespace velquin
