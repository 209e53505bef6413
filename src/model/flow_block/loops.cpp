/*
 * Builds the loop blocks: the while/swhile, the do-while and the counter loop. The constructors
 * store each loop with its condition or pass count. check_prefinalize and the build both insist on
 * exactly one body sub-block and no continuations. build_hw_component then turns the built body's
 * NodeWrap into a cycle of dependencies. Each loop closes the cycle by making the node that feeds
 * the body depend on the body's exit. An exit node fires from that same point under the leaving
 * condition. A body that can finish in zero cycles is refused wherever the loop-back path has no
 * state of its own.
 */
#include "model/flow_block/loops.hpp"

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {

// Aborts with the loop's absolute name when the body's summary says it can finish in the cycle it
// starts.
void refuse_zero_cycle_body(const NodeWrap& body, const FlowBlockIdent& loop) {
  if (body.zero_cycle)
    abort_model(
        cat("loop body of '", loop.ident_base.get_abs_name(), "' can finish in zero cycles (combinational loop)"));
}

namespace {

template <class Block>
FlowBlockIdent make_cond_loop(ModelArena& arena, ArenaGroup<Block>& store, FlowBlockType type, std::string_view name,
                              const HcpIdent& cond_i, const std::optional<Slice>& cond_slice, bool swhile) {
  Block b;
  b.ident = FlowBlockIdent::make(type, FlowBlockJoinPolicy::SubFlow, name, false);
  b.cond_i = arena.resolve_cond_slice(name, cond_i, cond_slice);
  // Only FlowBlockWhile has an swhile field, so this assignment is compiled only for that type.
  if constexpr (std::is_same_v<Block, FlowBlockWhile>) b.swhile = swhile;
  return insert_block(store, std::move(b));
}

// The two checks every loop repeats at its build.
std::optional<std::string> loop_incomplete(const FlowBlockBase& base, const char* no_body, const char* con) {
  if (base.sub_blocks_i.size() != 1) return no_body;
  if (!base.con_blocks_i.empty()) return con;
  return std::nullopt;
}

void abort_if_incomplete(const FlowBlockBase& base, const char* no_body, const char* con) {
  if (std::optional<std::string> msg = loop_incomplete(base, no_body, con)) abort_model(*msg);
}

}  // namespace

FlowBlockIdent ModelArena::make_flow_block_cwhile(std::string_view name, const HcpIdent& cond_i,
                                                  const std::optional<Slice>& cond_slice) {
  return make_cond_loop(*this, fb_while_loops, FlowBlockType::WhileLoop, name, cond_i, cond_slice, false);
}

FlowBlockIdent ModelArena::make_flow_block_swhile(std::string_view name, const HcpIdent& cond_i,
                                                  const std::optional<Slice>& cond_slice) {
  return make_cond_loop(*this, fb_while_loops, FlowBlockType::WhileLoop, name, cond_i, cond_slice, true);
}

FlowBlockIdent ModelArena::make_flow_block_do_while(std::string_view name, const HcpIdent& cond_i,
                                                    const std::optional<Slice>& cond_slice) {
  return make_cond_loop(*this, fb_do_whiles, FlowBlockType::DoWhile, name, cond_i, cond_slice, false);
}

FlowBlockIdent ModelArena::make_flow_block_counter_loop(std::string_view name, int32_t last_loop_cnt) {
  // A count of 0 or less is refused before any block is stored.
  if (last_loop_cnt <= 0) abort_model("counter loop count must be positive");
  FlowBlockCounterLoop b;
  b.ident = FlowBlockIdent::make(FlowBlockType::CounterLoop, FlowBlockJoinPolicy::SubFlow, name, false);
  b.last_loop_cnt = last_loop_cnt;
  return insert_block(fb_counter_loops, std::move(b));
}

// ---- While loop ----

void FlowBlockWhile::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "while block already has a body sub-block");
}

NodeWrap FlowBlockWhile::summarize_as_block() const { return built_summary(summary, "while block has not been built"); }

std::optional<std::string> FlowBlockWhile::check_prefinalize() const {
  return loop_incomplete(base, "while block must have one body block", "while block does not support con blocks");
}

void FlowBlockWhile::build_hw_component(ModelArena& arena) {
  abort_if_incomplete(base, "while block must have one body block", "while block does not support con blocks");
  const uint64_t id = ident.ident_base.global_id;
  // swhile adopts a state node, so every retest takes a cycle. cwhile uses a pseudo node and
  // retests in the cycle the body exits.
  const NcpIdent decision = swhile ? base.adopt_node(arena, arena.make_state_node(false, cat("swhile_cond_", id)))
                                   : base.add_pseudo_node(arena, cat("cwhile_cond_", id));
  base.depend_on_start(arena, decision);
  arena.assign_ncp_node(decision, true, false);
  const NodeWrap body = body_summary(arena, base, "while block must have one body block");
  // swhile tests in a state of its own, so its body may take no time.
  if (!swhile) refuse_zero_cycle_body(body, ident);
  // Loops back: each finished pass returns to the decision, which retests cond_i.
  arena.get_ncp_node_mut(decision).add_depend_node(body.exit_node(), std::nullopt);
  depend_all(arena, body.entry_nodes_i, decision, cond_i);
  const HcpIdent not_cond = not_of(arena, cat("cwhile_not_cond_", id), cond_i);
  const NcpIdent exit = base.add_pseudo_node(arena, cat("cwhile_exit_", id));
  // The loop leaves from the decision when the condition fails, on entry or after any pass.
  arena.get_ncp_node_mut(exit).add_depend_node(decision, not_cond);
  arena.assign_ncp_node(exit, true, true);
  // Entries are finalized only after both the loop-back and the exit have been wired.
  finalize_all(arena, body.entry_nodes_i);
  // cwhile leaves at once when its condition is 0 on entry.
  summary = NodeWrap::make({decision}, exit, IN_CONSIST_CYCLE_USED, !swhile);
}

// ---- Do-while loop ----

void FlowBlockDoWhile::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "do-while block already has a body sub-block");
}

NodeWrap FlowBlockDoWhile::summarize_as_block() const {
  return built_summary(summary, "do-while block has not been built");
}

std::optional<std::string> FlowBlockDoWhile::check_prefinalize() const {
  return loop_incomplete(base, "do-while block must have exactly one body block",
                         "do-while block does not support con blocks");
}

void FlowBlockDoWhile::build_hw_component(ModelArena& arena) {
  abort_if_incomplete(base, "do-while block must have exactly one body block",
                      "do-while block does not support con blocks");
  const uint64_t id = ident.ident_base.global_id;
  const NodeWrap body = body_summary(arena, base, "do-while block must have exactly one body block");
  refuse_zero_cycle_body(body, ident);
  // The body entries wait on the block start alone, so the first pass runs without testing cond_i.
  // Later passes start from the body exit under cond_i.
  for (const NcpIdent& n : body.entry_nodes_i) base.depend_on_start(arena, n);
  depend_all(arena, body.entry_nodes_i, body.exit_node(), cond_i);
  const HcpIdent not_cond = not_of(arena, cat("dowhile_not_cond_", id), cond_i);
  const NcpIdent exit = base.add_pseudo_node(arena, cat("dowhile_exit_", id));
  // The loop leaves from the body exit when the condition fails, so the test happens at the end of
  // each pass.
  arena.get_ncp_node_mut(exit).add_depend_node(body.exit_node(), not_cond);
  arena.assign_ncp_node(exit, true, true);
  // Never zero-cycle: the body runs at least once and was just refused if it could take no cycles.
  // The cycle count is -1 because the number of passes is unknown.
  summary = NodeWrap::make(body.entry_nodes_i, exit, IN_CONSIST_CYCLE_USED, false);
}

// ---- Counter loop ----

void FlowBlockCounterLoop::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "counter loop already has a body sub-block");
}

HcpIdent FlowBlockCounterLoop::get_loop_id_expr_i() const {
  // The loop index register exists only after build, so reading it earlier aborts.
  if (!loop_id_i) abort_model("counter loop has not been built yet");
  return *loop_id_i;
}

NodeWrap FlowBlockCounterLoop::summarize_as_block() const {
  return built_summary(summary, "counter loop has not been built");
}

std::optional<std::string> FlowBlockCounterLoop::check_prefinalize() const {
  return loop_incomplete(base, "counter loop must have exactly one body block",
                         "counter loop does not support con blocks");
}

void FlowBlockCounterLoop::build_hw_component(ModelArena& arena) {
  abort_if_incomplete(base, "counter loop must have exactly one body block", "counter loop does not support con blocks");
  const uint64_t id = ident.ident_base.global_id;
  const NodeWrap body = body_summary(arena, base, "counter loop must have exactly one body block");
  refuse_zero_cycle_body(body, ident);
  const NcpIdent counter =
      base.adopt_node(arena, arena.make_counter_node(false, cat("cloop_cnt_", id), last_loop_cnt));
  // Keeps the counter's register so that get_loop_id_expr_i can hand the loop index to
  // expressions.
  loop_id_i = arena.counter_nodes.get(counter.ident_base.arena_handle, counter.ident_base.global_id).reg;
  // The counter depends on the body exit, so it advances once per finished pass.
  arena.get_ncp_node_mut(counter).add_depend_node(body.exit_node(), std::nullopt);
  arena.assign_ncp_node(counter, true, true);
  // The counter's exit operand splits each body exit: loop again under its negation, leave under
  // it.
  const HcpIdent last = arena.get_ncp_node(counter).get_exit_opr();

  // A single pseudo node feeds the body, both from the block start and on each re-entry from the
  // body exit.
  const NcpIdent loop = base.add_pseudo_node(arena, cat("cloop_loop_", id));
  base.depend_on_start(arena, loop);
  const HcpIdent not_last = not_of(arena, cat("cloop_not_last_", id), last);
  arena.get_ncp_node_mut(loop).add_depend_node(body.exit_node(), not_last);
  depend_all(arena, body.entry_nodes_i, loop, std::nullopt);
  const NcpIdent exit = base.add_pseudo_node(arena, cat("cloop_exit_", id));
  arena.get_ncp_node_mut(exit).add_depend_node(body.exit_node(), last);
  arena.assign_ncp_node(exit, true, true);
  finalize_all(arena, body.entry_nodes_i);
  // Assumes last_loop_cnt passes of the body. A 3-cycle body with count 4 gives 12. A body of 2^20
  // cycles with count 2^12 needs 2^32, which does not fit, so clamp_cycles makes it -1.
  const int32_t cycles = body.cycle_used == IN_CONSIST_CYCLE_USED
                             ? IN_CONSIST_CYCLE_USED
                             : clamp_cycles(int64_t{body.cycle_used} * last_loop_cnt);
  // Never zero-cycle: the count is positive and the body was refused if it could take no cycles.
  summary = NodeWrap::make({loop}, exit, cycles, false);
}

}  // namespace velquin
