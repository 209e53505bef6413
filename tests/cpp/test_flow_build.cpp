// The whole-design flow build: clock, reset and start node of the top module,
// module-level assignments, root blocks, resets, defaults, sub-modules.
#include <gtest/gtest.h>

#include <algorithm>

#include "backends/verilog/backend.hpp"
#include "vb_test_util.hpp"

namespace velquin::test {
namespace {

// The model `m`, the module `top` and the helpers `abort_text`, `pool`, `hcp` and `ue` come from
// `HwTest`; each test here drives one build of `m`.
struct FlowBuild : HwTest {
  const std::vector<HcpIdent>& internal(const ModuleIdent& mod, HwComponentType t) {
    // Each module keeps one list of internal components per kind, indexed by the kind's enum value
    // cast to `size_t`.
    return m.get_module(mod).internal_hcps[static_cast<size_t>(t)];
  }
  // The top module's internal wire called `name`.
  HcpIdent wire_named(std::string_view name) {
    // This is a linear scan of the top module's wires by relative name, so the first match wins.
    for (const HcpIdent& w : internal(top, HwComponentType::Wire))
      if (w.ident_base.get_rel_name() == name) return w;
    // A missing wire is a non-fatal failure. The default ident is returned so the test goes on and
    // fails on its own checks.
    ADD_FAILURE() << "no wire " << name;
    return {};
  }
  // A register assigned in a root sequence of the top module, flow built.
  HcpIdent build_root_sequence() {
    HcpIdent r = m.make_reg(true, "r", 8);
    HcpIdent v = m.make_val(true, "v", 8, 7);
    // The order of calls matters. The components are made first, then the com-init tracking of top
    // is closed and flow-init tracking is opened. The block is opened, assigned into and
    // finalized, flow tracking is closed, and only then is the flow built.
    m.set_top_module(top);
    m.untrack_module_at_com_init(top);
    m.track_module_at_flow_init(top);
    FlowBlockIdent s = m.make_flow_block_seq("main");
    m.initialize_flow_block(s);
    // The assignment is made while the sequence block is open, so it belongs to that block and not
    // to the module level.
    m.gen_basic_assign(r, v, std::nullopt, -1, -1);
    m.finalize_flow_block(s, false);
    m.untrack_module_at_flow_init(top);
    m.build_flow();
    return r;
  }
};

TEST_F(FlowBuild, NeedsATopModuleAndRunsOnce) {
  // Without a top module the build aborts before doing anything.
  EXPECT_EQ(abort_text([&] { m.build_flow(); }), "build_flow: no top module set");
  m.set_top_module(top);
  m.untrack_module_at_com_init(top);
  m.build_flow();
  // A second build aborts because the first one already set the top module's start node.
  EXPECT_EQ(abort_text([&] { m.build_flow(); }), "top module start node must not be set before build_flow");
}

// Even a design with no logic gets `clk` and `mrst` input wires and a start node named `start`.
// The build leaves the module trace stack and the pending components empty.
TEST_F(FlowBuild, AnEmptyDesignGetsClockResetAndStart) {
  m.set_top_module(top);
  m.untrack_module_at_com_init(top);
  m.build_flow();
  HcpIdent clk = wire_named("clk");
  HcpIdent mrst = wire_named("mrst");
  // The same checks hold for both wires: each is marked as an input, has defaults disabled and has
  // an empty update pool.
  for (const HcpIdent& w : {clk, mrst}) {
    HcpRef r = m.get_hcp_assign(w);
    ASSERT_TRUE(r.get_io_mark().has_value());
    EXPECT_TRUE(r.get_io_mark()->is_input);
    EXPECT_FALSE(hcp<Wire>(w).default_enabled);
    EXPECT_TRUE(r.get_update_pool().empty()) << "inputs get no default logic";
  }
  const Module& mod = m.get_module(top);
  ASSERT_TRUE(mod.start_node_i.has_value());
  EXPECT_EQ(mod.start_node_i->node_type, NodeType::Start);
  EXPECT_EQ(mod.start_node_i->ident_base.get_rel_name(), "start");
  EXPECT_TRUE(m.module_trace_stack.empty());
  EXPECT_TRUE(m.pending_hcps.empty());
}

// An assignment made at module level, outside any flow block, stays out of the pool until
// `build_flow`. The build then installs exactly one event, clocked on the positive edge of the
// built `clk` wire.
TEST_F(FlowBuild, ModuleLevelAssignmentIsClockedByClk) {
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent one = m.make_val(true, "one", 8, 1);
  m.set_top_module(top);
  m.gen_basic_assign(r, one, std::nullopt, -1, -1);
  EXPECT_TRUE(pool(r).empty()) << "installed only by the build";
  m.untrack_module_at_com_init(top);
  m.build_flow();
  ASSERT_EQ(pool(r).size(), 1u);
  const UeCommon& ev = m.get_ue_common(pool(r)[0]);
  EXPECT_EQ(ev.clk_mode, ClockMode::PosEdge);
  EXPECT_EQ(ev.clk_src_i, wire_named("clk"));
}

// The child is tracked while top is still tracked, so `r`, `rv` and `w` are made in the child. The
// build still gives them the top's reset and clock wires.
TEST_F(FlowBuild, ResetsAndDefaultsAreBuiltInEveryModule) {
  m.set_top_module(top);
  ModuleIdent child = m.mk_module("child");
  m.track_module_at_com_init(child);
  HcpIdent r = m.make_reg(true, "r", 4);
  m.set_reg_reset(r, m.make_val(true, "rv", 4, 3));
  HcpIdent w = m.make_wire(true, "w", 4);
  // Tracking is closed in the reverse order it was opened, innermost module first.
  m.untrack_module_at_com_init(child);
  m.untrack_module_at_com_init(top);
  m.build_flow();

  // The register is read straight from its store by arena handle and global id.
  const Reg& reg = m.regs.get(r.ident_base.arena_handle, r.ident_base.global_id);
  ASSERT_TRUE(reg.has_built_reset());
  EXPECT_EQ(reg.reset_rst(), wire_named("mrst"));
  // The reset's common part is copied by value here.
  const UeCommon reset = reg.reset_common();
  EXPECT_EQ(reset.priority, DEFAULT_UE_PRI_RST);
  EXPECT_EQ(reset.clk_src_i, wire_named("clk"));
  ASSERT_EQ(pool(w).size(), 1u);
  // The wire's default event has the lowest priority, so any other assignment to it takes
  // precedence when sorted.
  EXPECT_EQ(m.get_ue_common(pool(w)[0]).priority, DEFAULT_UE_PRI_MIN);
  // The zero default made while the child was built lands in the child.
  const auto& child_vals = internal(child, HwComponentType::Val);
  ASSERT_EQ(child_vals.size(), 1u);
  EXPECT_EQ(child_vals[0].ident_base.get_rel_name(), cat(w.ident_base.get_abs_name(), "_DEFAULT_ZERO"));
  EXPECT_EQ(child_vals[0].parent_module(), child);
}

// A root sequence's assignment is not installed bare. Its single event is a conditional one whose
// one condition is a state register, the sequence's state flag.
TEST_F(FlowBuild, RootSequenceStartsAfterTheStartNode) {
  HcpIdent r = build_root_sequence();
  ASSERT_EQ(pool(r).size(), 1u);
  const UeCond& guarded = ue<UeCond>(pool(r)[0]);
  ASSERT_EQ(guarded.cond_rel_vecs.size(), 1u);
  EXPECT_EQ(guarded.cond_rel_vecs[0]->hw_type, HwComponentType::StateReg) << "gated by the sequence's state flag";
}

// The backend drops control nodes and flow blocks when it takes the model;
// the components and events they installed stay.
TEST_F(FlowBuild, TheBackendKeepsTheComponentsAndEventsOnly) {
  HcpIdent r = build_root_sequence();
  // The count is read before `m` is moved into the backend, to compare against the arena the
  // backend holds afterwards.
  const size_t ue_conds = m.ue_conds.size();
  ASSERT_GT(m.asm_nodes.size(), 0u);
  // The backend takes the model by move. From here on only `be.arena()` is inspected.
  BackendVerilog be(std::move(m));
  ModelArena& a = be.arena();
  EXPECT_EQ(a.asm_nodes.size() + a.state_nodes.size() + a.start_nodes.size() + a.opr_nodes.size(), 0u);
  EXPECT_EQ(a.fb_seqs.size(), 0u);
  const Module& t = a.get_module(top);
  EXPECT_TRUE(t.flow_blocks_i.empty());
  EXPECT_TRUE(t.basic_nodes_i.empty());
  EXPECT_FALSE(t.start_node_i.has_value());
  EXPECT_EQ(a.ue_conds.size(), ue_conds);
  // The register's one conditional event survives, although the start node and sequence that
  // produced it are gone.
  EXPECT_EQ(a.get_hcp_assign(r).get_update_pool().size(), 1u);
}

// The build's state: emit refuses a model whose build never ran or aborted.
TEST_F(FlowBuild, TheBuildStateFollowsTheBuild) {
  m.set_top_module(top);
  m.untrack_module_at_com_init(top);
  m.track_module_at_flow_init(top);
  m.initialize_flow_block(m.make_flow_block_seq("empty"));
  // Opening a block does not change the state; only `build_flow` does.
  EXPECT_EQ(m.build_state, BuildState::NotBuilt);
  // Only the prefix is compared, because the block's full name goes on past it. A block still open
  // at build time is refused before the state moves.
  EXPECT_EQ(abort_text([&] { m.build_flow(); }).find("build_flow: flow block 'SEQUENTIAL_empty_"), 0u);
  EXPECT_EQ(m.build_state, BuildState::NotBuilt) << "refused before anything is built";
  // The still-open block is the one at the top of the flow block stack.
  m.finalize_flow_block(m.flow_block_stack.back().block, false);
  m.untrack_module_at_flow_init(top);
  // An empty sequence passes the pre-checks, so the state has already moved to `Building` when the
  // abort happens and stays there.
  EXPECT_EQ(abort_text([&] { m.build_flow(); }), "seq flow block has no element");
  EXPECT_EQ(m.build_state, BuildState::Building);
  BackendVerilog be(std::move(m));
  EXPECT_EQ(abort_text([&] { emit_into(be, fresh_dir("aborted_build")); }),
            "BackendVerilog::emit — build_flow of this model was aborted; it cannot be emitted");
}

// Nests far deeper than the native stack allows a frame per level (the
// sanitizers make frames larger still) build and emit.
TEST_F(FlowBuild, DeepNestsAndChainsBuildAndEmit) {
  // 30000 nested sequence blocks and a chain of 4000 modules.
  constexpr int kBlocks = 30000;
  constexpr int kModules = 4000;
  m.set_top_module(top);
  HcpIdent prev = m.make_reg(true, "r", 8);
  // The chain starts with top, so the reverse untrack below closes top last.
  std::vector<ModuleIdent> chain{top};
  for (int i = 0; i < kModules; ++i) {
    // Each new module is tracked while the previous one still is, so the modules nest one inside
    // the next.
    chain.push_back(m.mk_module("m"));
    m.track_module_at_com_init(chain.back());
    HcpIdent r = m.make_reg(true, "r", 8);
    // Each module's register is assigned from the previous module's register, which links the
    // whole chain.
    m.gen_basic_assign(r, prev, std::nullopt, -1, -1);
    prev = r;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) m.untrack_module_at_com_init(*it);
  m.track_module_at_flow_init(top);
  std::vector<FlowBlockIdent> nest;
  for (int i = 0; i < kBlocks; ++i) {
    nest.push_back(m.make_flow_block_seq("s"));
    m.initialize_flow_block(nest.back());
  }
  // The innermost module's register is assigned inside the innermost of the 30000 sequence blocks.
  m.gen_basic_assign(prev, m.make_val(true, "v", 8, 5), std::nullopt, -1, -1);
  // The blocks are finalized innermost first, the reverse of how they were opened.
  for (auto it = nest.rbegin(); it != nest.rend(); ++it) m.finalize_flow_block(*it, false);
  m.untrack_module_at_flow_init(top);
  m.build_flow();
  EXPECT_EQ(m.build_state, BuildState::Built);
  BackendVerilog be(std::move(m));
  const std::filesystem::path dir = fresh_dir("deep");
  emit_into(be, dir);
  // Emit writes one entry per module into the fresh directory: the 4000 chained modules plus top.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            kModules + 1);
}

}  // namespace
}  // namespace velquin::test
