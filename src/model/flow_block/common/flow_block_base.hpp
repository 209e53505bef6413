#pragma once
// Data every flow-block kind shares: its children and elements in program
// order, the nodes its schematic made, the inherited control sources and its
// own trigger nodes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/node_wrap.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

class ModelArena;
struct AssignMeta;

struct FlowBlockBase {
  std::vector<FlowBlockIdent> sub_blocks_i;
  std::vector<uint32_t> sub_block_order;
  std::vector<FlowBlockIdent> con_blocks_i;
  std::vector<uint32_t> con_block_order;
  std::vector<NcpIdent> basic_nodes_i;
  std::vector<uint32_t> basic_node_order;
  std::vector<NcpIdent> gen_nodes_i;
  std::vector<HcpIdent> hold_srcs;
  std::vector<HcpIdent> rst_srcs;
  std::vector<HcpIdent> start_srcs;
  std::vector<HcpIdent> mrst_srcs;
  std::vector<HcpIdent> clk_srcs;
  NodeTriggers node_triggers;
  uint32_t next_order = 0;

  // Each records the item with the next element order number.
  void push_sub_block(const FlowBlockIdent& child);
  void push_con_block(const FlowBlockIdent& child);
  void push_basic_node(const NcpIdent& node);

  // Children in build order: the sub blocks, then the continuations.
  size_t child_count() const { return sub_blocks_i.size() + con_blocks_i.size(); }
  const FlowBlockIdent& child_at(size_t k) const {
    return k < sub_blocks_i.size() ? sub_blocks_i[k] : con_blocks_i[k - sub_blocks_i.size()];
  }

  // The first step of a block's build, before its children are built: hands
  // the inherited sources to every child.
  void hand_down_sources(ModelArena& arena) const;
  // Run by every kind's build once its children are built, before its
  // schematic: makes this block's five trigger nodes and prepares its basic
  // nodes. `self` is the block's own identifier (its global id names the
  // trigger nodes).
  void build_common_hw(ModelArena& arena, const FlowBlockIdent& self);

  // The assignments of the basic nodes and the zero-cycle sub blocks, merged
  // per destination in program order.
  std::vector<AssignMeta> gen_unified_asm_meta_flat(ModelArena& arena) const;

  // A node a schematic made: it takes the block's triggers (not the internal
  // start) and is listed among the block's nodes.
  NcpIdent adopt_node(ModelArena& arena, const NcpIdent& node);
  // An OR PseudoNode named `name`, adopted.
  NcpIdent add_pseudo_node(ModelArena& arena, std::string_view name);
  // Makes `node` depend on the internal start trigger, when the block has one.
  void depend_on_start(ModelArena& arena, const NcpIdent& node) const;

  // (BasicNodeFlow sub blocks, SubFlow sub blocks), each in stored order.
  std::pair<std::vector<FlowBlockIdent>, std::vector<FlowBlockIdent>> scan_sub_blocks_by_policy() const;
};

// Wiring steps of the schematics.
void depend_all(ModelArena& arena, const std::vector<NcpIdent>& nodes, const NcpIdent& on,
                const std::optional<HcpIdent>& cond);
// The second build step of nodes whose dependencies are complete.
void finalize_all(ModelArena& arena, const std::vector<NcpIdent>& nodes);
// "node_logic_expr" = a AND b.
HcpIdent and_of(ModelArena& arena, const HcpIdent& a, const HcpIdent& b);
// `name` = NOT a.
HcpIdent not_of(ModelArena& arena, std::string_view name, const HcpIdent& a);

// Rules of the blocks that hold one body block: chain heads, elif/else and
// pick branches, loops and the pipeline.
const FlowBlockIdent* only_body(const FlowBlockBase& base);
// Adds the body; a second one aborts with `second_body_msg`.
void add_only_body(FlowBlockBase& base, const FlowBlockIdent& child, const char* second_body_msg);
// `msg` when there is no body.
std::optional<std::string> body_missing(const FlowBlockBase& base, const char* msg);
// The body's summary; aborts with `no_body_msg` without a body.
NodeWrap body_summary(ModelArena& arena, const FlowBlockBase& base, const char* no_body_msg);
// A built block's stored summary; aborts with `not_built_msg` before its build.
NodeWrap built_summary(const std::optional<NodeWrap>& summary, const char* not_built_msg);

}  // namespace velquin
