#include "backends/verilog/hw_component/reg_vb.hpp"

#include "backends/verilog/hw_component/update_event_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

void gen_procedure_blk(const UpdatePool& pool, const OwnerVb& owner, const LhsVb& lhs, const ModelArena& arena,
                       FileWriter& w) {
  if (pool.empty()) return;
  const UeCommon& first = arena.get_ue_common(pool.front());
  std::optional<OperandVb> clk;
  if (first.clk_src_i) clk = fmt_operand(*first.clk_src_i, std::nullopt, arena, owner);
  w.write("always @(", sensitivity_list(first.clk_mode, clk), ") begin\n");
  for (const UpdateEventIdent& ue : pool) arena.take_ue_vb(ue).transpile(lhs, 4, arena, owner, w);
  w.write("end\n");
}

}  // namespace velquin
