#pragma once
// A flow block taken out of its store. It answers the flow-block interface by
// dispatching on the block's kind, and puts itself back when it goes out of
// scope (also when an abort unwinds the operation that took it).

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "model/model_arena.hpp"

namespace velquin {

class FlowBlockObj {
 public:
  // Takes the block from the store of its kind (one identifier number drawn).
  FlowBlockObj(ModelArena& arena, const FlowBlockIdent& ident);
  FlowBlockObj(const FlowBlockObj&) = delete;
  FlowBlockObj& operator=(const FlowBlockObj&) = delete;
  // The new holder puts the block back; the build keeps the blocks it holds on a stack.
  FlowBlockObj(FlowBlockObj&& o) noexcept
      : arena_(o.arena_), ident_(o.ident_), obj_(std::move(o.obj_)), taken_(std::exchange(o.taken_, false)) {}
  FlowBlockObj& operator=(FlowBlockObj&&) = delete;
  ~FlowBlockObj() { replace_back_into_arena(); }

  const FlowBlockIdent& ident() const { return ident_; }
  const FlowBlockBase& get_base() const;
  FlowBlockBase& get_base_mut();
  // Puts the block back now; later calls do nothing.
  void replace_back_into_arena();

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  void add_con_flow_block(const FlowBlockIdent& child);
  HcpIdent get_loop_id_expr_i() const;
  NodeWrap summarize_as_block() const;
  NcpIdent summarize_as_node() const;
  // Nothing when the block is complete, else what is missing.
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component();
  // What the module build calls: builds the block and every block below it,
  // children first, each child taken while its own children are built; the
  // walk keeps its blocks on a stack of its own, so nesting depth is bounded
  // by memory only.
  void build_hw_master();

 private:
  // A block's first build step, before its children are built: the
  // pipeline's own sources join its lists, then every list is handed down.
  void start_build();

  using Record = std::variant<FlowBlockSeq, FlowBlockPar, FlowBlockCond, FlowBlockCondElif, FlowBlockZeroCondIf,
                              FlowBlockZeroCondElif, FlowBlockZeroSwitch, FlowBlockZeroSwitchCase, FlowBlockWhile,
                              FlowBlockDoWhile, FlowBlockCounterLoop, FlowBlockWait, FlowBlockPip, FlowBlockZync,
                              FlowBlockPick, FlowBlockPickIf>;

  ModelArena* arena_;
  FlowBlockIdent ident_;
  Record obj_;
  bool taken_ = false;
};

// Stores a new block; its identifier with the handle it was given.
template <class Block>
FlowBlockIdent insert_block(ArenaGroup<Block>& store, Block block) {
  FlowBlockIdent id = block.ident;
  id.ident_base.arena_handle = store.insert(std::move(block));
  return id;
}

// A block read in place, without taking it.
template <class Block>
const Block& read_block(const ArenaGroup<Block>& store, const FlowBlockIdent& id) {
  return store.get(id.ident_base.arena_handle, id.ident_base.global_id);
}

// "{operation}: not supported by this block type".
[[noreturn]] void abort_unsupported_block_op(std::string_view operation);

}  // namespace velquin
