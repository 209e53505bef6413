/*
 * Writes one always block holding every update event of a component's pool, with a register's
 * implied reset spliced in at its position.
 */
#include "backends/verilog/hw_component/reg_vb.hpp"

#include "backends/verilog/hw_component/update_event_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

void gen_procedure_blk(const UpdatePool& pool, const OwnerVb& owner, const LhsVb& lhs, const ModelArena& arena,
                       FileWriter& w, const std::optional<ResetBlkVb>& reset) {
  if (pool.empty() && !reset) return;
  // The clock and mode come from the first statement written, which is the reset leaf when it sits
  // before event 0 and otherwise the first pool event; the clock modes of the other events are not
  // consulted.
  const UeCommon& first = reset && reset->at == 0 ? reset->leaf.common : arena.get_ue_common(pool.front());
  std::optional<OperandVb> clk;
  if (first.clk_src_i) clk = fmt_operand(*first.clk_src_i, std::nullopt, arena, owner);
  w.write("always @(", sensitivity_list(first.clk_mode, clk), ") begin\n");
  // The loop runs to pool.size() inclusive so that a reset placed after the last event is still
  // written; for a pool of 2 with at == 2, events 0 and 1 come first, then the reset.
  for (size_t i = 0; i <= pool.size(); ++i) {
    if (reset && reset->at == i) {
      w.write(Blanks{4}, "if (", fmt_operand(reset->rst, std::nullopt, arena, owner), ") begin\n");
      VerilogUpdateEvent(reset->leaf).transpile(lhs, 8, arena, owner, w);
      w.write(Blanks{4}, "end\n");
    }
    if (i < pool.size()) arena.take_ue_vb(pool[i]).transpile(lhs, 4, arena, owner, w);
  }
  w.write("end\n");
}

}  // namespace velquin
