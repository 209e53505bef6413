// The flow-block stack protocol and the shared block framework.
#include <gtest/gtest.h>

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {
namespace {

// Expects `f` to abort with exactly `msg`.
template <class F>
void expect_abort(F&& f, const std::string& msg) {
  try {
    f();
    ADD_FAILURE() << "no abort, expected: " << msg;
  } catch (const ModelAbort& e) {
    EXPECT_EQ(std::string(e.what()), msg);
  }
}

// A test-only block kind: a sequence record carrying the nesting flags of
// another kind (a chain head, a continuation or a zero-cycle block), so the
// protocol can be driven without the kinds that own those flags.
FlowBlockIdent make_flagged_seq(ModelArena& m, std::string_view name, FlowBlockJoinPolicy policy, bool chain_master) {
  FlowBlockSeq seq;
  seq.ident = FlowBlockIdent::make(FlowBlockType::Sequential, policy, name, chain_master);
  FlowBlockIdent id = seq.ident;
  id.ident_base.arena_handle = m.fb_seqs.insert(std::move(seq));
  return id;
}

NcpIdent make_bare_asm_node(ModelArena& m, std::string_view name) {
  AsmNode n;
  n.ident = NcpIdent::make(NodeType::Asm, false, name);
  NcpIdent id = n.ident;
  id.ident_base.arena_handle = m.asm_nodes.insert(std::move(n));
  return id;
}

const FlowBlockSeq& seq_of(ModelArena& m, const FlowBlockIdent& id) {
  return m.fb_seqs.get(id.ident_base.arena_handle, id.ident_base.global_id);
}

struct FlowFixture : ::testing::Test {
  ModelArena m;
  ModuleIdent top = m.mk_module("top");
  void SetUp() override { m.track_module_at_flow_init(top); }

  // Opens a sequence and, inside it, a chain head that is finalized once.
  std::pair<FlowBlockIdent, FlowBlockIdent> open_pending_head() {
    FlowBlockIdent s = m.make_flow_block_seq("s");
    FlowBlockIdent h = make_flagged_seq(m, "head", FlowBlockJoinPolicy::SubFlow, true);
    m.initialize_flow_block(s);
    m.initialize_flow_block(h);
    m.finalize_flow_block(h, false);
    return {s, h};
  }
};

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
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{s});
}

TEST_F(FlowFixture, ZeroCycleChildBecomesABasicElement) {
  FlowBlockIdent s = m.make_flow_block_seq("outer");
  FlowBlockIdent z = make_flagged_seq(m, "z", FlowBlockJoinPolicy::BasicNodeFlow, false);
  m.initialize_flow_block(s);
  m.initialize_flow_block(z);
  m.finalize_flow_block(z, false);
  const SequenceEle& e = seq_of(m, s).elements.at(0);
  EXPECT_EQ(e.kind, SequenceEle::Kind::Basic);
  EXPECT_EQ(e.block_i, z);
  EXPECT_FALSE(e.asm_node_i.has_value());
}

TEST_F(FlowFixture, FinalizedChainHeadStaysLazyClosed) {
  auto [s, h] = open_pending_head();
  ASSERT_EQ(m.flow_block_stack.size(), 2u);
  EXPECT_EQ(m.flow_block_stack[1].block, h);
  EXPECT_EQ(m.flow_block_stack[1].status, BlockTrackStatus::LazyClosed);
  EXPECT_TRUE(seq_of(m, s).base.sub_blocks_i.empty());
}

// Each way of ending a pending chain head joins it to its parent.
TEST_F(FlowFixture, PendingChainHeadIsJoinedByTheNextStep) {
  enum class Next { OpenBlock, Assign, CloseParent };
  for (Next next : {Next::OpenBlock, Next::Assign, Next::CloseParent}) {
    auto [s, h] = open_pending_head();
    switch (next) {
      case Next::OpenBlock: {
        FlowBlockIdent b = m.make_flow_block_seq("b");
        m.initialize_flow_block(b);
        ASSERT_EQ(m.flow_block_stack.size(), 2u);
        EXPECT_EQ(m.flow_block_stack[1].block, b);
        m.finalize_flow_block(b, false);
        break;
      }
      case Next::Assign:
        m.attach_basic_node_to_current_scope(make_bare_asm_node(m, "a"));
        EXPECT_EQ(m.flow_block_stack.size(), 1u);
        EXPECT_EQ(seq_of(m, s).base.basic_node_order, std::vector<uint32_t>{1});
        break;
      case Next::CloseParent: break;
    }
    m.finalize_flow_block(s, false);
    EXPECT_TRUE(m.flow_block_stack.empty());
    EXPECT_EQ(seq_of(m, s).base.sub_blocks_i.at(0), h);
    EXPECT_EQ(seq_of(m, s).base.sub_block_order.at(0), 0u);
  }
}

TEST_F(FlowFixture, ContinuationOpensAboveThePendingHead) {
  open_pending_head();
  FlowBlockIdent e = make_flagged_seq(m, "elif", FlowBlockJoinPolicy::ConFlow, false);
  m.initialize_flow_block(e);
  ASSERT_EQ(m.flow_block_stack.size(), 3u);
  EXPECT_EQ(m.flow_block_stack[1].status, BlockTrackStatus::LazyClosed);
  EXPECT_EQ(m.flow_block_stack[2].block, e);
  // A sequence takes no continuation; the head kinds that do arrive with their own blocks.
  expect_abort([&] { m.finalize_flow_block(e, false); }, "add_con_flow_block: not supported by this block type");
}

TEST_F(FlowFixture, ChainHeadAtTheOutermostLevelBecomesRootOnProcedureEnd) {
  FlowBlockIdent h = make_flagged_seq(m, "head", FlowBlockJoinPolicy::SubFlow, true);
  m.initialize_flow_block(h);
  m.finalize_flow_block(h, false);
  EXPECT_TRUE(m.get_module(top).flow_blocks_i.empty());
  m.finalize_flow_procedure();
  EXPECT_TRUE(m.flow_block_stack.empty());
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{h});
  m.finalize_flow_procedure();
}

TEST_F(FlowFixture, ProtocolMisuseAborts) {
  expect_abort([&] { m.finalize_flow_block(m.make_flow_block_seq("x"), false); }, "flow block stack is empty");

  // Two blocks above the one being closed: one is closed implicitly, then the mismatch.
  FlowBlockIdent a = m.make_flow_block_seq("a");
  FlowBlockIdent b = m.make_flow_block_seq("b");
  FlowBlockIdent c = m.make_flow_block_seq("c");
  m.initialize_flow_block(a);
  m.initialize_flow_block(b);
  m.initialize_flow_block(c);
  expect_abort([&] { m.finalize_flow_block(a, false); }, "finalize_flow_block: ident mismatch — wrong block finalized");
  EXPECT_EQ(seq_of(m, b).base.sub_blocks_i, std::vector<FlowBlockIdent>{c});
  EXPECT_EQ(m.flow_block_stack.size(), 1u);

  // One open block above the one being closed is closed and joined the same way.
  m.initialize_flow_block(b);
  m.finalize_flow_block(a, false);
  EXPECT_EQ(seq_of(m, a).base.sub_blocks_i, std::vector<FlowBlockIdent>{b});
}

TEST_F(FlowFixture, ProcedureEndChecksTheLeftovers) {
  FlowBlockIdent a = m.make_flow_block_seq("a");
  FlowBlockIdent b = m.make_flow_block_seq("b");
  m.initialize_flow_block(a);
  expect_abort([&] { m.finalize_flow_procedure(); },
               "finalize_flow_procedure: leftover flow block must be lazy-closed, not still open");
  m.initialize_flow_block(b);
  expect_abort([&] { m.finalize_flow_procedure(); },
               "finalize_flow_procedure: flow block stack must have 0 or 1 element, got 2");
  EXPECT_EQ(m.flow_block_stack.size(), 2u);
}

TEST_F(FlowFixture, RootBlockNeedsAModuleAtFlowStage) {
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.untrack_module_at_flow_init(top);
  m.initialize_flow_block(s);
  expect_abort([&] { m.finalize_flow_block(s, false); }, "module trace stack is empty");
  m.track_module_at_com_init(top);
  m.initialize_flow_block(s);
  expect_abort([&] { m.finalize_flow_block(s, false); },
               "finalize_flow_block: expected FlowBlockInit stage on module trace stack, got CompInit");
  EXPECT_TRUE(m.get_module(top).flow_blocks_i.empty());
}

TEST_F(FlowFixture, AssignmentWithNoBlockOpenGoesToTheTopModule) {
  NcpIdent a = make_bare_asm_node(m, "a");
  expect_abort([&] { m.attach_basic_node_to_current_scope(a); }, "add_basic_node_to_top_module: no top module set");
  ModuleIdent root = m.mk_module("root");
  m.set_top_module(root);
  m.attach_basic_node_to_current_scope(a);
  EXPECT_EQ(m.get_module(root).basic_nodes_i, std::vector<NcpIdent>{a});
  EXPECT_TRUE(m.get_module(top).basic_nodes_i.empty());
}

TEST_F(FlowFixture, LastSkeletonTypeIsTheInnermostSequence) {
  EXPECT_EQ(m.get_last_skeleton_flow_block_type(), FlowBlockType::Parallel);
  FlowBlockIdent z = make_flagged_seq(m, "z", FlowBlockJoinPolicy::BasicNodeFlow, false);
  z.block_type = FlowBlockType::ZeroSwitch;
  m.flow_block_stack.push_back({z, BlockTrackStatus::Open});
  EXPECT_EQ(m.get_last_skeleton_flow_block_type(), FlowBlockType::Parallel);
  m.flow_block_stack.insert(m.flow_block_stack.begin(), {m.make_flow_block_seq("s"), BlockTrackStatus::Open});
  EXPECT_EQ(m.get_last_skeleton_flow_block_type(), FlowBlockType::Sequential);
}

TEST_F(FlowFixture, SequencePrefinalizeAndElementChecks) {
  FlowBlockIdent s = m.make_flow_block_seq("s");
  EXPECT_EQ(m.check_flow_block_prefinalize(s), std::optional<std::string>("seq flow block has no element"));
  m.initialize_flow_block(s);
  NcpIdent not_asm = NcpIdent::make(NodeType::State, false, "st");
  expect_abort([&] { m.attach_basic_node_to_current_scope(not_asm); }, "flow-block basic nodes must be AsmNode");
  // The abort left the block in its store.
  m.attach_basic_node_to_current_scope(make_bare_asm_node(m, "a"));
  EXPECT_EQ(m.check_flow_block_prefinalize(s), std::nullopt);
  expect_abort([&] { m.take_flow_block(s).add_sub_flow_block(make_flagged_seq(m, "e", FlowBlockJoinPolicy::ConFlow, false)); },
               "FlowBlockSeq::add_sub_flow_block: ConFlow children are not allowed as sub-blocks of a seq");
  expect_abort([&] { m.take_flow_block(s).summarize_as_block(); }, "flow block has not been built");
  expect_abort([&] { m.take_flow_block(s).summarize_as_node(); }, "summarize_as_node: not supported by this block type");
  expect_abort([&] { m.take_flow_block(s).get_loop_id_expr_i(); },
               "get_loop_id_expr_i: not supported by this block type");
}

TEST_F(FlowFixture, TakingABlockDrawsOneNumber) {
  FlowBlockIdent s = m.make_flow_block_seq("s");
  uint64_t before = GLOBAL_MODEL_ID.load();
  { FlowBlockObj b = m.take_flow_block(s); }
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before + 1);
  EXPECT_EQ(seq_of(m, s).ident, s);
}

TEST(NodeWrapTest, CycleCountsAreFixedOrMinusOne) {
  EXPECT_EQ(clamp_cycles(INT32_MAX), INT32_MAX);
  EXPECT_EQ(clamp_cycles(int64_t{INT32_MAX} + 1), IN_CONSIST_CYCLE_USED);
  EXPECT_EQ(sum_cycles({1, 2, 3}), 6);
  EXPECT_EQ(sum_cycles({1, -1, 3}), IN_CONSIST_CYCLE_USED);
  EXPECT_EQ(sum_cycles({INT32_MAX, 1}), IN_CONSIST_CYCLE_USED);
  EXPECT_EQ(sum_cycles({}), 0);
  expect_abort([] { NodeWrap::make({}, std::nullopt, -2); }, "NodeWrap cycle_used must be -1 or more, got -2");
  expect_abort([] { NodeWrap::make({}, std::nullopt, 3).exit_node(); }, "NodeWrap exit node is not set");
}

}  // namespace
}  // namespace velquin
