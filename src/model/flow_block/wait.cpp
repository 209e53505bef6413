/*
 * Builds the wait block as one wait node: a condition wait when cond_i is set, otherwise a cycle
 * wait. The node is both the block's entry and its exit, and it starts from the block's start.
 */
#include "model/flow_block/wait.hpp"

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {

FlowBlockIdent ModelArena::make_flow_block_scwait(std::string_view name, const HcpIdent& cond_i,
                                                  const std::optional<Slice>& cond_slice) {
  FlowBlockWait b;
  b.ident = FlowBlockIdent::make(FlowBlockType::Wait, FlowBlockJoinPolicy::SubFlow, name, false);
  // The wait register needs a 1-bit condition: a slice becomes a signal of
  // its own, as for every other condition, and bit 0 of it is awaited.
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  // resolve_cond_slice has already applied the caller's slice, so the awaited bits are always {0,
  // 1} of the resolved signal.
  b.cond_slice = Slice{0, 1};
  return insert_block(fb_waits, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_sywait(std::string_view name, int32_t cycle) {
  FlowBlockWait b;
  b.ident = FlowBlockIdent::make(FlowBlockType::Wait, FlowBlockJoinPolicy::SubFlow, name, false);
  // cond_i stays empty, which is what selects the cycle wait at build.
  b.cycle = cycle;
  return insert_block(fb_waits, std::move(b));
}

NodeWrap FlowBlockWait::summarize_as_block() const { return built_summary(summary, "wait block has not been built"); }

std::optional<std::string> FlowBlockWait::check_prefinalize() const {
  if (!base.sub_blocks_i.empty()) return "wait block accepts no sub-blocks";
  if (!base.con_blocks_i.empty()) return "wait block does not support con blocks";
  return std::nullopt;
}

void FlowBlockWait::build_hw_component(ModelArena& arena) {
  // The prefinalize checks are repeated here as aborts.
  if (std::optional<std::string> msg = check_prefinalize()) abort_model(*msg);
  const uint64_t id = ident.ident_base.global_id;
  const NcpIdent node =
      cond_i ? arena.make_wait_cond_node(false, cat("scwait_", id), *cond_i, cond_slice)
             : arena.make_wait_cycle_node(false, cat("sywait_", id), cycle);
  base.adopt_node(arena, node);
  base.depend_on_start(arena, node);
  arena.assign_ncp_node(node, true, false);
  // The summary's count is the wait node's own, and the block is never zero-cycle.
  summary = NodeWrap::make({node}, node, arena.get_ncp_node(node).get_cycle_used(), false);
}

}  // namespace velquin
