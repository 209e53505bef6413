/*
 * Builds the pipeline stage around one arbiter. A pseudo entrance node is reached from the block's
 * start, from the body's exit and from a wait state; from it the body starts when the arbiter's
 * master request is up, and the wait state is taken when the request is down. The entrance's
 * output drives the arbiter's master acknowledge. A node fed by a constant 0 stands as an exit
 * that never fires. add_arb_sources must run while the arbiter is still unbuilt.
 */
#include "model/flow_block/pipeline.hpp"

#include "model/flow_block/common/flow_block.hpp"
#include "model/flow_block/loops.hpp"

namespace velquin {

FlowBlockIdent ModelArena::make_flow_block_pip(std::string_view name, const CcpIdent& arb_i, int32_t priority,
                                               bool auto_req, bool auto_restart) {
  // With auto_req the leaf is locked on the Req channel; otherwise it is a plain leaf at the given
  // priority.
  require_arb(arb_i, "PipSchematic::new");
  if (auto_req)
    arb_add_leaf_locked(arb_i, priority, ArbLockedChannel::Req);
  else
    arb_add_leaf(arb_i, priority);
  FlowBlockPip b;
  b.ident = FlowBlockIdent::make(FlowBlockType::Pipeline, FlowBlockJoinPolicy::SubFlow, name, false);
  b.arb_i = arb_i;
  b.auto_restart = auto_restart;
  return insert_block(fb_pipelines, std::move(b));
}

void FlowBlockPip::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "pipeline block already has a body sub-block");
}

NodeWrap FlowBlockPip::summarize_as_block() const {
  return built_summary(summary, "pipeline block has not been built");
}

std::optional<std::string> FlowBlockPip::check_prefinalize() const {
  if (base.sub_blocks_i.size() != 1) return "pipeline block must have exactly one body sub-block";
  if (!base.con_blocks_i.empty()) return "pipeline block does not support con blocks";
  return std::nullopt;
}

void FlowBlockPip::add_arb_sources(const ModelArena& arena) {
  const Arb& arb = arena.get_arb(arb_i);
  // The pipeline drives the arbiter's master acknowledge, which an arbiter
  // built already (in a module built earlier) would never read.
  if (arb.built)
    abort_model(cat("pipeline '", ident.ident_base.get_abs_name(), "': arbiter '", arb.ident.ident_base.get_abs_name(),
                    "' is already built"));
  if (arb.hold) base.hold_srcs.push_back(*arb.hold);
  if (arb.reset) {
    base.rst_srcs.push_back(*arb.reset);
    if (auto_restart) base.start_srcs.push_back(*arb.reset);
  }
}

void FlowBlockPip::build_hw_component(ModelArena& arena) {
  if (base.sub_blocks_i.size() != 1) abort_model("pipeline flow block must have exactly one sub-block");
  if (!base.basic_nodes_i.empty()) abort_model("pipeline flow block does not support basic nodes");
  if (!base.con_blocks_i.empty()) abort_model("pipeline flow block does not support con blocks");
  const uint64_t id = ident.ident_base.global_id;
  const HcpIdent mreq = arena.get_arb(arb_i).master_req;
  const HcpIdent no_mreq = not_of(arena, cat("pip_no_mreq_", id), mreq);

  // A waiting pipeline is never frozen by the hold.
  const NcpIdent wait = base.adopt_node(arena, arena.make_state_node(false, cat("pip_wait4syn_", id)));
  // Only the wait state's external hold is cleared; its other triggers are written back unchanged.
  NodeTriggers& wait_triggers = arena.get_ncp_node_mut(wait).get_node_triggers_mut();
  TriggerSet unheld = wait_triggers.ext();
  unheld.hold_node = std::nullopt;
  wait_triggers.set_ext(unheld);
  const NcpIdent entrance = base.add_pseudo_node(arena, cat("pip_entrance_", id));
  const NodeWrap body = body_summary(arena, base, "pipeline flow block must have exactly one sub-block");
  // The entrance takes the body's exit straight back, so a body that can finish in its starting
  // cycle would close a combinational loop.
  refuse_zero_cycle_body(body, ident);

  arena.get_ncp_node_mut(wait).add_depend_node(entrance, no_mreq);
  depend_all(arena, body.entry_nodes_i, entrance, mreq);
  arena.get_ncp_node_mut(entrance).add_depend_node(body.exit_node(), std::nullopt);
  arena.get_ncp_node_mut(entrance).add_depend_node(wait, std::nullopt);
  base.depend_on_start(arena, entrance);

  // The constant 0 means the dummy exit's operand is never true, which is how the summary stands
  // for a block that never exits.
  const HcpIdent zero = arena.make_val(false, cat("pip_zero_", id), 1, 0);
  const NcpIdent dummy_exit = arena.make_opr_node(cat("pip_dummy_exit_", id), zero);
  base.gen_nodes_i.push_back(dummy_exit);
  // The acknowledge is the entrance's output, so it follows the cycles in which the entrance is
  // active.
  arena.arb_set_master_ack_src(arb_i, arena.get_ncp_node(entrance).get_exit_opr());

  arena.assign_ncp_node(entrance, true, false);
  arena.assign_ncp_node(wait, true, true);
  // The body's entries are finalized here; the only entry handed up in the summary is the
  // entrance.
  finalize_all(arena, body.entry_nodes_i);
  summary = NodeWrap::make({entrance}, dummy_exit, IN_CONSIST_CYCLE_USED, false);
}

}  // namespace velquin
