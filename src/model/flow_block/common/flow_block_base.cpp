#include "model/flow_block/common/flow_block_base.hpp"

namespace velquin {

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

std::pair<std::vector<FlowBlockIdent>, std::vector<FlowBlockIdent>> FlowBlockBase::scan_sub_blocks_by_policy() const {
  std::pair<std::vector<FlowBlockIdent>, std::vector<FlowBlockIdent>> out;
  for (const FlowBlockIdent& b : sub_blocks_i) {
    switch (b.join_policy) {
      case FlowBlockJoinPolicy::BasicNodeFlow: out.first.push_back(b); break;
      case FlowBlockJoinPolicy::SubFlow: out.second.push_back(b); break;
      case FlowBlockJoinPolicy::ConFlow: abort_model("scan_sub_blocks_by_policy: ConFlow not allowed in sub_blocks_i");
    }
  }
  return out;
}

}  // namespace velquin
