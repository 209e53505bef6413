/*
 * Builds the sequence block. Each element, in the order added, is either a basic element whose
 * assignment node fires from a state of its own, or a nested SubFlow block used through its
 * summary. Each element's entries depend on the previous element's exit, and the first element's
 * entries depend on the block's start node when there is one. build_hw_component must run before
 * summarize_as_block, and entries_of and exit_of read only fields that build fills in.
 */
#include "model/flow_block/seq.hpp"

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {

FlowBlockIdent ModelArena::make_flow_block_seq(std::string_view name) {
  FlowBlockSeq seq;
  seq.ident = FlowBlockIdent::make(FlowBlockType::Sequential, FlowBlockJoinPolicy::SubFlow, name, false);
  return insert_block(fb_seqs, std::move(seq));
}

void FlowBlockSeq::add_element_in_flow_block(const NcpIdent& node) {
  if (node.node_type != NodeType::Asm) abort_model("flow-block basic nodes must be AsmNode");
  // A direct assignment is a Basic element whose assignment node is known now; its state is made
  // at build.
  elements.push_back(SequenceEle{SequenceEle::Kind::Basic, node, std::nullopt, std::nullopt, std::nullopt});
  base.push_basic_node(node);
}

void FlowBlockSeq::add_sub_flow_block(const FlowBlockIdent& child) {
  switch (child.join_policy) {
    case FlowBlockJoinPolicy::ConFlow:
      abort_model("FlowBlockSeq::add_sub_flow_block: ConFlow children are not allowed as sub-blocks of a seq");
    // A BasicNodeFlow child is also a Basic element: its assignment node is resolved at build
    // through summarize_as_node.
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

namespace {

// The nodes that start element `e`: a block's entry nodes or the own state node.
std::vector<NcpIdent> entries_of(const SequenceEle& e) {
  if (e.kind == SequenceEle::Kind::Block) return e.summary->entry_nodes_i;
  return {*e.state_node_i};
}

// Valid only after build: a Block element reads its summary, a Basic element its state node.
NcpIdent exit_of(const SequenceEle& e) {
  if (e.kind == SequenceEle::Kind::Block) return e.summary->exit_node();
  return *e.state_node_i;
}

}  // namespace

void FlowBlockSeq::build_hw_component(ModelArena& arena) {
  if (elements.empty()) abort_model("seq flow block has no element");
  if (!base.con_blocks_i.empty()) abort_model("seq flow block does not support con blocks");
  const uint64_t id = ident.ident_base.global_id;

  std::vector<int32_t> cycles;
  for (size_t j = 0; j < elements.size(); ++j) {
    SequenceEle& e = elements[j];
    if (e.kind == SequenceEle::Kind::Block) {
      e.summary = arena.take_flow_block(*e.block_i).summarize_as_block();
      cycles.push_back(e.summary->cycle_used);
      continue;
    }
    if (e.block_i) {
      const NcpIdent node = arena.take_flow_block(*e.block_i).summarize_as_node();
      if (node.node_type != NodeType::Asm)
        abort_model("SequenceEle::Basic: summarize_as_node must yield an AsmNode for BasicNodeFlow sub-block");
      // The node the block summarised into has no triggers of its own: it
      // takes this block's, so hold and reset reach its assignments.
      arena.get_ncp_node_mut(node).fill_ext_node(base.node_triggers, false);
      e.asm_node_i = node;
    }
    if (!e.asm_node_i)
      abort_model(
          "SequenceEle::Basic: asm_node_i unresolved (add_node forgot the AsmNode, or add_basic_block's block has no "
          "summary)");
    // The name carries the element index, e.g. seq_state_7_2 for element 2 of block 7, so the
    // states of one block stay distinct.
    const NcpIdent state = arena.make_state_node(false, cat("seq_state_", id, "_", j));
    arena.get_ncp_node_mut(state).fill_ext_node(base.node_triggers, false);
    arena.get_ncp_node_mut(*e.asm_node_i).add_depend_node(state, std::nullopt);
    base.gen_nodes_i.push_back(state);
    e.state_node_i = state;
    cycles.push_back(arena.get_ncp_node(state).get_cycle_used());
  }

  auto depend = [&](const SequenceEle& e, const NcpIdent& on) {
    for (const NcpIdent& n : entries_of(e)) arena.get_ncp_node_mut(n).add_depend_node(on, std::nullopt);
  };
  // Element j starts when element j-1 exits; a Basic element's state is both its entry and its
  // exit.
  for (size_t j = 1; j < elements.size(); ++j) depend(elements[j], exit_of(elements[j - 1]));
  if (const OptNcpIdent& start = base.node_triggers.ext().int_start_node) {
    depend(elements.front(), *start);
    cycles.push_back(IN_CONSIST_CYCLE_USED);
  }

  for (size_t j = 0; j < elements.size(); ++j) {
    const SequenceEle& e = elements[j];
    if (e.kind == SequenceEle::Kind::Block) {
      // The first element's entries are left for the parent to finalize.
      if (j > 0)
        for (const NcpIdent& n : e.summary->entry_nodes_i) arena.assign_ncp_node(n, false, true);
      continue;
    }
    // The second flag is false only for the first element, matching the Block case that leaves its
    // first entries to the parent.
    arena.assign_ncp_node(*e.state_node_i, true, j > 0);
    arena.assign_asm_from_state_node(*e.asm_node_i);
  }

  // Only nested blocks can pass without a state: a basic element takes one.
  bool zero_cycle = true;
  // E.g. [Basic, zero-cycle Block] is not zero-cycle because the Basic element takes a state; two
  // zero-cycle Blocks are zero-cycle.
  for (const SequenceEle& e : elements)
    zero_cycle = zero_cycle && e.kind == SequenceEle::Kind::Block && e.summary->zero_cycle;
  summary = NodeWrap::make(entries_of(elements.front()), exit_of(elements.back()), sum_cycles(cycles), zero_cycle);
}

}  // namespace velquin
