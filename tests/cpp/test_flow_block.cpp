// The flow-block stack protocol and the shared block framework.
#include <gtest/gtest.h>

#include "model/flow_block/common/flow_block.hpp"
#include "flow_fixture.hpp"

namespace velquin {
namespace {

TEST_F(FlowFixture, RootBlockJoinsTheModuleBeingDescribed) {
  FlowBlockIdent s = m.make_flow_block_seq("main");
  EXPECT_EQ(s.ident_base.get_abs_name(), cat("SEQUENTIAL_main_", s.ident_base.global_id));
  m.initialize_flow_block(s);
  m.finalize_flow_block(s, false);
  EXPECT_TRUE(m.flow_block_stack.empty());
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{s});
}

TEST_F(FlowFixture, ChildrenAndElementsKeepProgramOrder) {
  FlowBlockIdent s = m.make_flow_block_seq("outer");
  FlowBlockIdent c = m.make_flow_block_seq("inner");
  NcpIdent a0 = make_bare_asm_node(m, "a0");
  NcpIdent a1 = make_bare_asm_node(m, "a1");
  m.initialize_flow_block(s);
  m.attach_basic_node_to_current_scope(a0);
  m.initialize_flow_block(c);
  m.finalize_flow_block(c, false);
  m.attach_basic_node_to_current_scope(a1);
  m.finalize_flow_block(s, false);

  const FlowBlockSeq& seq = seq_of(m, s);
  // The two order vectors share one position counter across nodes and child blocks, so a0 is at 0,
  // child c at 1 and a1 at 2; elements lists all three merged in that order.
  EXPECT_EQ(seq.base.basic_nodes_i, (std::vector<NcpIdent>{a0, a1}));
  EXPECT_EQ(seq.base.basic_node_order, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(seq.base.sub_blocks_i, std::vector<FlowBlockIdent>{c});
  EXPECT_EQ(seq.base.sub_block_order, std::vector<uint32_t>{1});
  ASSERT_EQ(seq.elements.size(), 3u);
  EXPECT_EQ(seq.elements[0].kind, SequenceEle::Kind::Basic);
  EXPECT_EQ(seq.elements[0].asm_node_i, a0);
  EXPECT_EQ(seq.elements[1].kind, SequenceEle::Kind::Block);
  EXPECT_EQ(seq.elements[1].block_i, c);
  EXPECT_EQ(seq.elements[2].asm_node_i, a1);
  // Only the outer block becomes a root of the module; the inner block is recorded as a child of
  // s, not added to flow_blocks_i.
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{s});
}

TEST_F(FlowFixture, ZeroCycleChildBecomesABasicElement) {
  FlowBlockIdent s = m.make_flow_block_seq("outer");
  FlowBlockIdent z = make_flagged_seq(m, "z", FlowBlockJoinPolicy::BasicNodeFlow, false);
  m.initialize_flow_block(s);
  m.initialize_flow_block(z);
  m.finalize_flow_block(z, false);
  // Element 0 is Basic yet names the block z and has no assignment node, so code reading elements
  // must check asm_node_i before dereferencing it rather than assume Basic means an assignment.
  const SequenceEle& e = seq_of(m, s).elements.at(0);
  EXPECT_EQ(e.kind, SequenceEle::Kind::Basic);
  EXPECT_EQ(e.block_i, z);
  EXPECT_FALSE(e.asm_node_i.has_value());
}

TEST_F(FlowFixture, FinalizedChainHeadStaysLazyClosed) {
  auto [s, h] = open_pending_head();
  // After the helper returns, the head sits above its parent as a LazyClosed entry, and the
  // parent's empty sub_blocks_i shows the head is not yet joined.
  ASSERT_EQ(m.flow_block_stack.size(), 2u);
  EXPECT_EQ(m.flow_block_stack[1].block, h);
  EXPECT_EQ(m.flow_block_stack[1].status, BlockTrackStatus::LazyClosed);
  EXPECT_TRUE(seq_of(m, s).base.sub_blocks_i.empty());
}

// Each way of ending a pending chain head joins it to its parent.
TEST_F(FlowFixture, PendingChainHeadIsJoinedByTheNextStep) {
  enum class Next { OpenBlock, Assign, CloseParent };
  // Each pass opens a fresh parent and head, so the three ways of ending the pending head are
  // checked independently.
  for (Next next : {Next::OpenBlock, Next::Assign, Next::CloseParent}) {
    auto [s, h] = open_pending_head();
    switch (next) {
      case Next::OpenBlock: {
        FlowBlockIdent b = m.make_flow_block_seq("b");
        m.initialize_flow_block(b);
        // Opening a new block drops the lazy-closed head, so the stack stays at two with b taking
        // its slot.
        ASSERT_EQ(m.flow_block_stack.size(), 2u);
        EXPECT_EQ(m.flow_block_stack[1].block, b);
        m.finalize_flow_block(b, false);
        break;
      }
      case Next::Assign:
        m.attach_basic_node_to_current_scope(make_bare_asm_node(m, "a"));
        EXPECT_EQ(m.flow_block_stack.size(), 1u);
        // The assignment gets order 1 because the head, joined just before it, already took
        // position 0.
        EXPECT_EQ(seq_of(m, s).base.basic_node_order, std::vector<uint32_t>{1});
        break;
      case Next::CloseParent: break;
    }
    m.finalize_flow_block(s, false);
    EXPECT_TRUE(m.flow_block_stack.empty());
    // Whichever step ended it, the head is s's first child at order 0, ahead of anything that
    // followed it.
    EXPECT_EQ(seq_of(m, s).base.sub_blocks_i.at(0), h);
    EXPECT_EQ(seq_of(m, s).base.sub_block_order.at(0), 0u);
  }
}

TEST_F(FlowFixture, ContinuationOpensAboveThePendingHead) {
  open_pending_head();
  FlowBlockIdent e = make_flagged_seq(m, "elif", FlowBlockJoinPolicy::ConFlow, false);
  m.initialize_flow_block(e);
  // Unlike an ordinary block, a ConFlow block is pushed above the pending head, leaving the head
  // LazyClosed beneath it, so the stack grows to three.
  ASSERT_EQ(m.flow_block_stack.size(), 3u);
  EXPECT_EQ(m.flow_block_stack[1].status, BlockTrackStatus::LazyClosed);
  EXPECT_EQ(m.flow_block_stack[2].block, e);
  // A sequence takes no continuation; the head kinds that do arrive with their own blocks.
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(e, false); }),
            "add_con_flow_block: not supported by this block type");
}

TEST_F(FlowFixture, ChainHeadAtTheOutermostLevelBecomesRootOnProcedureEnd) {
  FlowBlockIdent h = make_flagged_seq(m, "head", FlowBlockJoinPolicy::SubFlow, true);
  m.initialize_flow_block(h);
  m.finalize_flow_block(h, false);
  // Finalizing the head at the outermost level leaves it pending, so the module has no root yet.
  EXPECT_TRUE(m.get_module(top).flow_blocks_i.empty());
  m.finalize_flow_procedure();
  EXPECT_TRUE(m.flow_block_stack.empty());
  // The procedure end joins the pending head as a root and empties the stack.
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{h});
  // A second call on an already empty stack passes, since zero leftovers is accepted.
  m.finalize_flow_procedure();
}

TEST_F(FlowFixture, ProtocolMisuseAborts) {
  // Closing with nothing open aborts before any block is looked up.
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(m.make_flow_block_seq("x"), false); }),
            "flow block stack is empty");

  // Two blocks above the one being closed: one is closed implicitly, then the mismatch.
  FlowBlockIdent a = m.make_flow_block_seq("a");
  FlowBlockIdent b = m.make_flow_block_seq("b");
  FlowBlockIdent c = m.make_flow_block_seq("c");
  m.initialize_flow_block(a);
  m.initialize_flow_block(b);
  m.initialize_flow_block(c);
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(a, false); }),
            "finalize_flow_block: ident mismatch — wrong block finalized");
  // The top block c is closed into b. b does not match a, and the stack is left with a single
  // entry.
  EXPECT_EQ(seq_of(m, b).base.sub_blocks_i, std::vector<FlowBlockIdent>{c});
  EXPECT_EQ(m.flow_block_stack.size(), 1u);

  // One open block above the one being closed is closed and joined the same way.
  m.initialize_flow_block(b);
  // a is now the bottom entry, so after b is joined into it, a itself is closed as a root.
  m.finalize_flow_block(a, false);
  EXPECT_EQ(seq_of(m, a).base.sub_blocks_i, std::vector<FlowBlockIdent>{b});

  // A block that is not open at all: the open one is closed as a root, then the mismatch.
  m.initialize_flow_block(b);
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(c, false); }),
            "finalize_flow_block: ident mismatch — wrong block finalized");
  EXPECT_TRUE(m.flow_block_stack.empty());
  // Roots keep closing order: a from the earlier close, then b, closed as a root before the
  // mismatch against c was reported.
  EXPECT_EQ(m.get_module(top).flow_blocks_i, (std::vector<FlowBlockIdent>{a, b}));
}

TEST_F(FlowFixture, ProcedureEndChecksTheLeftovers) {
  FlowBlockIdent a = m.make_flow_block_seq("a");
  FlowBlockIdent b = m.make_flow_block_seq("b");
  m.initialize_flow_block(a);
  EXPECT_EQ(abort_message([&] { m.finalize_flow_procedure(); }),
            "finalize_flow_procedure: leftover flow block must be lazy-closed, not still open");
  m.initialize_flow_block(b);
  EXPECT_EQ(abort_message([&] { m.finalize_flow_procedure(); }),
            "finalize_flow_procedure: flow block stack must have 0 or 1 element, got 2");
  // The count check aborts without popping, so both blocks stay on the stack.
  EXPECT_EQ(m.flow_block_stack.size(), 2u);
}

TEST_F(FlowFixture, RootBlockNeedsAModuleAtFlowStage) {
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.untrack_module_at_flow_init(top);
  m.initialize_flow_block(s);
  // A root close needs a module on the trace stack; without one it aborts before the block leaves
  // the flow stack.
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(s, false); }), "module trace stack is empty");
  // A refused close leaves the block open, so nothing of it is lost.
  EXPECT_EQ(m.flow_block_stack.size(), 1u);
  m.track_module_at_com_init(top);
  // A module tracked at the component stage does not qualify; the stage must be FlowBlockInit.
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(s, false); }),
            "finalize_flow_block: expected FlowBlockInit stage on module trace stack, got CompInit");
  EXPECT_TRUE(m.get_module(top).flow_blocks_i.empty());
  EXPECT_EQ(m.flow_block_stack.size(), 1u);
  m.untrack_module_at_com_init(top);
  m.track_module_at_flow_init(top);
  // Once the module is tracked at the flow stage again, the same still-open block closes normally
  // as a root.
  m.finalize_flow_block(s, false);
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{s});
  EXPECT_TRUE(m.flow_block_stack.empty());
}

TEST_F(FlowFixture, ABlockItsParentRefusesStaysOpen) {
  FlowBlockIdent z = m.make_flow_block_zif("z", m.make_wire(true, "c", 1), std::nullopt);
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.initialize_flow_block(z);
  m.initialize_flow_block(s);
  // The zero-cond-if parent accepts only BasicNodeFlow children, and a plain sequence is not one.
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(s, false); }),
            "zero-cond-if sub blocks must have BasicNodeFlow join policy");
  ASSERT_EQ(m.flow_block_stack.size(), 2u);
  // The refused child stays on top of the stack, so it can still be closed once the cause is dealt
  // with.
  EXPECT_EQ(m.flow_block_stack.back().block, s);
}

TEST_F(FlowFixture, AssignmentWithNoBlockOpenGoesToTheTopModule) {
  NcpIdent a = make_bare_asm_node(m, "a");
  // With no block open, an assignment goes to the top module, and FlowFixture sets none by itself.
  EXPECT_EQ(abort_message([&] { m.attach_basic_node_to_current_scope(a); }),
            "add_basic_node_to_top_module: no top module set");
  ModuleIdent root = m.mk_module("root");
  m.set_top_module(root);
  m.attach_basic_node_to_current_scope(a);
  EXPECT_EQ(m.get_module(root).basic_nodes_i, std::vector<NcpIdent>{a});
  // The node goes to whichever module is the top module at that moment, not to the tracked module
  // top.
  EXPECT_TRUE(m.get_module(top).basic_nodes_i.empty());
}

TEST_F(FlowFixture, LastSkeletonTypeIsTheInnermostSequence) {
  // An empty stack reports Parallel as the default.
  EXPECT_EQ(m.get_last_skeleton_flow_block_type(), FlowBlockType::Parallel);
  FlowBlockIdent z = make_flagged_seq(m, "z", FlowBlockJoinPolicy::BasicNodeFlow, false);
  z.block_type = FlowBlockType::ZeroSwitch;
  // The entry is pushed directly, bypassing initialize_flow_block, with its type changed to
  // ZeroSwitch on this copy of the ident.
  m.flow_block_stack.push_back({z, BlockTrackStatus::Open});
  // A ZeroSwitch entry is skipped, so the answer is still the default.
  EXPECT_EQ(m.get_last_skeleton_flow_block_type(), FlowBlockType::Parallel);
  m.flow_block_stack.insert(m.flow_block_stack.begin(), {m.make_flow_block_seq("s"), BlockTrackStatus::Open});
  // With a sequence below the ZeroSwitch, the search passes over the top entry and finds the
  // sequence.
  EXPECT_EQ(m.get_last_skeleton_flow_block_type(), FlowBlockType::Sequential);
}

TEST_F(FlowFixture, SequencePrefinalizeAndElementChecks) {
  FlowBlockIdent s = m.make_flow_block_seq("s");
  // An empty sequence is reported through the returned message, not through an abort, so the
  // caller decides what to do.
  EXPECT_EQ(m.check_flow_block_prefinalize(s), std::optional<std::string>("seq flow block has no element"));
  m.initialize_flow_block(s);
  NcpIdent not_asm = NcpIdent::make(NodeType::State, false, "st");
  EXPECT_EQ(abort_message([&] { m.attach_basic_node_to_current_scope(not_asm); }),
            "flow-block basic nodes must be AsmNode");
  // The abort left the block in its store.
  m.attach_basic_node_to_current_scope(make_bare_asm_node(m, "a"));
  EXPECT_EQ(m.check_flow_block_prefinalize(s), std::nullopt);
  const FlowBlockIdent con = make_flagged_seq(m, "e", FlowBlockJoinPolicy::ConFlow, false);
  // Each take_flow_block call hands out the block for one expression. The seq rejects ConFlow
  // children outright.
  EXPECT_EQ(abort_message([&] { m.take_flow_block(s).add_sub_flow_block(con); }),
            "FlowBlockSeq::add_sub_flow_block: ConFlow children are not allowed as sub-blocks of a seq");
  // A seq can summarize itself as a block only after it has been built. It never supports
  // summarizing as a node or a loop id expression.
  EXPECT_EQ(abort_message([&] { m.take_flow_block(s).summarize_as_block(); }), "flow block has not been built");
  EXPECT_EQ(abort_message([&] { m.take_flow_block(s).summarize_as_node(); }),
            "summarize_as_node: not supported by this block type");
  EXPECT_EQ(abort_message([&] { m.take_flow_block(s).get_loop_id_expr_i(); }),
            "get_loop_id_expr_i: not supported by this block type");
}

TEST_F(FlowFixture, TakingABlockDrawsOneNumber) {
  FlowBlockIdent s = m.make_flow_block_seq("s");
  uint64_t before = GLOBAL_MODEL_ID.load();
  { FlowBlockObj b = m.take_flow_block(s); }
  // A take draws exactly one identifier number, even when nothing is done with the object. This is
  // why a read-only pass must avoid takes.
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before + 1);
  // When the object goes out of scope, seq_of still finds the block under the same ident.
  EXPECT_EQ(seq_of(m, s).ident, s);
}


TEST_F(BuildFixture, SequenceOfAssignmentsIsAChainOfStates) {
  std::vector<HcpIdent> regs = {m.make_reg(true, "a", 4), m.make_reg(true, "b", 4), m.make_reg(true, "c", 4)};
  FlowBlockIdent s = seq_of_assignments("s", regs);
  m.finalize_flow_block(s, false);
  NodeWrap w = build_root(s);

  const FlowBlockSeq& seq = seq_of(m, s);
  const uint64_t id = s.ident_base.global_id;
  ASSERT_EQ(seq.base.gen_nodes_i.size(), 3u);
  for (size_t j = 0; j < 3; ++j) {
    const NcpIdent st = seq.base.gen_nodes_i[j];
    // States are named seq_state_<block id>_<index>. For block id 42 the third is seq_state_42_2.
    EXPECT_EQ(st.ident_base.get_rel_name(), cat("seq_state_", id, "_", j));
    EXPECT_EQ(seq.elements[j].state_node_i, st);
    EXPECT_EQ(depends_of(*seq.elements[j].asm_node_i), std::vector<NcpIdent>{st});
    // Each state depends on the one before it, so the three assignments run one per cycle in
    // program order.
    EXPECT_EQ(depends_of(st), j == 0 ? std::vector<NcpIdent>{} : std::vector<NcpIdent>{seq.base.gen_nodes_i[j - 1]});
    EXPECT_EQ(triggers_of(st).ext().clk_node, seq.base.node_triggers.ext().clk_node);
    // The first state is left for the parent to finalize; the others clear, set
    // on their predecessor and clear on the master reset.
    EXPECT_EQ(events_of(reg_of_state(st)), j == 0 ? 0u : 3u);
    EXPECT_EQ(events_of(regs[j]), 1u);
  }
  EXPECT_EQ(w.entry_nodes_i, std::vector<NcpIdent>{seq.base.gen_nodes_i[0]});
  EXPECT_EQ(w.exit_node_i, seq.base.gen_nodes_i[2]);
  // The cycle count is one per assignment, here 3, from the first state's entry to the last
  // state's exit.
  EXPECT_EQ(w.cycle_used, 3);

  const NcpIdent clk_node = *seq.base.node_triggers.ext().clk_node;
  EXPECT_EQ(clk_node.node_type, NodeType::Opr);
  EXPECT_EQ(clk_node.ident_base.get_rel_name(), cat("flow_clk_", id));
  EXPECT_EQ(m.get_ncp_node(clk_node).get_exit_opr(), clk);
  EXPECT_EQ(seq.base.node_triggers.ext().mrst_node->ident_base.get_rel_name(), cat("flow_mrst_", id));
  // Hold, internal reset and start nodes are made only when their source lists are non-empty, and
  // here they are all empty.
  EXPECT_FALSE(seq.base.node_triggers.ext().hold_node.has_value());
  EXPECT_FALSE(seq.base.node_triggers.ext().int_reset_node.has_value());
  EXPECT_FALSE(seq.base.node_triggers.ext().int_start_node.has_value());
  // The assignment nodes got the block's clock.
  const AsmNode& a0 = m.asm_nodes.get(seq.elements[0].asm_node_i->ident_base.arena_handle,
                                      seq.elements[0].asm_node_i->ident_base.global_id);
  EXPECT_EQ(a0.triggers.ext().clk_node, clk_node);
  // The base update event of the assignment takes the fixture's clock signal as its clock source.
  EXPECT_EQ(m.get_ue_common(*a0.asm_metas[0].base_ue).clk_src_i, clk);
}

TEST_F(BuildFixture, BasicNodesGetClockThenPendingConditionsThenTheirState) {
  HcpIdent r = m.make_reg(true, "r", 4);
  HcpIdent en = m.make_wire(true, "en", 1);
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.initialize_flow_block(s);
  AssignMeta meta = m.get_hcp_assign(r).gen_asm_meta(src, std::nullopt, 0, 4, m);
  // The pending condition is set on the meta before the node is attached, so the build must wrap
  // it inside the state guard.
  meta.pending_pre_cond = en;
  const UpdateEventIdent base = *meta.base_ue;
  m.attach_basic_node_to_current_scope(m.make_asm_node(false, "a", meta));
  m.finalize_flow_block(s, false);
  build_root(s);

  ASSERT_EQ(events_of(r), 1u);
  const UpdateEventIdent installed = m.get_hcp_assign(r).get_update_pool()[0];
  const UeCond& state_guard = m.ue_conds.get(installed.ident_base.arena_handle, installed.ident_base.global_id);
  // The installed event nests guards: the outer UeCond tests the state register, the inner one
  // tests en, and the innermost event is the original base.
  EXPECT_EQ(state_guard.cond_rel_vecs.at(0), reg_of_state(seq_of(m, s).base.gen_nodes_i[0]));
  const UpdateEventIdent inner = *state_guard.update_events.at(0);
  const UeCond& pending = m.ue_conds.get(inner.ident_base.arena_handle, inner.ident_base.global_id);
  EXPECT_EQ(pending.cond_rel_vecs.at(0), en);
  EXPECT_EQ(pending.update_events.at(0), base);
  EXPECT_EQ(pending.common.clk_src_i, clk);
}

TEST_F(BuildFixture, NestedBlocksRunToTheirExit) {
  HcpIdent r = m.make_reg(true, "r", 4);
  FlowBlockIdent outer = seq_of_assignments("outer", {r});
  FlowBlockIdent inner = seq_of_assignments("inner", {r, r});
  m.finalize_flow_block(inner, false);
  m.gen_basic_assign(r, src, std::nullopt, -1, -1);
  m.finalize_flow_block(outer, false);
  NodeWrap w = build_root(outer);

  const FlowBlockSeq& o = seq_of(m, outer);
  const FlowBlockSeq& i = seq_of(m, inner);
  ASSERT_TRUE(i.summary.has_value());
  EXPECT_EQ(i.summary->cycle_used, 2);
  // Cycles add up through the nesting: 1 outer assignment, then 2 inner, then 1 more outer, giving
  // 4.
  EXPECT_EQ(w.cycle_used, 4);
  EXPECT_EQ(depends_of(i.base.gen_nodes_i[0]), std::vector<NcpIdent>{o.base.gen_nodes_i[0]});
  // The inner block starts from the outer first state. The outer second state waits on the inner
  // exit state.
  EXPECT_EQ(depends_of(o.base.gen_nodes_i[1]), std::vector<NcpIdent>{i.base.gen_nodes_i[1]});
  EXPECT_EQ(w.exit_node_i, o.base.gen_nodes_i[1]);
  // The inner block inherited the clock and master reset.
  EXPECT_EQ(i.base.clk_srcs, std::vector<HcpIdent>{clk});
  EXPECT_EQ(i.base.mrst_srcs, std::vector<HcpIdent>{mrst});
  // Unlike a root block's first state, which had 0 events, the nested first state gets all 3,
  // because its parent finalizes it.
  EXPECT_EQ(events_of(reg_of_state(i.base.gen_nodes_i[0])), 3u);
  EXPECT_EQ(events_of(r), 4u);
}

TEST_F(BuildFixture, StartTriggerMakesTheCountOpen) {
  FlowBlockIdent s = seq_of_assignments("s", {m.make_reg(true, "a", 4)});
  m.finalize_flow_block(s, false);
  m.take_flow_block(s).get_base_mut().start_srcs.push_back(m.make_wire(true, "go", 1));
  NodeWrap w = build_root(s);
  const FlowBlockSeq& seq = seq_of(m, s);
  // A start source makes the length depend on an external signal, so the count becomes -1, the
  // open value.
  EXPECT_EQ(w.cycle_used, -1);
  // The first state waits on the internal start node rather than running unconditionally.
  EXPECT_EQ(depends_of(seq.base.gen_nodes_i[0]), std::vector<NcpIdent>{*seq.base.node_triggers.ext().int_start_node});
}

TEST_F(BuildFixture, TriggerNodesFoldTheirSources) {
  HcpIdent h1 = m.make_wire(true, "h1", 1), h2 = m.make_wire(true, "h2", 1), r1 = m.make_wire(true, "r1", 1);
  FlowBlockIdent s = seq_of_assignments("s", {m.make_reg(true, "a", 4)});
  FlowBlockIdent inner = seq_of_assignments("inner", {m.make_reg(true, "b", 4)});
  m.finalize_flow_block(inner, false);
  m.finalize_flow_block(s, false);
  {
    FlowBlockObj blk = m.take_flow_block(s);
    blk.get_base_mut().hold_srcs = {h1, h2};
    blk.get_base_mut().rst_srcs = {r1};
    blk.get_base_mut().start_srcs = {r1};
  }
  const size_t before = m.expressions.size();
  build_root(s);
  const FlowBlockSeq& seq = seq_of(m, s);
  const std::string hold_name = cat("flow_hold_", s.ident_base.global_id);
  const NcpIdent hold = *seq.base.node_triggers.ext().hold_node;
  EXPECT_EQ(hold.ident_base.get_rel_name(), hold_name);
  const HcpIdent folded = m.get_ncp_node(hold).get_exit_opr();
  const Expression& x = m.expressions.get(folded.ident_base.arena_handle, folded.ident_base.global_id);
  EXPECT_EQ(x.ident.ident_base.get_rel_name(), hold_name);
  // Two hold sources fold into one BitwiseOr expression that carries the hold node's name. The
  // single reset source is used as it is, without an expression.
  EXPECT_EQ(x.op, LogicOp::BitwiseOr);
  EXPECT_EQ(x.a, h1);
  EXPECT_EQ(x.b, h2);
  EXPECT_EQ(m.get_ncp_node(*seq.base.node_triggers.ext().int_reset_node).get_exit_opr(), r1);
  // Hold, reset, master reset and clock reach the child; start does not.
  const FlowBlockSeq& i = seq_of(m, inner);
  EXPECT_EQ(i.base.hold_srcs, (std::vector<HcpIdent>{h1, h2}));
  EXPECT_EQ(i.base.rst_srcs, std::vector<HcpIdent>{r1});
  // A child inherits hold, reset, master reset and clock from its parent, but start stays with the
  // parent.
  EXPECT_TRUE(i.base.start_srcs.empty());
  EXPECT_GT(m.expressions.size(), before);
}

TEST_F(BuildFixture, TwoClocksAbortTheBuild) {
  FlowBlockIdent s = seq_of_assignments("s", {m.make_reg(true, "a", 4)});
  m.finalize_flow_block(s, false);
  m.take_flow_block(s).get_base_mut().clk_srcs.push_back(clk);
  // A block has exactly one clock. Adding the fixture clock a second time makes the clock node's
  // build abort with the count and the node's name.
  EXPECT_EQ(abort_message([&] { build_root(s); }),
            cat("ExtSigType::Clk supports exactly one signal, got 2 for flow_clk_", s.ident_base.global_id));
}

TEST_F(BuildFixture, FlatAssignmentsKeepProgramOrderPerDestination) {
  HcpIdent a = m.make_reg(true, "a", 4), b = m.make_reg(true, "b", 4);
  FlowBlockIdent s = seq_of_assignments("s", {a, b, a});
  std::vector<AssignMeta> flat = m.take_flow_block(s).get_base().gen_unified_asm_meta_flat(m);
  // Assignments are grouped by destination in order of first appearance, so the destinations a, b,
  // a give two entries: a, then b.
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[0].des, a);
  EXPECT_EQ(flat[1].des, b);
  const UeGrp& g = m.ue_grps.get(flat[0].ue->ident_base.arena_handle, flat[0].ue->ident_base.global_id);
  // Both writes to a sit in one UeGrp, in program order.
  EXPECT_EQ(g.update_events.size(), 2u);
}

TEST_F(BuildFixture, SubBlocksSplitByJoinPolicy) {
  FlowBlockBase base;
  FlowBlockIdent z = make_flagged_seq(m, "z", FlowBlockJoinPolicy::BasicNodeFlow, false);
  FlowBlockIdent s = m.make_flow_block_seq("s");
  base.push_sub_block(s);
  base.push_sub_block(z);
  auto [basic, sub] = base.scan_sub_blocks_by_policy();
  // BasicNodeFlow children go into the first list, and other children, such as a plain sequence,
  // go into the second.
  EXPECT_EQ(basic, std::vector<FlowBlockIdent>{z});
  EXPECT_EQ(sub, std::vector<FlowBlockIdent>{s});
  base.push_sub_block(make_flagged_seq(m, "e", FlowBlockJoinPolicy::ConFlow, false));
  // A ConFlow child cannot be split either way, so the scan aborts.
  EXPECT_EQ(abort_message([&] { base.scan_sub_blocks_by_policy(); }),
            "scan_sub_blocks_by_policy: ConFlow not allowed in sub_blocks_i");
}

TEST_F(BuildFixture, ConditionSliceIsResolvedOnlyWhenItNarrows) {
  HcpIdent c = m.make_wire(true, "c", 8);
  struct Row {
    std::optional<Slice> slice;
    bool narrowed;
  };
  for (Row row : {Row{Slice{2, 3}, true}, Row{Slice{0, 4}, true}, Row{Slice{0, 8}, false}, Row{Slice{0, 9}, false},
                  Row{Slice{3, 3}, false}, Row{Slice{-1, 4}, false}, Row{std::nullopt, false}}) {
    // The rows {0,8}, {0,9}, {3,3}, {-1,4} and no slice all return c itself. Only {2,3} and {0,4}
    // produce a new expression.
    HcpIdent got = m.resolve_cond_slice("blk", c, row.slice);
    if (!row.narrowed) {
      EXPECT_EQ(got, c);
      continue;
    }
    const Expression& x = m.expressions.get(got.ident_base.arena_handle, got.ident_base.global_id);
    EXPECT_EQ(x.ident.ident_base.get_rel_name(), "blk_CONDSLICE");
    EXPECT_EQ(x.op, LogicOp::SliceBit);
    EXPECT_EQ(x.bit_width, row.slice->size());
    EXPECT_EQ(x.a_slice, row.slice);
    // Each narrowing expression is appended to the top module's internal expressions, so it is
    // emitted with that module.
    EXPECT_EQ(m.get_module(top).internal_hcps[static_cast<size_t>(HwComponentType::Expression)].back(), got);
  }
}

TEST(NodeWrapTest, CycleCountsAreFixedOrMinusOne) {
  EXPECT_EQ(clamp_cycles(INT32_MAX), INT32_MAX);
  // A count that does not fit in int32 becomes the open value rather than wrapping.
  EXPECT_EQ(clamp_cycles(int64_t{INT32_MAX} + 1), IN_CONSIST_CYCLE_USED);
  EXPECT_EQ(sum_cycles({1, 2, 3}), 6);
  EXPECT_EQ(sum_cycles({1, -1, 3}), IN_CONSIST_CYCLE_USED);
  // A sum that would overflow also becomes open, as does any sum with an open term. An empty sum
  // is 0.
  EXPECT_EQ(sum_cycles({INT32_MAX, 1}), IN_CONSIST_CYCLE_USED);
  EXPECT_EQ(sum_cycles({}), 0);
  EXPECT_EQ(abort_message([] { NodeWrap::make({}, std::nullopt, -2, false); }),
            "NodeWrap cycle_used must be -1 or more, got -2");
  // A NodeWrap made without an exit node aborts when exit_node() is called, so callers must set
  // one before asking for it.
  EXPECT_EQ(abort_message([] { NodeWrap::make({}, std::nullopt, 3, false).exit_node(); }), "NodeWrap exit node is not set");
}

}  // namespace
}  // namespace velquin
