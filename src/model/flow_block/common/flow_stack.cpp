// The flow-block operations of the arena: the stack that opens and closes
// blocks in nesting order (with the chain heads that stay open for their
// continuations, and where assignments made meanwhile go), and the slicing of
// block conditions.
#include "model/flow_block/common/flow_block.hpp"

namespace velquin {
namespace {

// The head a block of `t` continues or branches from; none for other kinds.
std::optional<FlowBlockType> required_head(FlowBlockType t) {
  switch (t) {
    case FlowBlockType::CondElif: return FlowBlockType::CondIf;
    case FlowBlockType::ZeroCondElif: return FlowBlockType::ZeroCondIf;
    case FlowBlockType::ZeroSwitchCase: return FlowBlockType::ZeroSwitch;
    case FlowBlockType::PickIf: return FlowBlockType::Pick;
    default: return std::nullopt;
  }
}

// Whether `parent` refuses `child` itself when `child` is joined to it (with
// its own message). Only Cond heads take continuations; the zero-cycle
// kinds, the synchroniser and the pick take only children of their own kinds.
bool parent_refuses(FlowBlockType parent, const FlowBlockIdent& child) {
  if (child.join_policy == FlowBlockJoinPolicy::ConFlow) return parent != FlowBlockType::CondIf;
  switch (parent) {
    case FlowBlockType::ZeroCondIf:
    case FlowBlockType::ZeroCondElif:
    case FlowBlockType::ZeroSwitch:
    case FlowBlockType::ZeroSwitchCase:
    case FlowBlockType::Zync:
    case FlowBlockType::Pick: return true;
    default: return false;
  }
}

// A continuation or branch closed without its head would become a block of
// its own whose condition is ignored: refused before anything changes.
void check_continues_chain(const FlowBlockIdent& done, const FlowBlockStackEntry* parent) {
  const std::optional<FlowBlockType> head = required_head(done.block_type);
  if (!head) return;
  if (parent != nullptr && (parent->block.block_type == *head || parent_refuses(parent->block.block_type, done)))
    return;
  abort_model(cat("flow block '", done.ident_base.get_abs_name(), "' continues no chain"));
}

}  // namespace

FlowBlockObj ModelArena::take_flow_block(const FlowBlockIdent& ident) { return FlowBlockObj(*this, ident); }

void ModelArena::initialize_flow_block(const FlowBlockIdent& ident) {
  if (ident.join_policy != FlowBlockJoinPolicy::ConFlow && !flow_block_stack.empty() &&
      flow_block_stack.back().status == BlockTrackStatus::LazyClosed)
    finalize_flow_block(flow_block_stack.back().block, false);
  flow_block_stack.push_back({ident, BlockTrackStatus::Open});
}

void ModelArena::finalize_flow_block(const FlowBlockIdent& ident, bool recursive) {
  if (flow_block_stack.empty()) abort_model("flow block stack is empty");
  if (!(flow_block_stack.back().block == ident)) {
    if (recursive) abort_model("finalize_flow_block: recursive finalize must not mismatch the expected block");
    finalize_flow_block(flow_block_stack.back().block, true);
  }
  // The implicit close may have emptied the stack: `ident` was not open at all.
  if (flow_block_stack.empty() || !(flow_block_stack.back().block == ident)) {
    if (!flow_block_stack.empty()) flow_block_stack.pop_back();
    abort_model("finalize_flow_block: ident mismatch — wrong block finalized");
  }
  const FlowBlockStackEntry done = flow_block_stack.back();
  check_continues_chain(done.block,
                        flow_block_stack.size() >= 2 ? &flow_block_stack[flow_block_stack.size() - 2] : nullptr);
  flow_block_stack.pop_back();

  if (done.status == BlockTrackStatus::Open && done.block.chain_master) {
    flow_block_stack.push_back({done.block, BlockTrackStatus::LazyClosed});
    return;
  }
  // A parent or a stage that refuses the block leaves it on the stack: the
  // refused close changes nothing, and the block is neither lost with its
  // assignments nor joined half-way.
  struct Restore {
    std::vector<FlowBlockStackEntry>& stack;
    FlowBlockStackEntry entry;
    bool joined = false;
    ~Restore() {
      if (!joined) stack.push_back(entry);
    }
  } restore{flow_block_stack, done};
  if (!flow_block_stack.empty()) {
    FlowBlockObj parent = take_flow_block(flow_block_stack.back().block);
    if (done.block.join_policy == FlowBlockJoinPolicy::ConFlow)
      parent.add_con_flow_block(done.block);
    else
      parent.add_sub_flow_block(done.block);
    restore.joined = true;
    return;
  }
  if (module_trace_stack.empty()) abort_model("module trace stack is empty");
  const ModuleStackEntry& top = module_trace_stack.back();
  if (top.stage != ModuleInitStage::FlowBlockInit)
    abort_model(cat("finalize_flow_block: expected FlowBlockInit stage on module trace stack, got ",
                    variant_name(top.stage)));
  take_module(top.module)->flow_blocks_i.push_back(done.block);
  restore.joined = true;
}

void ModelArena::finalize_flow_procedure() {
  if (flow_block_stack.size() > 1)
    abort_model(cat("finalize_flow_procedure: flow block stack must have 0 or 1 element, got ",
                    flow_block_stack.size()));
  if (flow_block_stack.empty()) return;
  if (flow_block_stack.back().status != BlockTrackStatus::LazyClosed)
    abort_model("finalize_flow_procedure: leftover flow block must be lazy-closed, not still open");
  finalize_flow_block(flow_block_stack.back().block, false);
}

std::optional<std::string> ModelArena::check_flow_block_prefinalize(const FlowBlockIdent& ident) {
  return take_flow_block(ident).check_prefinalize();
}

FlowBlockType ModelArena::get_last_skeleton_flow_block_type() const {
  for (auto it = flow_block_stack.rbegin(); it != flow_block_stack.rend(); ++it) {
    const FlowBlockType t = it->block.block_type;
    if (t == FlowBlockType::Sequential || t == FlowBlockType::Parallel) return t;
  }
  return FlowBlockType::Parallel;
}

void ModelArena::attach_basic_node_to_current_scope(const NcpIdent& node) {
  if (!flow_block_stack.empty() && flow_block_stack.back().status == BlockTrackStatus::LazyClosed)
    finalize_flow_block(flow_block_stack.back().block, false);
  if (!flow_block_stack.empty()) {
    take_flow_block(flow_block_stack.back().block).add_element_in_flow_block(node);
    return;
  }
  if (!top_module) abort_model("add_basic_node_to_top_module: no top module set");
  // Only a list grows: changed in place (taking a module draws nothing either way).
  modules.get_mut(top_module->ident_base.arena_handle, top_module->ident_base.global_id).basic_nodes_i.push_back(node);
}

HcpIdent ModelArena::resolve_cond_slice(std::string_view name, const HcpIdent& cond_i,
                                        const std::optional<Slice>& cond_slice) {
  if (!cond_slice || !cond_slice->is_valid()) return cond_i;
  const int32_t width = get_hcp_assign(cond_i).get_des_slice().stop;
  if (cond_slice->start == 0 && cond_slice->stop >= width) return cond_i;
  return make_expression_single(false, cat(name, "_CONDSLICE"), LogicOp::SliceBit, cond_i, *cond_slice);
}

}  // namespace velquin
