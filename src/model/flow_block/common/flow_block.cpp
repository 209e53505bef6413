/*
 * Wraps one flow block taken from the model's store for its type and dispatches each operation to
 * the concrete block by the type tag in its ident, aborting the model for operations that type
 * does not accept. The wrapper holds the block record by value from the constructor until
 * replace_back_into_arena returns it to the same store under the same handle and global id.
 * build_hw_master walks the block tree depth-first on an explicit stack: each block starts its
 * build, handing sources down, before its children do, and builds its own hardware only after all
 * its children have built theirs.
 */
#include "model/flow_block/common/flow_block.hpp"

namespace velquin {

// The default branches of the dispatchers below use this, so an unhandled operation aborts as
// "{operation}: not supported by this block type".
void abort_unsupported_block_op(std::string_view operation) {
  abort_model(cat(operation, ": not supported by this block type"));
}

FlowBlockObj::FlowBlockObj(ModelArena& arena, const FlowBlockIdent& ident) : arena_(&arena), ident_(ident) {
  const ArenaHandle h = ident.ident_base.arena_handle;
  const uint64_t gid = ident.ident_base.global_id;
  // The block type picks the store; the generic lambda receives that type's store and keeps the
  // record as the matching variant alternative.
  arena.with_flow_block_store(ident.block_type, [&](auto& store) { obj_ = store.take(h, gid); });
  taken_ = true;
}

void FlowBlockObj::replace_back_into_arena() {
  // Clearing taken_ before returning the record makes any later call return at once, so the record
  // goes back only once.
  if (!taken_) return;
  taken_ = false;
  const ArenaHandle h = ident_.ident_base.arena_handle;
  const uint64_t gid = ident_.ident_base.global_id;
  arena_->with_flow_block_store(ident_.block_type, [&](auto& store) {
    using Rec = decltype(store.take(h, gid));
    store.replace_back(h, gid, std::move(std::get<Rec>(obj_)));
  });
}

const FlowBlockBase& FlowBlockObj::get_base() const {
  // Every alternative has a `base` member, so one generic lambda reaches it whatever the block
  // type is.
  return std::visit([](const auto& b) -> const FlowBlockBase& { return b.base; }, obj_);
}

FlowBlockBase& FlowBlockObj::get_base_mut() {
  return std::visit([](auto& b) -> FlowBlockBase& { return b.base; }, obj_);
}

// Node-holding kinds forward the node; Pick, ZeroSwitch, the loops, Wait and Pipeline abort, each
// with a message naming where content goes instead.
void FlowBlockObj::add_element_in_flow_block(const NcpIdent& node) {
  switch (ident_.block_type) {
    case FlowBlockType::Sequential: return std::get<FlowBlockSeq>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::Parallel: return std::get<FlowBlockPar>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::Zync: return std::get<FlowBlockZync>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::CondIf: return std::get<FlowBlockCond>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::CondElif: return std::get<FlowBlockCondElif>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::ZeroCondIf: return std::get<FlowBlockZeroCondIf>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::ZeroCondElif: return std::get<FlowBlockZeroCondElif>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::ZeroSwitch: abort_model("FlowBlockZeroSwitch add_element_in_flow_block shouldn't be called!");
    case FlowBlockType::ZeroSwitchCase:
      return std::get<FlowBlockZeroSwitchCase>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::Pick: abort_model("pick block does not accept direct asm nodes; use a pif/pidef branch");
    case FlowBlockType::PickIf: return std::get<FlowBlockPickIf>(obj_).add_element_in_flow_block(node);
    case FlowBlockType::WhileLoop: abort_model("while block does not accept direct asm nodes; use a sub-block");
    case FlowBlockType::DoWhile: abort_model("do-while block does not accept direct asm nodes; use a sub-block");
    case FlowBlockType::CounterLoop: abort_model("counter loop does not accept direct asm nodes; use a sub-block");
    case FlowBlockType::Wait: abort_model("wait block accepts no direct nodes");
    case FlowBlockType::Pipeline: abort_model("pipeline block does not accept direct asm nodes; use a sub-block");
  }
}

// Every type except Wait accepts sub-blocks and forwards the child ident to the concrete block.
void FlowBlockObj::add_sub_flow_block(const FlowBlockIdent& child) {
  switch (ident_.block_type) {
    case FlowBlockType::Sequential: return std::get<FlowBlockSeq>(obj_).add_sub_flow_block(child);
    case FlowBlockType::Parallel: return std::get<FlowBlockPar>(obj_).add_sub_flow_block(child);
    case FlowBlockType::Zync: return std::get<FlowBlockZync>(obj_).add_sub_flow_block(child);
    case FlowBlockType::CondIf: return std::get<FlowBlockCond>(obj_).add_sub_flow_block(child);
    case FlowBlockType::CondElif: return std::get<FlowBlockCondElif>(obj_).add_sub_flow_block(child);
    case FlowBlockType::ZeroCondIf: return std::get<FlowBlockZeroCondIf>(obj_).add_sub_flow_block(child);
    case FlowBlockType::ZeroCondElif: return std::get<FlowBlockZeroCondElif>(obj_).add_sub_flow_block(child);
    case FlowBlockType::ZeroSwitch: return std::get<FlowBlockZeroSwitch>(obj_).add_sub_flow_block(child);
    case FlowBlockType::ZeroSwitchCase: return std::get<FlowBlockZeroSwitchCase>(obj_).add_sub_flow_block(child);
    case FlowBlockType::Pick: return std::get<FlowBlockPick>(obj_).add_sub_flow_block(child);
    case FlowBlockType::PickIf: return std::get<FlowBlockPickIf>(obj_).add_sub_flow_block(child);
    case FlowBlockType::WhileLoop: return std::get<FlowBlockWhile>(obj_).add_sub_flow_block(child);
    case FlowBlockType::DoWhile: return std::get<FlowBlockDoWhile>(obj_).add_sub_flow_block(child);
    case FlowBlockType::CounterLoop: return std::get<FlowBlockCounterLoop>(obj_).add_sub_flow_block(child);
    case FlowBlockType::Wait: abort_model("wait block accepts no sub-blocks");
    case FlowBlockType::Pipeline: return std::get<FlowBlockPip>(obj_).add_sub_flow_block(child);
  }
}

// Only CondIf and ZeroCondIf take continuation blocks, and they alone also receive the arena;
// every other type aborts, some with a message of their own.
void FlowBlockObj::add_con_flow_block(const FlowBlockIdent& child) {
  switch (ident_.block_type) {
    case FlowBlockType::CondIf: return std::get<FlowBlockCond>(obj_).add_con_flow_block(*arena_, child);
    case FlowBlockType::ZeroCondIf: return std::get<FlowBlockZeroCondIf>(obj_).add_con_flow_block(*arena_, child);
    case FlowBlockType::ZeroCondElif: abort_model("zlif not supported con flow blocks");
    case FlowBlockType::ZeroSwitch: abort_model("FlowBlockZeroSwitch add_con_flow_block shouldn't be called!");
    case FlowBlockType::ZeroSwitchCase: abort_model("zero-switch-case does not accept continuation blocks");
    case FlowBlockType::Pick: abort_model("pick block does not accept continuation blocks");
    default: abort_unsupported_block_op("add_con_flow_block");
  }
}

// Only a counter loop has a loop id expression; asking any other type aborts.
HcpIdent FlowBlockObj::get_loop_id_expr_i() const {
  switch (ident_.block_type) {
    case FlowBlockType::CounterLoop: return std::get<FlowBlockCounterLoop>(obj_).get_loop_id_expr_i();
    default: abort_unsupported_block_op("get_loop_id_expr_i");
  }
}

// The four zero-cycle types fall to the default and abort here; summarize_as_node serves
// ZeroCondIf and ZeroSwitch instead.
NodeWrap FlowBlockObj::summarize_as_block() const {
  switch (ident_.block_type) {
    case FlowBlockType::Sequential: return std::get<FlowBlockSeq>(obj_).summarize_as_block();
    case FlowBlockType::Parallel: return std::get<FlowBlockPar>(obj_).summarize_as_block();
    case FlowBlockType::Zync: return std::get<FlowBlockZync>(obj_).summarize_as_block();
    case FlowBlockType::CondIf: return std::get<FlowBlockCond>(obj_).summarize_as_block();
    case FlowBlockType::CondElif: return std::get<FlowBlockCondElif>(obj_).summarize_as_block();
    case FlowBlockType::Pick: return std::get<FlowBlockPick>(obj_).summarize_as_block();
    case FlowBlockType::PickIf: return std::get<FlowBlockPickIf>(obj_).summarize_as_block();
    case FlowBlockType::WhileLoop: return std::get<FlowBlockWhile>(obj_).summarize_as_block();
    case FlowBlockType::DoWhile: return std::get<FlowBlockDoWhile>(obj_).summarize_as_block();
    case FlowBlockType::CounterLoop: return std::get<FlowBlockCounterLoop>(obj_).summarize_as_block();
    case FlowBlockType::Wait: return std::get<FlowBlockWait>(obj_).summarize_as_block();
    case FlowBlockType::Pipeline: return std::get<FlowBlockPip>(obj_).summarize_as_block();
    default: abort_unsupported_block_op("summarize_as_block");
  }
}

// Only ZeroCondIf and ZeroSwitch summarize as a single node; every other type aborts.
NcpIdent FlowBlockObj::summarize_as_node() const {
  switch (ident_.block_type) {
    case FlowBlockType::ZeroCondIf: return std::get<FlowBlockZeroCondIf>(obj_).summarize_as_node();
    case FlowBlockType::ZeroSwitch: return std::get<FlowBlockZeroSwitch>(obj_).summarize_as_node();
    default: abort_unsupported_block_op("summarize_as_node");
  }
}

std::optional<std::string> FlowBlockObj::check_prefinalize() const {
  switch (ident_.block_type) {
    case FlowBlockType::Sequential: return std::get<FlowBlockSeq>(obj_).check_prefinalize();
    case FlowBlockType::Parallel: return std::get<FlowBlockPar>(obj_).check_prefinalize();
    case FlowBlockType::Zync: return std::get<FlowBlockZync>(obj_).check_prefinalize();
    case FlowBlockType::CondIf: return std::get<FlowBlockCond>(obj_).check_prefinalize();
    case FlowBlockType::CondElif: return std::get<FlowBlockCondElif>(obj_).check_prefinalize();
    case FlowBlockType::Pick: return std::get<FlowBlockPick>(obj_).check_prefinalize();
    case FlowBlockType::PickIf: return std::get<FlowBlockPickIf>(obj_).check_prefinalize();
    case FlowBlockType::WhileLoop: return std::get<FlowBlockWhile>(obj_).check_prefinalize();
    case FlowBlockType::DoWhile: return std::get<FlowBlockDoWhile>(obj_).check_prefinalize();
    case FlowBlockType::CounterLoop: return std::get<FlowBlockCounterLoop>(obj_).check_prefinalize();
    case FlowBlockType::Wait: return std::get<FlowBlockWait>(obj_).check_prefinalize();
    case FlowBlockType::Pipeline: return std::get<FlowBlockPip>(obj_).check_prefinalize();
    // The zero-cycle kinds are complete whatever they hold.
    case FlowBlockType::ZeroCondIf:
    case FlowBlockType::ZeroCondElif:
    case FlowBlockType::ZeroSwitch:
    case FlowBlockType::ZeroSwitchCase: return std::nullopt;
  }
  // Every enumerator returns above, so this is reached only by a block_type value outside the
  // enum.
  abort_model("FlowBlockType out of range");
}

// Every block type has a hardware builder, and each is given the arena explicitly.
void FlowBlockObj::build_hw_component() {
  ModelArena& a = *arena_;
  switch (ident_.block_type) {
    case FlowBlockType::Sequential: return std::get<FlowBlockSeq>(obj_).build_hw_component(a);
    case FlowBlockType::Parallel: return std::get<FlowBlockPar>(obj_).build_hw_component(a);
    case FlowBlockType::Zync: return std::get<FlowBlockZync>(obj_).build_hw_component(a);
    case FlowBlockType::CondIf: return std::get<FlowBlockCond>(obj_).build_hw_component(a);
    case FlowBlockType::CondElif: return std::get<FlowBlockCondElif>(obj_).build_hw_component(a);
    case FlowBlockType::ZeroCondIf: return std::get<FlowBlockZeroCondIf>(obj_).build_hw_component(a);
    case FlowBlockType::ZeroCondElif: return std::get<FlowBlockZeroCondElif>(obj_).build_hw_component(a);
    case FlowBlockType::ZeroSwitch: return std::get<FlowBlockZeroSwitch>(obj_).build_hw_component(a);
    case FlowBlockType::ZeroSwitchCase: return std::get<FlowBlockZeroSwitchCase>(obj_).build_hw_component(a);
    case FlowBlockType::Pick: return std::get<FlowBlockPick>(obj_).build_hw_component(a);
    case FlowBlockType::PickIf: return std::get<FlowBlockPickIf>(obj_).build_hw_component(a);
    case FlowBlockType::WhileLoop: return std::get<FlowBlockWhile>(obj_).build_hw_component(a);
    case FlowBlockType::DoWhile: return std::get<FlowBlockDoWhile>(obj_).build_hw_component(a);
    case FlowBlockType::CounterLoop: return std::get<FlowBlockCounterLoop>(obj_).build_hw_component(a);
    case FlowBlockType::Wait: return std::get<FlowBlockWait>(obj_).build_hw_component(a);
    case FlowBlockType::Pipeline: return std::get<FlowBlockPip>(obj_).build_hw_component(a);
  }
}

void FlowBlockObj::start_build() {
  // Only the pipeline adds sources of its own, before they are handed down.
  if (ident_.block_type == FlowBlockType::Pipeline) std::get<FlowBlockPip>(obj_).add_arb_sources(*arena_);
  // Handing down comes after the pipeline's own additions, so the handed-down set includes them.
  get_base_mut().hand_down_sources(*arena_);
}

// Builds the whole tree without recursion: held holds the taken children on the current path, and
// next_child has one more entry than held, the bottom one belonging to this block. E.g. a root
// with children A and B, where A has child C, runs: start root, start A, start C, build C, build
// A, start B, build B, build root.
void FlowBlockObj::build_hw_master() {
  // Each level: the block (this one at the bottom, then the taken children)
  // and the position of its next child to build.
  std::vector<FlowBlockObj> held;
  std::vector<size_t> next_child{0};
  start_build();
  while (!next_child.empty()) {
    // The level on top is the last held child, or this block while no child is held.
    FlowBlockObj& block = held.empty() ? *this : held.back();
    const FlowBlockBase& base = block.get_base();
    const size_t k = next_child.back();
    if (k < base.child_count()) {
      // The position advances before descending, so this child is skipped when its parent's level
      // resumes.
      ++next_child.back();
      // The child ident is read before push_back, which may move held's elements and so leave
      // block and base stale; both are fetched afresh on the next pass.
      held.push_back(arena_->take_flow_block(base.child_at(k)));
      next_child.push_back(0);
      // A child starts its build right after being taken and before any of its own children, so
      // sources reach each level from the one above.
      held.back().start_build();
      continue;
    }
    // Reached once every child of this level is built: first the hardware common to all blocks,
    // then the type-specific part.
    block.get_base_mut().build_common_hw(*arena_, block.ident_);
    block.build_hw_component();
    next_child.pop_back();
    // Dropping the finished child resumes its parent's level; at this block's own level held is
    // already empty, and the loop ends once next_child empties.
    if (!held.empty()) held.pop_back();
  }
}

}  // namespace velquin
