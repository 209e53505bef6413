#include "model/flow_block/seq.hpp"

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {

FlowBlockIdent ModelArena::make_flow_block_seq(std::string_view name) {
  FlowBlockSeq seq;
  seq.ident = FlowBlockIdent::make(FlowBlockType::Sequential, FlowBlockJoinPolicy::SubFlow, name, false);
  FlowBlockIdent id = seq.ident;
  id.ident_base.arena_handle = fb_seqs.insert(std::move(seq));
  return id;
}

void FlowBlockSeq::add_element_in_flow_block(const NcpIdent& node) {
  if (node.node_type != NodeType::Asm) abort_model("flow-block basic nodes must be AsmNode");
  elements.push_back(SequenceEle{SequenceEle::Kind::Basic, node, std::nullopt, std::nullopt, std::nullopt});
  base.push_basic_node(node);
}

void FlowBlockSeq::add_sub_flow_block(const FlowBlockIdent& child) {
  switch (child.join_policy) {
    case FlowBlockJoinPolicy::ConFlow:
      abort_model("FlowBlockSeq::add_sub_flow_block: ConFlow children are not allowed as sub-blocks of a seq");
    case FlowBlockJoinPolicy::BasicNodeFlow:
      elements.push_back(SequenceEle{SequenceEle::Kind::Basic, std::nullopt, std::nullopt, child, std::nullopt});
      break;
    case FlowBlockJoinPolicy::SubFlow:
      elements.push_back(SequenceEle{SequenceEle::Kind::Block, std::nullopt, std::nullopt, child, std::nullopt});
      break;
  }
  base.push_sub_block(child);
}

NodeWrap FlowBlockSeq::summarize_as_block() const {
  if (!summary) abort_model("flow block has not been built");
  return *summary;
}

std::optional<std::string> FlowBlockSeq::check_prefinalize() const {
  if (base.sub_blocks_i.empty() && base.basic_nodes_i.empty()) return "seq flow block has no element";
  if (!base.con_blocks_i.empty()) return "seq flow block does not support con blocks";
  return std::nullopt;
}

}  // namespace velquin
