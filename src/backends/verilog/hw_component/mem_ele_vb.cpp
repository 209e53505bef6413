#include "backends/verilog/hw_component/mem_ele_vb.hpp"

#include "backends/verilog/hw_component/reg_vb.hpp"
#include "common/abort.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

void gen_mem_ele_blk_vb(const MemEle& e, std::string_view name, ModelArena& arena, FileWriter& w) {
  const std::string_view mem = e.master_mem_blk.ident_base.get_abs_name();
  const std::string_view index = e.index_ident.ident_base.get_abs_name();
  if (e.is_read) {
    w.write("assign ", name, " = ", mem, '[', index, "];\n");
    return;
  }
  const OwnerVb owner{e.ident.ident_base.global_id, name, e.bit_width};
  gen_procedure_blk(e.hcp_assign.update_pool, owner, cat(mem, '[', index, ']'), arena, w);
}

}  // namespace velquin
