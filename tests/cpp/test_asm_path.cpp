// The user's assignment path: width adaptation, the assignment node and where it goes.
#include <gtest/gtest.h>

#include <functional>

#include "hw_test_util.hpp"
#include "model/controller/asm_priority.hpp"
#include "model/flow_block/common/flow_block.hpp"

namespace velquin::test {
namespace {

struct AsmPathTest : HwTest {
  AsmPathTest() { m.set_top_module(top); }
  ~AsmPathTest() override { set_asm_pri_to_auto(); }

  // The assignment node the last gen_basic_assign left with the top module.
  const AsmNode& last_node() {
    const NcpIdent& id = m.get_module(top).basic_nodes_i.back();
    return m.asm_nodes.get(id.ident_base.arena_handle, id.ident_base.global_id);
  }
  const UeBasic& last_event() { return ue<UeBasic>(*last_node().asm_metas[0].ue); }
};

// Equal widths take the plain path: the report says Exact and one node named after the register
// with an "_asm" suffix is made, holding one meta whose ue is its base_ue. The event spans bits
// [0, 8) on both sides and carries the default priority 10, a posedge clock and no clock source,
// as a register destination gets.
TEST_F(AsmPathTest, EqualWidthsMakeOneNodeAndNoPoolEntry) {
  HcpIdent acc = m.make_reg(true, "acc", 8);
  HcpIdent w = m.make_wire(true, "w", 8);
  AsmReport r = m.gen_basic_assign(acc, w, std::nullopt, -1, -1);
  EXPECT_EQ(r.resize, ResizeKind::Exact);
  const AsmNode& n = last_node();
  EXPECT_EQ(n.ident.ident_base.get_rel_name(), cat("REG_acc_", acc.ident_base.global_id, "_asm"));
  EXPECT_FALSE(n.ident.ident_base.is_user_com);
  ASSERT_EQ(n.asm_metas.size(), 1u);
  EXPECT_EQ(n.asm_metas[0].des, acc);
  EXPECT_EQ(n.asm_metas[0].clk_mode, ClockMode::PosEdge);
  EXPECT_EQ(n.asm_metas[0].ue, n.asm_metas[0].base_ue);
  const UeBasic& e = last_event();
  EXPECT_EQ(e.src, w);
  EXPECT_EQ(e.des_slice, (Slice{0, 8}));
  EXPECT_EQ(e.src_slice, (Slice{0, 8}));
  EXPECT_EQ(e.common.priority, 10);
  EXPECT_EQ(e.common.clk_mode, ClockMode::PosEdge);
  EXPECT_FALSE(e.common.clk_src_i.has_value());
  // The event stays inside the assignment node; the register's own update pool is not filled by
  // gen_basic_assign.
  EXPECT_TRUE(pool(acc).empty());
}

// (source width, source slice, destination width, destination slice) and what the path makes of them.
struct WidthRow {
  int32_t src_w;
  Slice src_slice;
  int32_t des_w;
  std::optional<Slice> des_slice;
  ResizeKind resize;
  // src_bits and des_bits are the bit counts the report gives; they are checked only on rows whose
  // resize is not Exact.
  int32_t src_bits, des_bits;
  // The slices the built event ends up with, after invalid ranges fall back to the whole signal
  // and the source is cut or extended.
  Slice event_src, event_des;
  // True when the event's source becomes a new ExtendBit expression instead of the source wire
  // itself.
  bool extended;
};

TEST_F(AsmPathTest, SourceIsAdaptedToTheDestinationRange) {
  // A {-1, -1} source slice is passed on as start -1 and stop -1, which the rows use for "the
  // whole source".
  const Slice whole{-1, -1};
  // Rows traced: 12 bits into 8 truncates to source [0, 8); 3 bits into 8 zero-extends through an
  // 8-bit expression; a {4, 8} destination slice takes 4 bits exactly; empty {5, 5} and reversed
  // {6, 2} source slices mean the whole source; {4, 16} gives 12 bits into 8, truncated to source
  // [4, 12); a {-1, 4} destination slice means all 16 bits, so an 8-bit source is extended to 16.
  const WidthRow rows[] = {
      {12, whole, 8, std::nullopt, ResizeKind::Truncated, 12, 8, {0, 8}, {0, 8}, false},
      {3, whole, 8, std::nullopt, ResizeKind::ZeroExtended, 3, 8, {0, 8}, {0, 8}, true},
      {4, whole, 16, Slice{4, 8}, ResizeKind::Exact, 4, 4, {0, 4}, {4, 8}, false},
      {8, Slice{5, 5}, 8, std::nullopt, ResizeKind::Exact, 8, 8, {0, 8}, {0, 8}, false},
      {8, Slice{6, 2}, 8, std::nullopt, ResizeKind::Exact, 8, 8, {0, 8}, {0, 8}, false},
      {16, Slice{2, 6}, 4, std::nullopt, ResizeKind::Exact, 4, 4, {2, 6}, {0, 4}, false},
      {16, Slice{4, 16}, 8, std::nullopt, ResizeKind::Truncated, 12, 8, {4, 12}, {0, 8}, false},
      // An invalid destination slice is the whole destination, events included.
      {16, whole, 16, Slice{-1, -1}, ResizeKind::Exact, 16, 16, {0, 16}, {0, 16}, false},
      {16, whole, 16, Slice{5, 5}, ResizeKind::Exact, 16, 16, {0, 16}, {0, 16}, false},
      {8, whole, 16, Slice{-1, 4}, ResizeKind::ZeroExtended, 8, 16, {0, 16}, {0, 16}, true},
  };
  for (const WidthRow& row : rows) {
    // Each row makes fresh components, so names repeat but global ids differ and no row sees an
    // earlier row's events.
    HcpIdent des = m.make_reg(true, "des", row.des_w);
    HcpIdent src = m.make_wire(true, "src", row.src_w);
    AsmReport r = m.gen_basic_assign(des, src, row.des_slice, row.src_slice.start, row.src_slice.stop);
    SCOPED_TRACE(cat(row.src_w, " bits into ", row.des_w));
    EXPECT_EQ(r.resize, row.resize);
    // An Exact report leaves the bit counts unchecked; only resized rows state them.
    if (row.resize != ResizeKind::Exact) {
      EXPECT_EQ(r.src_bits, row.src_bits);
      EXPECT_EQ(r.des_bits, row.des_bits);
    }
    const UeBasic& e = last_event();
    EXPECT_EQ(e.src_slice, row.event_src);
    EXPECT_EQ(e.des_slice, row.event_des);
    // Without extension the event reads the source wire directly, over the range given in
    // event_src.
    if (!row.extended) {
      EXPECT_EQ(e.src, src);
      continue;
    }
    // With extension the event's source is an Expression named from the source's absolute name
    // plus "_ext", not user-made, applying ExtendBit to the source over [0, src_bits) with the
    // constant des_bits as its width and no second operand.
    const Expression& x = hcp<Expression>(e.src);
    EXPECT_EQ(x.ident.ident_base.get_rel_name(), cat(src.ident_base.get_abs_name(), "_ext"));
    EXPECT_FALSE(x.ident.ident_base.is_user_com);
    EXPECT_EQ(x.op, LogicOp::ExtendBit);
    EXPECT_EQ(x.bit_width, row.des_bits);
    EXPECT_EQ(x.a, src);
    EXPECT_EQ(x.a_slice, (Slice{0, row.src_bits}));
    EXPECT_EQ(x.c, row.des_bits);
    EXPECT_FALSE(x.b.has_value());
  }
}

// In manual mode the set priority, 40 here, goes to a plain register's event, while a counter
// register's event gets 50. A wire destination makes the event and the node's meta clock-free.
TEST_F(AsmPathTest, PriorityFollowsTheModeExceptForCounters) {
  set_asm_pri_to_manual(40);
  HcpIdent w = m.make_wire(true, "w", 3);
  m.gen_basic_assign(m.make_reg(true, "r", 3), w, std::nullopt, -1, -1);
  EXPECT_EQ(last_event().common.priority, 40);
  m.gen_basic_assign(m.make_cnt_reg("cnt", 1, 5), w, std::nullopt, -1, -1);
  EXPECT_EQ(last_event().common.priority, 50);
  m.gen_basic_assign(m.make_wire(true, "o", 3), w, std::nullopt, -1, -1);
  EXPECT_EQ(last_event().common.clk_mode, ClockMode::ClkFree);
  EXPECT_EQ(last_node().asm_metas[0].clk_mode, ClockMode::ClkFree);
}

TEST_F(AsmPathTest, RefusedDestinationsAbortWithTheirKindsMessage) {
  HcpIdent w = m.make_wire(true, "w", 1);
  struct Row {
    std::function<HcpIdent()> make;
    const char* msg;
  };
  const Row rows[] = {
      {[&] { return m.make_val(true, "v", 1, 0); }, "Val::do_asm should not be called"},
      {[&] { return m.make_expression_single(true, "x", LogicOp::BitwiseInvr, w, std::nullopt); },
       "Expression::do_asm — not implemented"},
      {[&] {
         return m.insert_hcp(m.io_wires, IoWire::new_opt_src(false, "io", true, 1, std::nullopt, std::nullopt, m));
       },
       "the io wire cannot be do_asm"},
      {[&] { return m.make_mem_blk(true, "mem", 1, 2); }, "MemBlk is not an assignment destination"},
      {[&] { return m.make_state_reg("st"); }, "StateReg::do_asm() is not supported; use build_update_event()"},
  };
  // Each row builds its destination inside the loop, so every kind is tried on a new component
  // against the same 1-bit source.
  for (const Row& row : rows) {
    HcpIdent des = row.make();
    EXPECT_EQ(abort_text([&] { m.gen_basic_assign(des, w, std::nullopt, -1, -1); }), row.msg);
    // The destination went back into its store.
    EXPECT_EQ(m.get_hcp_assign(des).get_ident(), des);
  }
  // None of the refused assignments left a node with the top module.
  EXPECT_TRUE(m.get_module(top).basic_nodes_i.empty());
}

// Tracking moves from component init to flow init for the top module, then a sequence block is
// opened, so the assignment goes into the innermost open block instead of the module.
TEST_F(AsmPathTest, AssignmentJoinsTheInnermostOpenBlock) {
  m.untrack_module_at_com_init(top);
  m.track_module_at_flow_init(top);
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.initialize_flow_block(s);
  HcpIdent r = m.make_reg(true, "r", 1);
  m.gen_basic_assign(r, m.make_wire(true, "w", 1), std::nullopt, -1, -1);
  const FlowBlockSeq& seq = m.fb_seqs.get(s.ident_base.arena_handle, s.ident_base.global_id);
  ASSERT_EQ(seq.base.basic_nodes_i.size(), 1u);
  // The node is recorded twice in the sequence: in its base's basic_nodes_i and as the asm_node_i
  // of its first element.
  EXPECT_EQ(seq.elements.at(0).asm_node_i, seq.base.basic_nodes_i[0]);
  EXPECT_TRUE(m.get_module(top).basic_nodes_i.empty());
}

// Without the fixture no top module is set; a tracked module with no open block gives
// gen_basic_assign nowhere to put the node, so it aborts.
TEST(AsmPathNoTop, AssignmentWithoutBlockNeedsATopModule) {
  ModelArena m;
  ModuleIdent mod = m.mk_module("mod");
  m.track_module_at_com_init(mod);
  HcpIdent r = m.make_reg(true, "r", 1);
  HcpIdent w = m.make_wire(true, "w", 1);
  EXPECT_EQ(abort_text([&] { m.gen_basic_assign(r, w, std::nullopt, -1, -1); }),
            "add_basic_node_to_top_module: no top module set");
}

}  // namespace
}  // namespace velquin::test
