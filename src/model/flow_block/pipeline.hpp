#pragma once
// The pipeline stage serves an arbiter for ever: it waits at its entrance for
// the master request, acknowledges it, runs its body and comes back. It never
// exits. The arbiter's hold and reset hold and reset it.

#include <optional>
#include <string>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"

namespace velquin {

struct FlowBlockPip {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  CcpIdent arb_i;
  bool auto_restart = false;
  std::optional<NodeWrap> summary;

  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  // Run before the shared build: the arbiter's hold and reset become the
  // block's sources (the reset also starts it with `auto_restart`).
  void add_arb_sources(const ModelArena& arena);
  void build_hw_component(ModelArena& arena);
};

}  // namespace velquin
