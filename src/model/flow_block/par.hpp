#pragma once
// The parallel block: its elements start together. Direct assignments and
// nested zero-cycle blocks share one state; nested blocks run side by side.
// `par_auto` exits when every branch is done, `par_no_sync` with the longest
// fixed branch or else the first branch to exit.

#include <optional>
#include <string>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"

namespace velquin {

struct FlowBlockPar {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::vector<NodeWrap> branches;
  std::optional<NcpIdent> basic_state_node_i;
  std::optional<NcpIdent> sync_node_i;
  std::optional<NcpIdent> exit_node_i;
  int32_t cycle_used = IN_CONSIST_CYCLE_USED;
  bool no_sync = false;
  std::optional<NodeWrap> summary;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

}  // namespace velquin
