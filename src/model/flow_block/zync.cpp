/*
 * Builds the synchroniser. When the block is made, each bind receives a leaf on its arbiter. At
 * build, the block's assignments become one assignment node fired from a single state. While that
 * state is active it raises each leaf's request, qualified by the bind's condition, and the
 * leaves' acknowledges, each ANDed with its condition, are folded into one grant: AND in match_all
 * mode, OR otherwise. The state loops on itself until the grant arrives, and in the granting cycle
 * the assignments fire and the exit node passes control on.
 */
#include "model/flow_block/zync.hpp"

#include "common/warn.hpp"
#include "model/flow_block/common/flow_block.hpp"

namespace velquin {

ZyncArbBind ZyncArbBind::make(const CcpIdent& arb_i, const std::optional<HcpIdent>& cond_i, uint32_t leaf_idx) {
  require_arb(arb_i, "ZyncArbBind::new");
  return ZyncArbBind{arb_i, cond_i, leaf_idx};
}

FlowBlockIdent ModelArena::make_flow_block_zync_multi(std::string_view name, const std::vector<ZyncBindSpec>& binds,
                                                      bool match_all) {
  if (binds.empty()) abort_model("make_flow_block_zync_multi: at least one arb required");
  // Every arbiter is checked before the first leaf is added.
  for (const ZyncBindSpec& b : binds) require_arb(b.arb_i, "ZyncArbBind::new");
  FlowBlockZync zync;
  for (const ZyncBindSpec& b : binds) {
    // auto_ack takes a leaf locked on the Ack channel; the returned index is what build later
    // looks up in arb.leaves.
    const uint32_t leaf = b.auto_ack ? arb_add_leaf_locked(b.arb_i, b.priority, ArbLockedChannel::Ack)
                                     : arb_add_leaf(b.arb_i, b.priority);
    zync.binds.push_back(ZyncArbBind::make(b.arb_i, b.cond_i, leaf));
  }
  zync.ident = FlowBlockIdent::make(FlowBlockType::Zync, FlowBlockJoinPolicy::SubFlow, name, false);
  zync.match_all = match_all;
  return insert_block(fb_zyncs, std::move(zync));
}

FlowBlockIdent ModelArena::make_flow_block_zync(std::string_view name, const CcpIdent& arb_i, int32_t priority,
                                                bool auto_ack) {
  // The single-arbiter form is one bind with no condition, where match_all makes no difference.
  return make_flow_block_zync_multi(name, {ZyncBindSpec{arb_i, priority, auto_ack, std::nullopt}}, false);
}

void FlowBlockZync::add_element_in_flow_block(const NcpIdent& node) {
  if (node.node_type != NodeType::Asm) abort_model("flow-block basic nodes must be AsmNode");
  base.push_basic_node(node);
}

// Only BasicNodeFlow children are accepted, so that all content can merge into the one assignment
// node built at build.
void FlowBlockZync::add_sub_flow_block(const FlowBlockIdent& child) {
  if (child.join_policy != FlowBlockJoinPolicy::BasicNodeFlow)
    abort_model("zync block accepts only basic-flow sub-blocks; use a direct asm node or a basic-flow block");
  base.push_sub_block(child);
}

NodeWrap FlowBlockZync::summarize_as_block() const {
  if (!summary) abort_model("zync block has not been built");
  return *summary;
}

std::optional<std::string> FlowBlockZync::check_prefinalize() const {
  if (base.sub_blocks_i.empty() && base.basic_nodes_i.empty())
    return "zync block must hold at least one basic node or basic-flow sub-block";
  if (!base.con_blocks_i.empty()) return "zync block does not support con blocks";
  return std::nullopt;
}

void FlowBlockZync::build_hw_component(ModelArena& arena) {
  if (match_all && binds.size() > 1)
    write_warning(cat("zync block '", ident.ident_base.get_rel_name(),
                      "': All-mode grant is AND over (ack & cond); the target may activate when not all conditions "
                      "are satisfied"));
  if (!base.con_blocks_i.empty()) abort_model("zync flow block does not support con blocks");
  if (!base.scan_sub_blocks_by_policy().second.empty())
    abort_model("zync flow block supports only basic nodes or basic-flow sub-blocks");
  if (base.sub_blocks_i.empty() && base.basic_nodes_i.empty())
    abort_model("zync flow block must hold at least one basic node or basic-flow sub-block");
  const uint64_t id = ident.ident_base.global_id;

  const NcpIdent asm_node = arena.make_asm_node_many(cat("zync_asm_", id), base.gen_unified_asm_meta_flat(arena));
  arena.get_ncp_node_mut(asm_node).fill_ext_node(base.node_triggers, false);
  const NcpIdent state = base.adopt_node(arena, arena.make_state_node(false, cat("zync_state_", id)));
  arena.assign_ncp_node(state, true, false);
  const HcpIdent active = arena.get_ncp_node(state).get_exit_opr();

  std::optional<HcpIdent> grant;
  for (size_t i = 0; i < binds.size(); ++i) {
    const ZyncArbBind& b = binds[i];
    const Arb& arb = arena.get_arb(b.arb_i);
    // leaf_idx comes from make_flow_block_zync_multi; an index past the arbiter's leaves aborts.
    if (b.leaf_idx >= arb.leaves.size()) abort_model("ZyncSchematic::build: channel index out of range for arb");
    const ArbLeaf leaf = arb.leaves[b.leaf_idx];
    // Without a condition, the request is the state's output itself and the grant term is the
    // leaf's acknowledge alone.
    HcpIdent request = active;
    HcpIdent term = leaf.ack;
    if (b.cond_i) {
      request = arena.make_expression(false, cat("zync_req_", id, "_", i), LogicOp::BitwiseAnd, active, *b.cond_i,
                                      std::nullopt, std::nullopt);
      term = arena.make_expression(false, cat("zync_grant_term_", id, "_", i), LogicOp::BitwiseAnd, leaf.ack,
                                   *b.cond_i, std::nullopt, std::nullopt);
    }
    // Each leaf's request is wired through an update event on its req signal, with `request` as
    // the event's source.
    const UpdateEventIdent ue = arena.make_ue_basic(request, 0, 1, 0, 1, DEFAULT_UE_PRI_INTERNAL_MIN,
                                                    ClockMode::ClkFree, false, std::nullopt);
    arena.take_hcp(leaf.req).add_update_event(ue);
    // E.g. with two binds, grant = term0 | term1 by default, or term0 & term1 with match_all; the
    // first term starts the fold unchanged.
    grant = !grant ? term
                   : arena.make_expression(false, "node_logic_expr",
                                           match_all ? LogicOp::BitwiseAnd : LogicOp::BitwiseOr, *grant, term,
                                           std::nullopt, std::nullopt);
  }
  if (!grant) abort_model("zync block must contend on at least one arb bind");

  const HcpIdent no_grant =
      arena.make_expression_single(false, cat("zync_no_grant_", id), LogicOp::BitwiseInvr, *grant, std::nullopt);
  // The self-dependency on the inverted grant keeps the state active cycle after cycle while no
  // grant arrives.
  arena.get_ncp_node_mut(state).add_depend_node(state, no_grant);
  base.depend_on_start(arena, state);
  // The assignment node is gated by the grant, not by the state alone.
  arena.get_ncp_node_mut(asm_node).add_depend_node(state, grant);
  arena.assign_asm_from_state_node(asm_node);

  // The state is up in every waiting cycle: the block hands over only in the
  // granting one.
  const NcpIdent exit = base.add_pseudo_node(arena, cat("zync_exit_", id));
  arena.get_ncp_node_mut(exit).add_depend_node(state, grant);
  arena.assign_ncp_node(exit, true, true);

  // The wait length depends on the arbiters, so the count is IN_CONSIST_CYCLE_USED; the state is
  // the block's entry.
  summary = NodeWrap::make({state}, exit, IN_CONSIST_CYCLE_USED, false);
}

}  // namespace velquin
