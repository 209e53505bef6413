/*
 * Implements the build steps that every flow-block kind shares. The push methods record children
 * and basic nodes with a running order counter. hand_down_sources copies inherited control sources
 * into each child. build_common_hw turns each source list into a trigger node and prepares the
 * basic nodes. gen_unified_asm_meta_flat merges assignments in program order. hand_down_sources
 * runs before the children are built and build_common_hw after, so each child's lists are complete
 * when it makes its own triggers. The free helpers wrap arena wiring calls and the rules of blocks
 * that hold a single body.
 */
#include "model/flow_block/common/flow_block_base.hpp"

#include <algorithm>

#include "model/flow_block/common/flow_block.hpp"
#include "model/hw_component/common/assign_meta_pool.hpp"

namespace velquin {
namespace {

// A trigger node over the OR of `srcs`, named `name`; none without a source.
std::optional<NcpIdent> make_trigger_node(ModelArena& arena, const std::string& name,
                                          const std::vector<HcpIdent>& srcs) {
  // With no sources there is no trigger node, and a single source is used directly without any OR
  // expression.
  if (srcs.empty()) return std::nullopt;
  HcpIdent sig = srcs.front();
  // Folds from the left, so three sources a, b, c give (a OR b) OR c, with each step named `name`.
  for (size_t i = 1; i < srcs.size(); ++i)
    sig = arena.make_expression(false, name, LogicOp::BitwiseOr, sig, srcs[i], std::nullopt, std::nullopt);
  return arena.make_opr_node(name, sig);
}

}  // namespace

// next_order is shared by all three push methods, so a node, then a sub block, then a node get
// orders 0, 1 and 2 across the separate lists.
void FlowBlockBase::push_sub_block(const FlowBlockIdent& child) {
  sub_blocks_i.push_back(child);
  sub_block_order.push_back(next_order++);
}

void FlowBlockBase::push_con_block(const FlowBlockIdent& child) {
  con_blocks_i.push_back(child);
  con_block_order.push_back(next_order++);
}

void FlowBlockBase::push_basic_node(const NcpIdent& node) {
  basic_nodes_i.push_back(node);
  basic_node_order.push_back(next_order++);
}

void FlowBlockBase::hand_down_sources(ModelArena& arena) const {
  // Each inherited source is handed to every child in its own take (each take
  // draws an identifier number), lists in the order rst, hold, mrst, clk.
  using SrcList = std::vector<HcpIdent> FlowBlockBase::*;
  // Member pointers let one loop walk four lists; start_srcs is not among them, so a child never
  // inherits the parent's start sources.
  for (SrcList list : {&FlowBlockBase::rst_srcs, &FlowBlockBase::hold_srcs, &FlowBlockBase::mrst_srcs,
                       &FlowBlockBase::clk_srcs})
    for (const HcpIdent& src : this->*list)
      for (size_t k = 0; k < child_count(); ++k)
        (arena.take_flow_block(child_at(k)).get_base_mut().*list).push_back(src);
}

void FlowBlockBase::build_common_hw(ModelArena& arena, const FlowBlockIdent& self) {
  const uint64_t id = self.ident_base.global_id;
  // Starts from the current external triggers and replaces only the block-level nodes, keeping the
  // other fields.
  TriggerSet set = node_triggers.ext();
  set.hold_node = make_trigger_node(arena, cat("flow_hold_", id), hold_srcs);
  set.int_reset_node = make_trigger_node(arena, cat("flow_rst_", id), rst_srcs);
  set.int_start_node = make_trigger_node(arena, cat("flow_start_", id), start_srcs);
  set.mrst_node = make_trigger_node(arena, cat("flow_mrst_", id), mrst_srcs);
  const std::string clk_name = cat("flow_clk_", id);
  // Clock sources are never ORed: two or more abort, and none leaves clk_node empty.
  if (clk_srcs.size() > 1)
    abort_model(cat("ExtSigType::Clk supports exactly one signal, got ", clk_srcs.size(), " for ", clk_name));
  set.clk_node = make_trigger_node(arena, clk_name, clk_srcs);
  node_triggers.set_ext(set);

  // Each step runs over all basic nodes before the next step begins.
  for (const NcpIdent& n : basic_nodes_i) arena.get_ncp_node_mut(n).fill_ext_node(node_triggers, false);
  for (const NcpIdent& n : basic_nodes_i) arena.init_asm_node_clk_src(n);
  for (const NcpIdent& n : basic_nodes_i) arena.apply_asm_node_pending_pre_cond(n);
}

std::vector<AssignMeta> FlowBlockBase::gen_unified_asm_meta_flat(ModelArena& arena) const {
  struct Item {
    uint32_t order;
    std::optional<NcpIdent> node;
    std::optional<FlowBlockIdent> block;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < basic_nodes_i.size(); ++i)
    items.push_back({basic_node_order[i], basic_nodes_i[i], std::nullopt});
  // Only BasicNodeFlow sub blocks join the merge; SubFlow ones are left out.
  for (size_t i = 0; i < sub_blocks_i.size(); ++i)
    if (sub_blocks_i[i].join_policy == FlowBlockJoinPolicy::BasicNodeFlow)
      items.push_back({sub_block_order[i], std::nullopt, sub_blocks_i[i]});
  // Restores program order across the two lists, e.g. node(0), block(1), node(2); ties keep
  // insertion order.
  std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.order < y.order; });

  AssignMetaGrpPool pool;
  for (const Item& item : items) {
    // A zero-cycle sub block is taken and reduced to a single node; it must come back as an
    // AsmNode.
    const NcpIdent node = item.node ? *item.node : arena.take_flow_block(*item.block).summarize_as_node();
    if (node.node_type != NodeType::Asm) abort_model("BasicNodeFlow summarize_as_node must return an AsmNode");
    Taken<AsmNode> asm_node(arena.asm_nodes, node.ident_base.arena_handle, node.ident_base.global_id);
    pool.insert_asms(arena, asm_node->asm_metas);
  }
  // The pool merges the collected assignments per destination.
  return pool.gen_assign_metas(arena);
}

NcpIdent FlowBlockBase::adopt_node(ModelArena& arena, const NcpIdent& node) {
  arena.get_ncp_node_mut(node).fill_ext_node(node_triggers, false);
  gen_nodes_i.push_back(node);
  return node;
}

NcpIdent FlowBlockBase::add_pseudo_node(ModelArena& arena, std::string_view name) {
  return adopt_node(arena, arena.make_pseudo_node(name, 1, LogicOp::BitwiseOr));
}

void FlowBlockBase::depend_on_start(ModelArena& arena, const NcpIdent& node) const {
  // Without an internal start trigger, nothing is added.
  if (const OptNcpIdent& start = node_triggers.ext().int_start_node)
    arena.get_ncp_node_mut(node).add_depend_node(*start, std::nullopt);
}

void depend_all(ModelArena& arena, const std::vector<NcpIdent>& nodes, const NcpIdent& on,
                const std::optional<HcpIdent>& cond) {
  for (const NcpIdent& n : nodes) arena.get_ncp_node_mut(n).add_depend_node(on, cond);
}

void finalize_all(ModelArena& arena, const std::vector<NcpIdent>& nodes) {
  for (const NcpIdent& n : nodes) arena.assign_ncp_node(n, false, true);
}

HcpIdent and_of(ModelArena& arena, const HcpIdent& a, const HcpIdent& b) {
  return arena.make_expression(false, "node_logic_expr", LogicOp::BitwiseAnd, a, b, std::nullopt, std::nullopt);
}

HcpIdent not_of(ModelArena& arena, std::string_view name, const HcpIdent& a) {
  return arena.make_expression_single(false, name, LogicOp::BitwiseInvr, a, std::nullopt);
}

std::pair<std::vector<FlowBlockIdent>, std::vector<FlowBlockIdent>> FlowBlockBase::scan_sub_blocks_by_policy() const {
  std::pair<std::vector<FlowBlockIdent>, std::vector<FlowBlockIdent>> out;
  for (const FlowBlockIdent& b : sub_blocks_i) {
    switch (b.join_policy) {
      case FlowBlockJoinPolicy::BasicNodeFlow: out.first.push_back(b); break;
      case FlowBlockJoinPolicy::SubFlow: out.second.push_back(b); break;
      // Continuations belong in con_blocks_i, so finding one among the sub blocks aborts.
      case FlowBlockJoinPolicy::ConFlow: abort_model("scan_sub_blocks_by_policy: ConFlow not allowed in sub_blocks_i");
    }
  }
  return out;
}

const FlowBlockIdent* only_body(const FlowBlockBase& base) {
  // The pointer refers into sub_blocks_i and is invalid once that vector grows.
  return base.sub_blocks_i.empty() ? nullptr : &base.sub_blocks_i.front();
}

void add_only_body(FlowBlockBase& base, const FlowBlockIdent& child, const char* second_body_msg) {
  if (!base.sub_blocks_i.empty()) abort_model(second_body_msg);
  base.push_sub_block(child);
}

std::optional<std::string> body_missing(const FlowBlockBase& base, const char* msg) {
  if (base.sub_blocks_i.empty()) return msg;
  return std::nullopt;
}

NodeWrap body_summary(ModelArena& arena, const FlowBlockBase& base, const char* no_body_msg) {
  const FlowBlockIdent* body = only_body(base);
  if (!body) abort_model(no_body_msg);
  return arena.take_flow_block(*body).summarize_as_block();
}

NodeWrap built_summary(const std::optional<NodeWrap>& summary, const char* not_built_msg) {
  if (!summary) abort_model(not_built_msg);
  return *summary;
}

}  // namespace velquin
