/*
 * Builds the choice blocks. The arena constructors create each block in its own store. The add_*
 * methods check what a parent may hold while the tree is assembled. build_hw_component then turns
 * that tree into scheduling nodes. The clocked cif/sif chain and the pick take their children's
 * NodeWrap summaries, wire each branch entry to a decision or entry node under its effective
 * condition, and gather every branch exit in one exit node. The zero-cycle chain and switch
 * instead merge their branches' assignment metas into a single asm node. CondChain supplies the
 * "no earlier branch taken" conditions, and each parent reads children that must already be built.
 */
#include "model/flow_block/cond.hpp"

#include "common/warn.hpp"
#include "model/flow_block/common/flow_block.hpp"
#include "model/hw_component/common/assign_meta_pool.hpp"

namespace velquin {

// ---- Condition chain ----

CondChain CondChain::new_inv(ModelArena& arena, std::string_view prefix, uint64_t id, const HcpIdent& cond) {
  // The accumulator starts as the negated head condition, since continuation 0 may only run when
  // the head condition failed.
  return CondChain{prefix, id, not_of(arena, cat(prefix, "_not_cond_", id), cond)};
}

// Worked chain with head c0, then c1, c2 and an else. acc starts as !c0. step(0,c1) returns c1&!c0
// and leaves !c0&!c1. step(1,c2) returns c2&!c0&!c1 and leaves !c0&!c1&!c2. step(2,none) returns
// that last product and clears acc.
std::optional<HcpIdent> CondChain::step(ModelArena& arena, uint32_t index, const std::optional<HcpIdent>& cond) {
  // An else takes whatever remains and clears acc. A second else therefore gets nothing back,
  // which the callers treat as an error.
  if (!cond) {
    std::optional<HcpIdent> rest = acc;
    acc.reset();
    return rest;
  }
  const HcpIdent effective = acc ? and_of(arena, *cond, *acc) : *cond;
  // Each continuation's negation gets a name with its own index, so every step adds a distinctly
  // named node.
  const HcpIdent inv = not_of(arena, cat(prefix, "_not_elif_", id, "_", index), *cond);
  acc = acc ? and_of(arena, *acc, inv) : inv;
  return effective;
}

// ---- Constructors ----

namespace {

// Default-constructs the block and stamps its identity, including whether it heads a chain. Each
// constructor below then fills its type-specific fields.
template <class Block>
Block new_block(FlowBlockType type, FlowBlockJoinPolicy policy, std::string_view name, bool chain_master) {
  Block b;
  b.ident = FlowBlockIdent::make(type, policy, name, chain_master);
  return b;
}

}  // namespace

// cif and sif share the CondIf type and store and differ only in the sif flag, which
// build_hw_component reads to choose the kind of decision node.
FlowBlockIdent ModelArena::make_flow_block_cif(std::string_view name, const HcpIdent& cond_i,
                                               const std::optional<Slice>& cond_slice) {
  auto b = new_block<FlowBlockCond>(FlowBlockType::CondIf, FlowBlockJoinPolicy::SubFlow, name, true);
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  return insert_block(fb_cond_ifs, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_sif(std::string_view name, const HcpIdent& cond_i,
                                               const std::optional<Slice>& cond_slice) {
  auto b = new_block<FlowBlockCond>(FlowBlockType::CondIf, FlowBlockJoinPolicy::SubFlow, name, true);
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  b.sif = true;
  return insert_block(fb_cond_ifs, std::move(b));
}

// cselif and cselse share one type and store. A cselse is recognised everywhere by its absent
// cond_i.
FlowBlockIdent ModelArena::make_flow_block_cselif(std::string_view name, const HcpIdent& cond_i,
                                                  const std::optional<Slice>& cond_slice) {
  auto b = new_block<FlowBlockCondElif>(FlowBlockType::CondElif, FlowBlockJoinPolicy::ConFlow, name, false);
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  return insert_block(fb_cond_elifs, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_cselse(std::string_view name) {
  return insert_block(fb_cond_elifs, new_block<FlowBlockCondElif>(FlowBlockType::CondElif,
                                                                   FlowBlockJoinPolicy::ConFlow, name, false));
}

// The zif head joins its parent as BasicNodeFlow, the policy that add_zero_cycle_sub demands, so
// it can nest inside other zero-cycle blocks.
FlowBlockIdent ModelArena::make_flow_block_zif(std::string_view name, const HcpIdent& cond_i,
                                               const std::optional<Slice>& cond_slice) {
  auto b = new_block<FlowBlockZeroCondIf>(FlowBlockType::ZeroCondIf, FlowBlockJoinPolicy::BasicNodeFlow, name, true);
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  return insert_block(fb_zero_cond_ifs, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_zelif(std::string_view name, const HcpIdent& cond_i,
                                                 const std::optional<Slice>& cond_slice) {
  auto b =
      new_block<FlowBlockZeroCondElif>(FlowBlockType::ZeroCondElif, FlowBlockJoinPolicy::ConFlow, name, false);
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  return insert_block(fb_zero_cond_elifs, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_zelse(std::string_view name) {
  return insert_block(fb_zero_cond_elifs, new_block<FlowBlockZeroCondElif>(FlowBlockType::ZeroCondElif,
                                                                           FlowBlockJoinPolicy::ConFlow, name, false));
}

// zstate also joins as BasicNodeFlow. Its zcase children are SubFlow and are accepted by block
// type only.
FlowBlockIdent ModelArena::make_flow_block_zstate(std::string_view name, const HcpIdent& state_i) {
  auto b = new_block<FlowBlockZeroSwitch>(FlowBlockType::ZeroSwitch, FlowBlockJoinPolicy::BasicNodeFlow, name, false);
  b.state_i = state_i;
  return insert_block(fb_zero_switches, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_zcase(std::string_view name, int32_t match_val) {
  auto b =
      new_block<FlowBlockZeroSwitchCase>(FlowBlockType::ZeroSwitchCase, FlowBlockJoinPolicy::SubFlow, name, false);
  b.match_val = match_val;
  return insert_block(fb_zero_switch_cases, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_pick(std::string_view name) {
  return insert_block(fb_picks, new_block<FlowBlockPick>(FlowBlockType::Pick, FlowBlockJoinPolicy::SubFlow, name, false));
}

// pif and pidef share the PickIf type. The pidef default is the one with no cond_i, and the pick
// allows at most one of them.
FlowBlockIdent ModelArena::make_flow_block_pif(std::string_view name, const HcpIdent& cond_i,
                                               const std::optional<Slice>& cond_slice) {
  auto b = new_block<FlowBlockPickIf>(FlowBlockType::PickIf, FlowBlockJoinPolicy::SubFlow, name, false);
  b.cond_i = resolve_cond_slice(name, cond_i, cond_slice);
  return insert_block(fb_pick_ifs, std::move(b));
}

FlowBlockIdent ModelArena::make_flow_block_pidef(std::string_view name) {
  return insert_block(fb_pick_ifs,
                      new_block<FlowBlockPickIf>(FlowBlockType::PickIf, FlowBlockJoinPolicy::SubFlow, name, false));
}

// ---- Clocked chain: cif / sif head ----

void FlowBlockCond::add_element_in_flow_block(const NcpIdent&) {
  abort_model("cond block does not accept direct asm nodes; use a sub-block");
}

void FlowBlockCond::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "cond block already has a body sub-block");
}

// has_else is only updated for CondElif children. A child of any other type is still pushed here
// and is rejected later when the chain is built.
void FlowBlockCond::add_con_flow_block(const ModelArena& arena, const FlowBlockIdent& child) {
  // A branch after an else would run beside one of the earlier branches.
  if (has_else) abort_model("no elif/else branch may follow an else branch");
  if (child.block_type == FlowBlockType::CondElif) has_else = !read_block(arena.fb_cond_elifs, child).cond_i;
  base.push_con_block(child);
}

NodeWrap FlowBlockCond::summarize_as_block() const { return built_summary(summary, "cond block has not been built"); }

std::optional<std::string> FlowBlockCond::check_prefinalize() const {
  return body_missing(base, "cond block must have at least one body block");
}

void FlowBlockCond::build_hw_component(ModelArena& arena) {
  // Each child is taken from the arena through summarize_as_block, so every branch must be built
  // before this runs.
  const FlowBlockIdent* body = only_body(base);
  if (!body) abort_model("cond block must have at least one body block");
  const uint64_t id = ident.ident_base.global_id;
  const NodeTriggers& trig = base.node_triggers;

  // sif adopts a real state node, so the test costs that state's cycles. cif uses a pseudo node
  // and tests in the entry cycle, at no cycle cost.
  const NcpIdent decision = sif ? base.adopt_node(arena, arena.make_state_node(false, cat("sif_cond_", id)))
                                : base.add_pseudo_node(arena, cat("cif_cond_", id));
  // The decision waits on the block start and is assigned before any branch hangs off it. The exit
  // node, by contrast, is assigned only after all its dependencies are in.
  base.depend_on_start(arena, decision);
  arena.assign_ncp_node(decision, true, false);
  // sif spends its decision state before any branch starts.
  const int32_t decision_cycles = sif ? arena.get_ncp_node(decision).get_cycle_used() : 0;

  // The head body is branch 0. Its entries start from the decision under the bare head condition.
  std::vector<NodeWrap> branches{arena.take_flow_block(*body).summarize_as_block()};
  depend_all(arena, branches.front().entry_nodes_i, decision, cond_i);
  CondChain chain = CondChain::new_inv(arena, "cif", id, cond_i);
  for (size_t k = 0; k < base.con_blocks_i.size(); ++k) {
    const FlowBlockIdent& con = base.con_blocks_i[k];
    if (con.block_type != FlowBlockType::CondElif) abort_model("cond chain continuations must be cselif/cselse blocks");
    const std::optional<HcpIdent> cond = read_block(arena.fb_cond_elifs, con).cond_i;
    branches.push_back(arena.take_flow_block(con).summarize_as_block());
    // Continuation k's condition is ANDed with the negations of all earlier conditions, so at most
    // one branch starts.
    const std::optional<HcpIdent> effective = chain.step(arena, static_cast<uint32_t>(k), cond);
    if (!effective) abort_model("no elif/else branch may follow an else branch");
    depend_all(arena, branches.back().entry_nodes_i, decision, effective);
  }

  const NcpIdent exit = base.add_pseudo_node(arena, cat("cif_exit_", id));
  // Any branch exit leads to the chain exit with no further condition.
  for (const NodeWrap& b : branches) arena.get_ncp_node_mut(exit).add_depend_node(b.exit_node(), std::nullopt);
  // Without an else nothing may run: the chain then ends at once.
  const bool no_else = chain.acc.has_value();
  if (no_else) arena.get_ncp_node_mut(exit).add_depend_node(decision, chain.acc);

  // Gathers one cycle count per path: each branch's count plus the decision cost, clamped, or -1
  // when either is unfixed. For example, a sif whose state takes 1 cycle, with branches of 2 and 2
  // and an else, gives {3,3}, so the block uses 3. Without the else a 1 is appended, and
  // common_cycles yields -1.
  std::vector<int32_t> counts;
  bool zero_cycle = no_else;
  for (const NodeWrap& b : branches) {
    const bool fixed = b.cycle_used != IN_CONSIST_CYCLE_USED && decision_cycles != IN_CONSIST_CYCLE_USED;
    counts.push_back(fixed ? clamp_cycles(int64_t{b.cycle_used} + decision_cycles) : IN_CONSIST_CYCLE_USED);
    zero_cycle = zero_cycle || b.zero_cycle;
  }
  if (no_else) counts.push_back(decision_cycles);
  // An internal start trigger makes the timing unfixed, whatever the branches take.
  if (trig.ext().int_start_node) counts.push_back(IN_CONSIST_CYCLE_USED);

  arena.assign_ncp_node(exit, true, true);
  // Branch entry nodes are finalized only after the exit is assigned, once every dependency on the
  // decision has been added.
  for (const NodeWrap& b : branches) finalize_all(arena, b.entry_nodes_i);
  // A sif is never zero-cycle, since its decision is a state. A cif is zero-cycle when any branch
  // is, or when a missing else lets every path skip.
  summary = NodeWrap::make({decision}, exit, common_cycles(counts), zero_cycle && !sif);
}

// ---- Clocked chain: cselif / cselse ----

void FlowBlockCondElif::add_element_in_flow_block(const NcpIdent&) {
  abort_model("cond elif/else block does not accept direct asm nodes; use a sub-block");
}

void FlowBlockCondElif::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "cond elif/else already has a body sub-block");
}

NodeWrap FlowBlockCondElif::summarize_as_block() const {
  return built_summary(summary, "cond elif/else block has not been built");
}

std::optional<std::string> FlowBlockCondElif::check_prefinalize() const {
  return body_missing(base, "cond elif/else block has no body sub-block");
}

// Only wraps the single body's summary. The cif/sif head later takes this summary, so this must
// run first.
void FlowBlockCondElif::build_hw_component(ModelArena& arena) {
  summary = body_summary(arena, base, "cond elif/else block has no body sub-block");
}

// ---- Zero-cycle chain: zif / zelif / zelse ----

namespace {

// Zero-cycle blocks accept only Asm nodes directly, since their content is merged into assignment
// metas rather than scheduled.
void add_zero_cycle_element(FlowBlockBase& base, const NcpIdent& node) {
  if (node.node_type != NodeType::Asm) abort_model("flow-block basic nodes must be AsmNode");
  base.push_basic_node(node);
}

// Accepts only children joining as BasicNodeFlow; the caller supplies its own error message.
void add_zero_cycle_sub(FlowBlockBase& base, const FlowBlockIdent& child, const char* msg) {
  if (child.join_policy != FlowBlockJoinPolicy::BasicNodeFlow) abort_model(msg);
  base.push_sub_block(child);
}

constexpr const char* kZeroCondSubMsg = "zero-cond-if sub blocks must have BasicNodeFlow join policy";

}  // namespace

void FlowBlockZeroCondIf::add_element_in_flow_block(const NcpIdent& node) { add_zero_cycle_element(base, node); }

void FlowBlockZeroCondIf::add_sub_flow_block(const FlowBlockIdent& child) {
  add_zero_cycle_sub(base, child, kZeroCondSubMsg);
}

// Unlike the clocked chain, the continuation type is checked here, before has_else is read from
// it.
void FlowBlockZeroCondIf::add_con_flow_block(const ModelArena& arena, const FlowBlockIdent& child) {
  if (child.block_type != FlowBlockType::ZeroCondElif) abort_model("zero-cond-if con blocks must be ZeroCondElif");
  if (has_else) abort_model("no elif/else branch may follow an else branch");
  has_else = !read_block(arena.fb_zero_cond_elifs, child).cond_i;
  base.push_con_block(child);
}

NcpIdent FlowBlockZeroCondIf::summarize_as_node() const {
  if (!result) abort_model("it has not generated yet");
  return *result;
}

// Merges the whole chain into one asm node, so it takes no state. First the head's own assignments
// are flattened. Each branch then goes into one if-pool with its raw condition and its effective,
// priority-ordered condition. Continuations are only read, not taken. Each zelif must be built
// before this, or its default-empty metas add nothing.
void FlowBlockZeroCondIf::build_hw_component(ModelArena& arena) {
  const uint64_t id = ident.ident_base.global_id;
  metas = base.gen_unified_asm_meta_flat(arena);
  AssignMetaIfPool pool;
  // The head's condition is both its raw and its effective condition.
  pool.insert_asms(arena, cond_i, cond_i, metas);
  CondChain chain = CondChain::new_inv(arena, "zcif", id, cond_i);
  for (size_t k = 0; k < base.con_blocks_i.size(); ++k) {
    const FlowBlockIdent& con = base.con_blocks_i[k];
    if (con.block_type != FlowBlockType::ZeroCondElif)
      abort_model("zero-cond-if con blocks must be ZeroCondElif");
    const FlowBlockZeroCondElif& elif = read_block(arena.fb_zero_cond_elifs, con);
    const std::optional<HcpIdent> effective = chain.step(arena, static_cast<uint32_t>(k), elif.cond_i);
    // A branch after an else is normally refused by add_con_flow_block; this catches an else that
    // gets nothing back from the chain.
    if (!effective) abort_model("no elif/else branch may follow an else branch");
    pool.insert_asms(arena, elif.cond_i, *effective, elif.metas);
  }
  result = arena.make_asm_node_many(cat("zcif_result_", id), pool.gen_assign_metas(arena));
}

void FlowBlockZeroCondElif::add_element_in_flow_block(const NcpIdent& node) { add_zero_cycle_element(base, node); }

void FlowBlockZeroCondElif::add_sub_flow_block(const FlowBlockIdent& child) {
  add_zero_cycle_sub(base, child, kZeroCondSubMsg);
}

// Only records the flattened assignments. The zif head consumes them, and no node is made here.
void FlowBlockZeroCondElif::build_hw_component(ModelArena& arena) { metas = base.gen_unified_asm_meta_flat(arena); }

// ---- Zero-cycle switch: zstate / zcase ----

void FlowBlockZeroSwitch::add_sub_flow_block(const FlowBlockIdent& child) {
  if (child.block_type != FlowBlockType::ZeroSwitchCase) abort_model("zero-switch sub blocks must be ZeroSwitchCase");
  base.push_sub_block(child);
}

NcpIdent FlowBlockZeroSwitch::summarize_as_node() const {
  if (!result) abort_model("zero-switch has not been built yet");
  return *result;
}

// Each case adds its metas, keyed by its match value against state_i, and the pool merges them
// into one asm node. Cases are read rather than taken, so each must be built first for its metas
// to be filled.
void FlowBlockZeroSwitch::build_hw_component(ModelArena& arena) {
  AssignMetaSwitchPool pool;
  for (const FlowBlockIdent& sub : base.sub_blocks_i) {
    if (sub.block_type != FlowBlockType::ZeroSwitchCase) abort_model("zero-switch sub blocks must be ZeroSwitchCase");
    const FlowBlockZeroSwitchCase& c = read_block(arena.fb_zero_switch_cases, sub);
    pool.insert_asms(arena, state_i, c.match_val, c.metas);
  }
  result = arena.make_asm_node_many(cat("zsw_result_", ident.ident_base.global_id), pool.gen_assign_metas(arena));
}

void FlowBlockZeroSwitchCase::add_element_in_flow_block(const NcpIdent& node) { add_zero_cycle_element(base, node); }

void FlowBlockZeroSwitchCase::add_sub_flow_block(const FlowBlockIdent& child) {
  add_zero_cycle_sub(base, child, "zero-switch-case sub blocks must have BasicNodeFlow join policy");
}

// Records the case's flattened assignments for the zstate parent; no node is made.
void FlowBlockZeroSwitchCase::build_hw_component(ModelArena& arena) {
  metas = base.gen_unified_asm_meta_flat(arena);
}

// ---- Pick ----

void FlowBlockPick::add_sub_flow_block(const FlowBlockIdent& child) {
  if (child.block_type != FlowBlockType::PickIf) abort_model("pick sub blocks must be pif/pidef (PickIf)");
  base.push_sub_block(child);
}

NodeWrap FlowBlockPick::summarize_as_block() const { return built_summary(summary, "pick block has not been built"); }

std::optional<std::string> FlowBlockPick::check_prefinalize() const {
  if (base.sub_blocks_i.empty()) return "pick block must have at least one pif branch";
  return std::nullopt;
}

// Pick conditions are not chained: every pif whose condition holds starts, and each pif exit
// becomes a dependency of the exit. The warning about this is written on every build.
void FlowBlockPick::build_hw_component(ModelArena& arena) {
  write_warning(cat("pick block '", ident.ident_base.get_rel_name(),
                    "': exit is NOT auto-synchronized; the matching branch drives the exit signal"));
  // check_prefinalize reports the same empty case; this guards a build reached without that check.
  if (base.sub_blocks_i.empty()) abort_model("pick block must have at least one pif branch");
  const uint64_t id = ident.ident_base.global_id;
  const NodeTriggers& trig = base.node_triggers;

  // The entry is a pseudo node, so the branch counts below are taken bare, with no decision cost
  // added.
  const NcpIdent entry = base.add_pseudo_node(arena, cat("pick_entry_", id));
  base.depend_on_start(arena, entry);
  arena.assign_ncp_node(entry, true, false);
  const NcpIdent exit = base.add_pseudo_node(arena, cat("pick_exit_", id));

  std::vector<NodeWrap> ifs;
  std::optional<NodeWrap> deflt;
  std::optional<HcpIdent> none_taken;
  std::vector<int32_t> counts;
  bool zero_cycle = false;
  for (const FlowBlockIdent& sub : base.sub_blocks_i) {
    if (sub.block_type != FlowBlockType::PickIf) abort_model("pick sub blocks must be pif/pidef (PickIf)");
    const std::optional<HcpIdent> cond = read_block(arena.fb_pick_ifs, sub).cond_i;
    NodeWrap wrap = arena.take_flow_block(sub).summarize_as_block();
    counts.push_back(wrap.cycle_used);
    zero_cycle = zero_cycle || wrap.zero_cycle;
    // A pidef is set aside rather than wired at once. Its entry condition needs the negations of
    // every pif, including pifs listed after it.
    if (!cond) {
      if (deflt) abort_model("pick block accepts at most one pidef default branch");
      deflt = std::move(wrap);
      continue;
    }
    const HcpIdent c = *cond;
    depend_all(arena, wrap.entry_nodes_i, entry, c);
    // The name uses the pif's index among the pifs only, so a pidef placed earlier does not shift
    // the names.
    const HcpIdent inv = not_of(arena, cat("pick_not_", id, "_", ifs.size()), c);
    none_taken = none_taken ? and_of(arena, *none_taken, inv) : inv;
    ifs.push_back(std::move(wrap));
  }
  for (const NodeWrap& b : ifs) arena.get_ncp_node_mut(exit).add_depend_node(b.exit_node(), std::nullopt);
  if (deflt) {
    // With no pif at all, none_taken stays empty and the default starts unconditionally.
    depend_all(arena, deflt->entry_nodes_i, entry, none_taken);
    arena.get_ncp_node_mut(exit).add_depend_node(deflt->exit_node(), std::nullopt);
  } else {
    // Nothing runs when no condition holds: the pick then ends at once.
    arena.get_ncp_node_mut(exit).add_depend_node(entry, none_taken);
    // The skip path costs 0 cycles. For example, pifs of 2 and 2 with a pidef give {2,2}, so the
    // pick uses 2; without a pidef they give {2,2,0}, and the result is -1.
    counts.push_back(0);
    zero_cycle = true;
  }
  if (trig.ext().int_start_node) counts.push_back(IN_CONSIST_CYCLE_USED);

  arena.assign_ncp_node(exit, true, true);
  // Entries are finalized only after the exit is assigned, the same order as the clocked chain.
  for (const NodeWrap& b : ifs) finalize_all(arena, b.entry_nodes_i);
  if (deflt) finalize_all(arena, deflt->entry_nodes_i);
  summary = NodeWrap::make({entry}, exit, common_cycles(counts), zero_cycle);
}

// ---- Pick branch: pif / pidef ----

void FlowBlockPickIf::add_element_in_flow_block(const NcpIdent&) {
  abort_model("pick branch (pif/pidef) does not accept direct asm nodes; use a sub-block");
}

void FlowBlockPickIf::add_sub_flow_block(const FlowBlockIdent& child) {
  add_only_body(base, child, "pick branch already has a body sub-block");
}

NodeWrap FlowBlockPickIf::summarize_as_block() const { return built_summary(summary, "pick branch has not been built"); }

std::optional<std::string> FlowBlockPickIf::check_prefinalize() const {
  return body_missing(base, "pick branch (pif/pidef) has no body sub-block");
}

void FlowBlockPickIf::build_hw_component(ModelArena& arena) {
  // Only wraps the single body's summary. The pick takes it, so this branch must be built first.
  summary = body_summary(arena, base, "pick branch has no body sub-block");
}

}  // namespace velquin
