#pragma once
// Blocks that repeat one body block: the while loop (cwhile tests in the
// entry cycle, swhile in a state of its own), the do-while loop and the
// counter loop, which exposes its pass index.

#include <cstdint>
#include <optional>
#include <string>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"

namespace velquin {

struct FlowBlockWhile {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  HcpIdent cond_i;
  bool swhile = false;
  std::optional<NodeWrap> summary;

  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockDoWhile {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  HcpIdent cond_i;
  std::optional<NodeWrap> summary;

  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockCounterLoop {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  int32_t last_loop_cnt = 1;
  std::optional<HcpIdent> loop_id_i;  // the pass index, set at build
  std::optional<NodeWrap> summary;

  void add_sub_flow_block(const FlowBlockIdent& child);
  HcpIdent get_loop_id_expr_i() const;
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

// A body that can finish in the cycle it starts would close a combinational
// loop through a loop that leads its exit straight back to its entries:
// aborts with "loop body of '{}' can finish in zero cycles (combinational loop)".
void refuse_zero_cycle_body(const NodeWrap& body, const FlowBlockIdent& loop);

}  // namespace velquin
