#pragma once
// The synchroniser: a group of assignments that must win one or more
// arbiters before it fires. It holds one state, requests its arbiter leaves
// while in it, and fires and exits in the granting cycle.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"

namespace velquin {

// One arbiter the block contends on, with the leaf it was given.
struct ZyncArbBind {
  CcpIdent arb_i;
  std::optional<HcpIdent> cond_i;  // qualifies both the request and the grant
  uint32_t leaf_idx = 0;

  // Aborts with "ZyncArbBind::new: ccp must be an Arb" for another kind.
  static ZyncArbBind make(const CcpIdent& arb_i, const std::optional<HcpIdent>& cond_i, uint32_t leaf_idx);
};

// A bind as the caller describes it, before its leaf exists.
struct ZyncBindSpec {
  CcpIdent arb_i;
  int32_t priority = 0;
  bool auto_ack = false;
  std::optional<HcpIdent> cond_i;
};

struct FlowBlockZync {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::vector<ZyncArbBind> binds;
  bool match_all = false;
  std::optional<NodeWrap> summary;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

}  // namespace velquin
