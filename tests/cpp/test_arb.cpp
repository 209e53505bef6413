/*
 * Tests the arbiter component on a model with one tracked module: how its master request and leaf
 * signals are made and named, the set-once and one-bit rules of its optional signals, which
 * expressions a build creates under each same-priority policy, and the two-way mux helper. Results
 * are read back through the model's getters and the update pool of each driven component, and
 * expected aborts are compared by their full message.
 */
#include <gtest/gtest.h>

#include "hw_test_util.hpp"

namespace velquin::test {
namespace {

using ArbTest = HwTest;

// make_arb lists the new component in the current module's ccps and gives it an internal wire
// named after it with the _MREQ suffix.
TEST_F(ArbTest, MakeCreatesMasterRequestAndStampsTheModule) {
  CcpIdent a = m.make_arb(true, "bus", ArbSamePriPolicy::AckOne);
  EXPECT_EQ(a.parent_module(), top);
  EXPECT_EQ(m.get_module(top).ccps, (std::vector<CcpIdent>{a}));
  const Arb& arb = m.get_arb(a);
  EXPECT_EQ(arb.master_req.ident_base.get_rel_name(), "bus_MREQ");
  EXPECT_EQ(arb.master_req.hw_type, HwComponentType::Wire);
  EXPECT_FALSE(arb.master_req.ident_base.is_user_com);
  EXPECT_EQ(arb.ident, a);
}

TEST_F(ArbTest, LeavesAreNumberedInOrderWithTheirSignals) {
  CcpIdent a = m.make_arb(true, "bus", ArbSamePriPolicy::AckOne);
  // Leaf indices come back in insertion order from 0, whether the leaf is locked or not.
  EXPECT_EQ(m.arb_add_leaf(a, 1), 0u);
  EXPECT_EQ(m.arb_add_leaf_locked(a, 2, ArbLockedChannel::Req), 1u);
  EXPECT_EQ(m.arb_add_leaf_locked(a, 3, ArbLockedChannel::Ack), 2u);
  const Arb& arb = m.get_arb(a);
  // Expected kinds per leaf: locking a channel makes that signal a Val rather than a Wire, and
  // only an Ack lock sets ack_locked.
  struct Row {
    HwComponentType req, ack;
    bool locked;
  } rows[] = {{HwComponentType::Wire, HwComponentType::Wire, false},
              {HwComponentType::Val, HwComponentType::Wire, false},
              {HwComponentType::Wire, HwComponentType::Val, true}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(arb.leaf(i).req.hw_type, rows[i].req);
    EXPECT_EQ(arb.leaf(i).ack.hw_type, rows[i].ack);
    EXPECT_EQ(arb.leaf(i).ack_locked, rows[i].locked);
    // Names are the arb name, _REQ or _ACK and the leaf index, e.g. bus_REQ1 for i = 1.
    EXPECT_EQ(arb.leaf(i).req.ident_base.get_rel_name(), cat("bus_REQ", i));
    EXPECT_EQ(arb.leaf(i).ack.ident_base.get_rel_name(), cat("bus_ACK", i));
  }
}

TEST_F(ArbTest, OptionalSignalsAreSetOnceAndMustBeOneBit) {
  CcpIdent a = m.make_arb(true, "bus", ArbSamePriPolicy::AckOne);
  HcpIdent bit = m.make_wire(true, "bit", 1);
  HcpIdent wide = m.make_wire(true, "wide", 4);
  // A slice of a wider signal is accepted as hold and becomes a new component with the _CONDSLICE
  // suffix; a second set aborts even with a one-bit source.
  m.arb_set_user_hold(a, wide, Slice{2, 3});
  EXPECT_EQ(m.get_arb(a).hold->ident_base.get_rel_name(), "bus_hold_CONDSLICE");
  EXPECT_EQ(abort_text([&] { m.arb_set_user_hold(a, bit, std::nullopt); }),
            "Arb::set_user_hold: user hold already set");
  // Without a slice, a 4-bit reset is refused by the width check.
  EXPECT_EQ(abort_text([&] { m.arb_set_user_reset(a, wide, std::nullopt); }),
            "Arb::set_user_reset: reset signal must be 1 bit");
  // An empty Slice{} on a one-bit source is accepted, and the reset is the source itself.
  m.arb_set_user_reset(a, bit, Slice{});
  EXPECT_EQ(*m.get_arb(a).reset, bit);
  EXPECT_EQ(abort_text([&] { m.arb_set_user_reset(a, bit, std::nullopt); }),
            "Arb::set_user_reset: user reset already set");
  EXPECT_EQ(abort_text([&] { m.arb_set_master_ack(a, wide, std::nullopt); }),
            "Arb::set_master_ack_src: master ack source must be 1 bit");
  // The locked master ack is a Val; once set, neither the locked setter nor the source setter may
  // set it again.
  m.arb_set_master_ack_locked(a);
  EXPECT_EQ(m.get_arb(a).master_ack->hw_type, HwComponentType::Val);
  EXPECT_EQ(abort_text([&] { m.arb_set_master_ack_locked(a); }),
            "Arb::set_master_ack_locked: master ack already set");
  EXPECT_EQ(abort_text([&] { m.arb_set_master_ack_src(a, bit); }), "Arb::set_master_ack_src: master ack already set");
}

// With no leaves, a build adds no expression and no event on the master request.
TEST_F(ArbTest, BuildWithoutLeavesMakesNothing) {
  CcpIdent a = m.make_arb(true, "bus", ArbSamePriPolicy::AckOne);
  size_t exprs = m.expressions.size();
  m.build_ccp(a);
  EXPECT_EQ(m.expressions.size(), exprs);
  EXPECT_TRUE(pool(m.get_arb(a).master_req).empty());
}

// Names of the expressions a build made, in creation order.
std::vector<std::string> names_since(ModelArena& m, size_t from) {
  // Reads expressions by position from `from`, so the result follows creation order.
  std::vector<std::string> out;
  for (size_t i = from; i < m.expressions.size(); ++i)
    out.emplace_back(m.expressions.node_at(i).value.ident.ident_base.get_rel_name());
  return out;
}

TEST_F(ArbTest, GrantLogicFollowsPriorityAndPolicy) {
  using V = std::vector<std::string>;
  struct Row {
    ArbSamePriPolicy policy;
    V exprs;
  } rows[] = {
      // Master OR of three requests, then leaf 0 (nothing blocks it), leaf 1 (blocked by 0), leaf 2 (by 0, 1).
      {ArbSamePriPolicy::AckOne,
       V{"node_logic_expr", "node_logic_expr", "arb_same_inv", "arb_ack_same", "node_logic_expr", "arb_same_inv",
         "arb_ack_same"}},
      {ArbSamePriPolicy::AckAll, V{"node_logic_expr", "node_logic_expr"}},
      {ArbSamePriPolicy::NotAck,
       V{"node_logic_expr", "node_logic_expr", "node_logic_expr", "arb_same_inv", "arb_ack_same", "node_logic_expr",
         "arb_same_inv", "arb_ack_same", "node_logic_expr", "arb_same_inv", "arb_ack_same"}},
  };
  // Each row builds a fresh arbiter with three leaves of equal priority 5, so only the
  // same-priority policy shapes the logic.
  for (const Row& r : rows) {
    CcpIdent a = m.make_arb(true, "bus", r.policy);
    for (int i = 0; i < 3; ++i) m.arb_add_leaf(a, 5);
    size_t from = m.expressions.size();
    m.build_ccp(a);
    EXPECT_EQ(names_since(m, from), r.exprs);
    const Arb& arb = m.get_arb(a);
    // Under every policy the master request and each leaf ack get exactly one event, at the lowest
    // internal priority and free of any clock.
    ASSERT_EQ(pool(arb.master_req).size(), 1u);
    for (const ArbLeaf& l : arb.leaves) {
      ASSERT_EQ(pool(l.ack).size(), 1u);
      const UeBasic& ev = ue<UeBasic>(pool(l.ack)[0]);
      EXPECT_EQ(ev.common.priority, DEFAULT_UE_PRI_INTERNAL_MIN);
      EXPECT_EQ(ev.common.clk_mode, ClockMode::ClkFree);
    }
    // Skipped under NotAck, whose list holds an arb_same_inv and arb_ack_same pair for each of the
    // three leaves, leaf 0 included.
    if (r.policy != ArbSamePriPolicy::NotAck) {
      EXPECT_EQ(ue<UeBasic>(pool(arb.leaves[0].ack)[0]).src, arb.leaves[0].req)
          << "the first leaf's grant is its own request";
    }
  }
}

// Leaf 1 outranks leaf 0 (9 over 1) and its ack is locked, so the build makes four expressions and
// leaves leaf 1's ack without an event.
TEST_F(ArbTest, HigherPrioritiesBlockAndLockedAcksGetNoLogic) {
  CcpIdent a = m.make_arb(true, "bus", ArbSamePriPolicy::AckAll);
  m.arb_add_leaf(a, 1);                              // low
  m.arb_add_leaf_locked(a, 9, ArbLockedChannel::Ack);  // high, always acknowledged
  m.arb_set_master_ack_locked(a);
  size_t from = m.expressions.size();
  m.build_ccp(a);
  EXPECT_EQ(names_since(m, from), (std::vector<std::string>{"node_logic_expr", "arb_ack_mack", "arb_hi_inv",
                                                            "arb_ack_hi"}));
  EXPECT_TRUE(pool(m.get_arb(a).leaves[1].ack).empty());
}

// Pushing a FlowBlockBuild frame makes that the current stage, in which creating complex
// components aborts.
TEST_F(ArbTest, ComplexComponentsCannotBeMadeDuringTheFlowBuild) {
  m.module_trace_stack.push_back({top, ModuleInitStage::FlowBlockBuild});
  EXPECT_EQ(abort_text([&] { m.make_arb(true, "late", ArbSamePriPolicy::AckOne); }),
            "stamp_ccp_to_parent_module: CCPs cannot be created during FlowBlockBuild");
}

TEST_F(ArbTest, MuxIntoWireSelectsBetweenTwoSources) {
  HcpIdent des = m.make_wire(true, "des", 4);
  HcpIdent a = m.make_wire(true, "a", 4);
  HcpIdent b = m.make_wire(true, "b", 4);
  HcpIdent c = m.make_wire(true, "c", 1);
  // Gives des one conditional event: c selects a, and the trailing nullopt condition is the else
  // branch, which takes b.
  m.mux_into_wire(des, a, b, c);
  ASSERT_EQ(pool(des).size(), 1u);
  const UeCond& mux = ue<UeCond>(pool(des)[0]);
  EXPECT_EQ(mux.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{c, std::nullopt}));
  EXPECT_EQ(ue<UeBasic>(*mux.update_events[0]).src, a);
  EXPECT_EQ(ue<UeBasic>(*mux.update_events[1]).src, b);
  EXPECT_EQ(mux.common.clk_mode, ClockMode::ClkUnused);
}

// The kind check needs only the identifier, so no model is set up.
TEST(ArbKind, ArbMethodsRefuseOtherComplexComponents) {
  CcpIdent v = CcpIdent::make(CcpType::Varray, true, "arr");
  EXPECT_EQ(abort_text([&] { require_arb(v, "arb_add_leaf"); }), "arb_add_leaf: ccp must be an Arb");
}

}  // namespace
}  // namespace velquin::test
