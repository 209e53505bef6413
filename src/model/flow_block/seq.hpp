#pragma once
// The sequence block: its elements run one after another, a direct assignment
// (or a nested zero-cycle block) taking one state, a nested block running to
// its exit before the next element starts.

#include <optional>
#include <string>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"

namespace velquin {

struct SequenceEle {
  enum class Kind : uint8_t { Basic, Block };
  Kind kind = Kind::Basic;
  // Basic: the assignment node, set at once for a direct assignment and at
  // build for a nested zero-cycle block, and the state node made at build.
  std::optional<NcpIdent> asm_node_i;
  std::optional<NcpIdent> state_node_i;
  // The nested block: a zero-cycle block (Basic) or a SubFlow block (Block).
  std::optional<FlowBlockIdent> block_i;
  // Block: the nested block's summary, after build.
  std::optional<NodeWrap> summary;
};

struct FlowBlockSeq {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::vector<SequenceEle> elements;
  std::optional<NodeWrap> summary;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  // The schematic: one state per basic element, chained after the previous
  // element's exit.
  void build_hw_component(ModelArena& arena);
};

}  // namespace velquin
