// The whole-design flow build: the top module gets its clock, master reset and
// start node, then every module, depth first, compiles its root flow blocks,
// module-level assignments, complex components, resets and wire defaults.
#include "model/flow_block/common/flow_block.hpp"
#include "model/model_arena.hpp"

namespace velquin {

namespace {

// The build would silently leave out what is still on the flow-block stack
// and every module no parent lists (its components, read and written by
// assignments, would be declared in no file): both are refused before
// anything is built.
void check_described_design(const ModelArena& arena) {
  if (!arena.flow_block_stack.empty())
    abort_model(cat("build_flow: flow block '", arena.flow_block_stack.back().block.ident_base.get_abs_name(),
                    "' is still open"));
  // A parent is made before its sub-modules, so it comes first in the store.
  std::vector<bool> in_tree(arena.modules.size());
  for (size_t i = 0; i < arena.modules.size(); ++i) {
    const Module& m = arena.modules.node_at(i).value;
    const ArenaHandle parent = m.ident.master_module_handle;
    in_tree[i] = parent.is_unset() || (m.is_listed_in_parent && in_tree[parent.index]);
    if (!in_tree[i] && m.holds_design())
      abort_model(cat("build_flow: module '", m.ident.ident_base.get_abs_name(), "' is not part of the design tree"));
  }
}

}  // namespace

void ModelArena::build_flow() {
  require_no_varray_op();
  if (!top_module) abort_model("build_flow: no top module set");
  check_described_design(*this);
  Taken<Module> top = take_module(*top_module);
  if (build_state == BuildState::NotBuilt) build_state = BuildState::Building;
  top->build_flow_as_top_module(*this);
  build_state = BuildState::Built;
}

void Module::build_flow_as_top_module(ModelArena& arena) {
  if (start_node_i) abort_model("top module start node must not be set before build_flow");
  arena.module_trace_stack.push_back({ident, ModuleInitStage::FlowBlockBuild});
  HcpIdent clk = arena.make_wire(false, "clk", 1);
  arena.mark_as_io(clk, true, "clk");
  HcpIdent mrst = arena.make_wire(false, "mrst", 1);
  arena.mark_as_io(mrst, true, "mrst");
  arena.disable_wire_default(clk);
  arena.disable_wire_default(mrst);

  NcpIdent start = arena.make_start_node("start", mrst);
  NcpIdent start_clk = arena.make_opr_node("start_clk", clk);
  arena.get_ncp_node_mut(start).set_clk_node(start_clk);
  arena.assign_ncp_node(start, true, true);
  start_node_i = start;
  arena.module_trace_stack.pop_back();
  build_flow_base(arena, start, clk, mrst);
}

void Module::build_flow_base(ModelArena& arena, const NcpIdent& start, const HcpIdent& clk, const HcpIdent& mrst) {
  // Depth first, a module before its sub-modules and each module held until
  // its sub-modules are built; the held modules wait on a stack of their own.
  std::vector<Taken<Module>> held;
  std::vector<size_t> next_sub{0};
  build_own_flow(arena, start, clk, mrst);
  while (!next_sub.empty()) {
    const Module& m = held.empty() ? *this : *held.back();
    const size_t k = next_sub.back();
    if (k < m.sub_modules.size()) {
      ++next_sub.back();
      held.push_back(arena.take_module(m.sub_modules[k]));
      next_sub.push_back(0);
      held.back()->build_own_flow(arena, start, clk, mrst);
      continue;
    }
    next_sub.pop_back();
    if (!held.empty()) held.pop_back();
  }
}

void Module::build_own_flow(ModelArena& arena, const NcpIdent& start, const HcpIdent& clk, const HcpIdent& mrst) {
  arena.module_trace_stack.push_back({ident, ModuleInitStage::FlowBlockBuild});
  for (const FlowBlockIdent& root : flow_blocks_i) {
    FlowBlockObj block = arena.take_flow_block(root);
    block.get_base_mut().clk_srcs.push_back(clk);
    block.get_base_mut().mrst_srcs.push_back(mrst);
    block.build_hw_master();
    if (root.join_policy == FlowBlockJoinPolicy::BasicNodeFlow) {
      NcpIdent node = block.summarize_as_node();
      if (node.node_type != NodeType::Asm) abort_model("BasicNodeFlow summarize_as_node must return an AsmNode");
      arena.dry_assign_asm_node(node);
    } else {
      NodeWrap wrap = block.summarize_as_block();
      for (const NcpIdent& entry : wrap.entry_nodes_i) arena.get_ncp_node_mut(entry).add_depend_node(start, std::nullopt);
      for (const NcpIdent& entry : wrap.entry_nodes_i) arena.assign_ncp_node(entry, false, true);
    }
  }
  for (const NcpIdent& node : basic_nodes_i) {
    if (node.node_type != NodeType::Asm) abort_model("basic_nodes_i must contain only AsmNodes");
    arena.assign_module_level_asm_node(node, clk);
  }
  for (const CcpIdent& ccp : ccps) arena.build_ccp(ccp);

  arena.module_trace_stack.pop_back();
  register_pending_hcps(arena);
  arena.module_trace_stack.push_back({ident, ModuleInitStage::FlowBlockBuild});
  // What the resets and defaults make waits in the pending list, so the lists do not grow here.
  for_each_hcp(HwComponentType::Reg, [&](const HcpIdent& reg) {
    Taken<Reg>(arena.regs, reg.ident_base.arena_handle, reg.ident_base.global_id)->try_build_reset(clk, mrst, arena);
  });
  for_each_hcp(HwComponentType::Wire, [&](const HcpIdent& wire) {
    Taken<Wire>(arena.wires, wire.ident_base.arena_handle, wire.ident_base.global_id)->try_build_default(arena);
  });
  arena.module_trace_stack.pop_back();
  register_pending_hcps(arena);
}

void Module::register_pending_hcps(ModelArena& arena) {
  std::vector<PendingHcp> pending = std::move(arena.pending_hcps);
  arena.pending_hcps.clear();
  for (const PendingHcp& p : pending) record_hcp(p.ident, p.is_user_com);
}

}  // namespace velquin
