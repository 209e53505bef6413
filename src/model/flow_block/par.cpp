/*
 * Builds the parallel block. The block's assignment metadata goes into one assignment node fired
 * from a single state, and each nested SubFlow block is summarized into a branch. The state and
 * every branch entry start together from the block's start. The state and each branch then become
 * exit candidates, each carrying its cycle count and zero-cycle flag. The exit is one candidate or
 * a new node joining them all, chosen by `no_sync` and by whether the counts agree, and the result
 * is stored as the summary that summarize_as_block returns after build_hw_component has run.
 */
#include "model/flow_block/par.hpp"

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {
namespace {

// Shared by both public factories, which differ only in `no_sync`; that flag decides how
// build_hw_component picks the exit.
FlowBlockIdent make_par(ModelArena& arena, std::string_view name, bool no_sync) {
  FlowBlockPar par;
  par.ident = FlowBlockIdent::make(FlowBlockType::Parallel, FlowBlockJoinPolicy::SubFlow, name, false);
  par.no_sync = no_sync;
  return insert_block(arena.fb_pars, std::move(par));
}

// A node that may end the block, with its branch's cycle count.
struct ExitCandidate {
  NcpIdent node;
  int32_t cycles;
  bool zero_cycle;
};

}  // namespace

FlowBlockIdent ModelArena::make_flow_block_par_auto(std::string_view name) { return make_par(*this, name, false); }

FlowBlockIdent ModelArena::make_flow_block_par_no_sync(std::string_view name) { return make_par(*this, name, true); }

// Only assignment nodes are accepted; build_hw_component merges them into the block's one shared
// state.
void FlowBlockPar::add_element_in_flow_block(const NcpIdent& node) {
  if (node.node_type != NodeType::Asm) abort_model("flow-block basic nodes must be AsmNode");
  base.push_basic_node(node);
}

void FlowBlockPar::add_sub_flow_block(const FlowBlockIdent& child) { base.push_sub_block(child); }

NodeWrap FlowBlockPar::summarize_as_block() const {
  if (!summary) abort_model("flow block has not been built");
  return *summary;
}

std::optional<std::string> FlowBlockPar::check_prefinalize() const {
  if (base.sub_blocks_i.empty() && base.basic_nodes_i.empty()) return "parallel flow block has no element";
  if (!base.con_blocks_i.empty()) return "parallel flow block does not support con blocks";
  return std::nullopt;
}

void FlowBlockPar::build_hw_component(ModelArena& arena) {
  if (base.sub_blocks_i.empty() && base.basic_nodes_i.empty()) abort_model("parallel flow block has no element");
  if (!base.con_blocks_i.empty()) abort_model("parallel flow block does not support con blocks");
  const uint64_t id = ident.ident_base.global_id;
  const NodeTriggers& trig = base.node_triggers;

  // Only the second group of the scan becomes branches; assignment metadata is gathered separately
  // on the next line.
  const std::vector<FlowBlockIdent> sub_flows = base.scan_sub_blocks_by_policy().second;
  std::vector<AssignMeta> metas = base.gen_unified_asm_meta_flat(arena);
  std::vector<ExitCandidate> candidates;
  // With no assignment metadata no state is made, so basic_state_node_i stays empty and only
  // branches can be candidates.
  if (!metas.empty()) {
    const NcpIdent asm_node = arena.make_asm_node_many(cat("par_asm_", id), std::move(metas));
    arena.get_ncp_node_mut(asm_node).fill_ext_node(trig, false);
    const NcpIdent state = base.adopt_node(arena, arena.make_state_node(false, cat("par_state_", id)));
    basic_state_node_i = state;
    // The shared state is never counted as zero-cycle.
    candidates.push_back({state, arena.get_ncp_node(state).get_cycle_used(), false});
    arena.assign_ncp_node(state, true, false);
    arena.get_ncp_node_mut(asm_node).add_depend_node(state, std::nullopt);
    arena.assign_asm_from_state_node(asm_node);
  }
  for (const FlowBlockIdent& sub : sub_flows) {
    branches.push_back(arena.take_flow_block(sub).summarize_as_block());
    const NodeWrap& b = branches.back();
    candidates.push_back({b.exit_node(), b.cycle_used, b.zero_cycle});
  }
  std::vector<int32_t> counts;
  for (const ExitCandidate& c : candidates) counts.push_back(c.cycles);
  cycle_used = max_cycles(counts);

  // The state and every branch entry depend on the same start, which is what makes the elements
  // begin in the same cycle.
  if (basic_state_node_i) base.depend_on_start(arena, *basic_state_node_i);
  for (const NodeWrap& b : branches)
    for (const NcpIdent& n : b.entry_nodes_i) base.depend_on_start(arena, n);

  if (candidates.empty()) abort_model("parallel block exit node was not found");
  const ExitCandidate* matching = nullptr;
  // With a fixed count, the first candidate with exactly that count becomes `matching`; e.g.
  // counts {1, 3, 3} giving 3 pick the first 3-cycle branch.
  if (cycle_used != IN_CONSIST_CYCLE_USED)
    for (const ExitCandidate& c : candidates)
      if (c.cycles == cycle_used) {
        matching = &c;
        break;
      }
  // The exit joins every candidate (a synchroniser waiting for all of them,
  // or the first of them to exit) or is one candidate.
  auto join_all = [&](NcpIdent node) {
    base.adopt_node(arena, node);
    for (const ExitCandidate& c : candidates) arena.get_ncp_node_mut(node).add_depend_node(c.node, std::nullopt);
    arena.assign_ncp_node(node, true, true);
    return node;
  };
  bool zero_cycle = false;
  // no_sync ends with a candidate of the block's count if there is one; otherwise, with two or
  // more candidates, an OR node exits as soon as any one exits, so the block is zero-cycle if any
  // candidate is.
  if (no_sync) {
    if (matching) {
      exit_node_i = matching->node;
      zero_cycle = matching->zero_cycle;
    } else if (candidates.size() >= 2) {
      exit_node_i = join_all(arena.make_pseudo_node("par_no_sync_exit", 1, LogicOp::BitwiseOr));
      for (const ExitCandidate& c : candidates) zero_cycle = zero_cycle || c.zero_cycle;
    } else {
      exit_node_i = candidates.front().node;
      zero_cycle = candidates.front().zero_cycle;
    }
  } else if (cycle_used == IN_CONSIST_CYCLE_USED && candidates.size() >= 2) {
    sync_node_i = join_all(arena.make_syn_node(false, cat("par_syn_", id), static_cast<int32_t>(candidates.size())));
    exit_node_i = sync_node_i;
    zero_cycle = true;
    for (const ExitCandidate& c : candidates) zero_cycle = zero_cycle && c.zero_cycle;
  } else if (matching) {
    exit_node_i = matching->node;
    zero_cycle = matching->zero_cycle;
  } else {
    // Without a matching count a single candidate is still a valid exit; with several, par_auto
    // cannot choose one and aborts.
    if (candidates.size() != 1) abort_model("parallel auto-sync cannot choose exit node");
    exit_node_i = candidates.front().node;
    zero_cycle = candidates.front().zero_cycle;
  }

  // The state comes first, then each branch's entries in sub-block order.
  std::vector<NcpIdent> entries;
  if (basic_state_node_i) entries.push_back(*basic_state_node_i);
  for (const NodeWrap& b : branches) entries.insert(entries.end(), b.entry_nodes_i.begin(), b.entry_nodes_i.end());
  summary = NodeWrap::make(std::move(entries), exit_node_i, cycle_used, zero_cycle);
}

}  // namespace velquin
