/*
 * Tests how the model arena builds update events and how they behave afterwards. It covers basic
 * leaves, the conditional wrappers made by make_ue_full and make_ue_add_dis, two-way muxes,
 * joinability, take-and-put-back, and gathering and remapping the wires an event tree depends on.
 * The fixture makes two 8-bit data wires, two 1-bit condition wires and two clocks on the model.
 * Each test builds events through the model and reads them back with ue<T>, or compares abort_text
 * messages. The tree fixture puts groups and switches straight into the arenas, so gather and
 * remap are run over every event kind.
 */
#include <gtest/gtest.h>

#include "hw_test_util.hpp"
#include "model/controller/asm_priority.hpp"

namespace velquin::test {
namespace {

// a and b are data sources, c and d are 1-bit conditions, and two clocks let tests tell a matching
// clock source from a different one.
struct UpdateEventTest : HwTest {
  HcpIdent a = m.make_wire(true, "a", 8);
  HcpIdent b = m.make_wire(true, "b", 8);
  HcpIdent c = m.make_wire(true, "c", 1);
  HcpIdent d = m.make_wire(true, "d", 1);
  HcpIdent clk = m.make_wire(true, "clk", 1);
  HcpIdent clk2 = m.make_wire(true, "clk2", 1);

  // Copies all 8 bits of src into destination bits 0..8 with the priority that is passed in,
  // because the read-current-priority flag is false.
  UpdateEventIdent basic(const HcpIdent& src, int32_t priority = 10, ClockMode mode = ClockMode::PosEdge,
                         std::optional<HcpIdent> clk_src = std::nullopt) {
    return m.make_ue_basic(src, 0, 8, 0, 8, priority, mode, false, clk_src);
  }
};

TEST_F(UpdateEventTest, BasicRecordsItsFields) {
  // Destination bits 4..8 take source bits 0..4. An unnamed event gets an empty relative name and
  // an absolute name built from "UE_BASIC_" and its global id.
  UpdateEventIdent id = m.make_ue_basic(a, 4, 8, 0, 4, 33, ClockMode::PosEdge, false, std::nullopt);
  const UeBasic& e = ue<UeBasic>(id);
  EXPECT_EQ(id.ue_type, UeType::Basic);
  EXPECT_EQ(e.src, a);
  EXPECT_EQ(e.des_slice, (Slice{4, 8}));
  EXPECT_EQ(e.src_slice, (Slice{0, 4}));
  EXPECT_EQ(e.common.priority, 33);
  EXPECT_EQ(e.common.sub_priority, 0u);
  EXPECT_EQ(e.common.ue_type, UeType::Basic);
  EXPECT_EQ(e.common.clk_mode, ClockMode::PosEdge);
  EXPECT_FALSE(e.common.clk_src_i.has_value());
  EXPECT_EQ(id.ident_base.get_rel_name(), "");
  EXPECT_EQ(id.abs_name(), cat("UE_BASIC_", id.ident_base.global_id));
  EXPECT_FALSE(id.ident_base.is_user_com);
}

// A ClkFree event given a clock source aborts. An edge mode with no clock source is accepted,
// since abort_text reports "<no abort>", and NegEdge keeps the clock it is given.
TEST_F(UpdateEventTest, BasicClockRules) {
  EXPECT_EQ(abort_text([&] { m.make_ue_basic(a, 0, 8, 0, 8, 10, ClockMode::ClkFree, false, clk); }),
            "make_ue_*: clk_src must be None when clk_mode is ClkFree");
  EXPECT_EQ(abort_text([&] { basic(a, 10, ClockMode::PosEdge); }), "<no abort>");
  EXPECT_EQ(ue<UeBasic>(basic(a, 10, ClockMode::NegEdge, clk)).common.clk_src_i, clk);
}

// When the flag is true, the event stores the manual priority in force when it is made (-5), not
// the 99 passed in. Switching back to auto afterwards does not change the stored value.
TEST_F(UpdateEventTest, BasicReadsTheCurrentPriorityWhenAsked) {
  set_asm_pri_to_manual(-5);
  UpdateEventIdent id = m.make_ue_basic(a, 0, 8, 0, 8, 99, ClockMode::ClkFree, true, std::nullopt);
  set_asm_pri_to_auto();
  EXPECT_EQ(ue<UeBasic>(id).common.priority, -5);
}

// With neither condition, make_ue_full returns the basic leaf itself and no wrapper.
TEST_F(UpdateEventTest, FullWithoutConditionsIsTheLeaf) {
  UpdateEventIdent id =
      m.make_ue_full(std::nullopt, std::nullopt, a, 0, 8, 0, 8, 10, ClockMode::ClkFree, false, std::nullopt);
  EXPECT_EQ(id.ue_type, UeType::Basic);
}

// A single condition in either slot gives the same result. It is a Cond with one branch guarded by
// c that holds the leaf, and it copies the priority and clock settings from the call. It is not
// marked last because it has no else branch.
TEST_F(UpdateEventTest, FullWithOneConditionWrapsTheLeaf) {
  for (bool first : {true, false}) {
    std::optional<HcpIdent> c1 = first ? std::optional(c) : std::nullopt;
    std::optional<HcpIdent> c2 = first ? std::nullopt : std::optional(c);
    UpdateEventIdent id = m.make_ue_full(c1, c2, a, 0, 8, 0, 8, 77, ClockMode::PosEdge, false, clk);
    ASSERT_EQ(id.ue_type, UeType::Cond);
    const UeCond& e = ue<UeCond>(id);
    ASSERT_EQ(e.cond_rel_vecs.size(), 1u);
    EXPECT_EQ(e.cond_rel_vecs[0], c);
    ASSERT_TRUE(e.update_events[0].has_value());
    EXPECT_EQ(e.update_events[0]->ue_type, UeType::Basic);
    EXPECT_EQ(ue<UeBasic>(*e.update_events[0]).src, a);
    EXPECT_FALSE(e.is_last_occure);
    EXPECT_EQ(e.common.priority, 77);
    EXPECT_EQ(e.common.clk_mode, ClockMode::PosEdge);
    EXPECT_EQ(e.common.clk_src_i, clk);
    EXPECT_EQ(e.common.sub_priority, 0u);
  }
}

// Two conditions are merged into one internal 1-bit BitwiseAnd of bit 0 of c and bit 0 of d. That
// expression is registered exactly once among top's internal Expression components.
TEST_F(UpdateEventTest, FullWithTwoConditionsAndsBitZeroOfEach) {
  UpdateEventIdent id = m.make_ue_full(c, d, a, 0, 8, 0, 8, 10, ClockMode::ClkFree, false, std::nullopt);
  const UeCond& e = ue<UeCond>(id);
  ASSERT_EQ(e.cond_rel_vecs.size(), 1u);
  const HcpIdent guard = *e.cond_rel_vecs[0];
  EXPECT_EQ(guard.hw_type, HwComponentType::Expression);
  EXPECT_EQ(guard.ident_base.get_rel_name(), "cond_dis_expr");
  EXPECT_FALSE(guard.ident_base.is_user_com);
  const Expression& x = hcp<Expression>(guard);
  EXPECT_EQ(x.op, LogicOp::BitwiseAnd);
  EXPECT_EQ(x.a, c);
  EXPECT_EQ(x.b, d);
  EXPECT_EQ(x.a_slice, (Slice{0, 1}));
  EXPECT_EQ(x.b_slice, (Slice{0, 1}));
  EXPECT_EQ(x.bit_width, 1);
  const auto& internal = m.get_module(top).internal_hcps[static_cast<size_t>(HwComponentType::Expression)];
  ASSERT_EQ(internal.size(), 1u);
  EXPECT_EQ(internal[0], guard);
}

// With no condition at all, make_ue_add_dis aborts as unreachable. The TakenUe in the next
// statement writes the clock back to the leaf when it is destroyed, so the wrapper then sees a
// ClkFree leaf that has a clock and aborts.
TEST_F(UpdateEventTest, AddDisRefusals) {
  UpdateEventIdent leaf = basic(a, 10, ClockMode::ClkFree);
  EXPECT_EQ(abort_text([&] { m.make_ue_add_dis(std::nullopt, std::nullopt, leaf); }),
            "internal error: entered unreachable code");
  m.take_ue(leaf).set_clk_src_i(clk);
  EXPECT_EQ(abort_text([&] { m.make_ue_add_dis(c, std::nullopt, leaf); }),
            "make_ue_*: clk_src must be None when clk_mode is ClkFree");
}

// Both operands must be ClkUnused and share a priority. Branch 0 is guarded by c and selects l;
// branch 1 has no guard, so it is the else branch that selects r and closes the list.
TEST_F(UpdateEventTest, MuxSelectsBetweenTwoUnclockedEvents) {
  UpdateEventIdent l = basic(a, 10, ClockMode::ClkUnused);
  UpdateEventIdent r = basic(b, 10, ClockMode::ClkUnused);
  UpdateEventIdent id = m.make_ue_mux(l, r, c);
  const UeCond& e = ue<UeCond>(id);
  ASSERT_EQ(e.cond_rel_vecs.size(), 2u);
  EXPECT_EQ(e.cond_rel_vecs[0], c);
  EXPECT_FALSE(e.cond_rel_vecs[1].has_value());
  EXPECT_EQ(e.update_events[0], l);
  EXPECT_EQ(e.update_events[1], r);
  EXPECT_TRUE(e.is_last_occure);
  EXPECT_EQ(e.common.priority, 10);
  EXPECT_EQ(e.common.clk_mode, ClockMode::ClkUnused);
  EXPECT_FALSE(e.common.clk_src_i.has_value());
}

// The last row passes no condition, so the first branch becomes an else. Adding the second branch
// then trips the last-branch assertion.
TEST_F(UpdateEventTest, MuxRefusals) {
  UpdateEventIdent u10 = basic(a, 10, ClockMode::ClkUnused);
  UpdateEventIdent u11 = basic(a, 11, ClockMode::ClkUnused);
  UpdateEventIdent free = basic(a, 10, ClockMode::ClkFree);
  struct Row {
    UpdateEventIdent left, right;
    std::optional<HcpIdent> cond;
    const char* msg;
  } rows[] = {
      {free, u10, c, "make_ue_mux: left  operand must be ClkUnused"},
      {u10, free, c, "make_ue_mux: right operand must be ClkUnused"},
      {u10, u11, c, "make_ue_mux: left/right operands must share priority"},
      {u10, u10, std::nullopt, "assertion failed: !self.is_last_occure"},
  };
  for (const Row& r : rows) EXPECT_EQ(abort_text([&] { m.make_ue_mux(r.left, r.right, r.cond); }), r.msg);
}

// A branch without a condition is the last one. The refused second add leaves the branch count at
// 1.
TEST(UeCondBranches, ElseIsLast) {
  UeCond e;
  e.add_branch(std::nullopt, std::nullopt);
  EXPECT_TRUE(e.is_last_occure);
  EXPECT_EQ(abort_text([&] { e.add_branch(std::nullopt, std::nullopt); }), "assertion failed: !self.is_last_occure");
  EXPECT_EQ(e.cond_rel_vecs.size(), 1u);
}

// Each row is checked in both directions, so joinability must be symmetric. Sub-priority 9 against
// 0 still joins. A different clock source, a missing clock source, priority 11, or NegEdge all
// prevent it.
TEST_F(UpdateEventTest, Joinability) {
  UpdateEventIdent base = basic(a, 10, ClockMode::PosEdge, clk);
  UpdateEventIdent other_sub = basic(b, 10, ClockMode::PosEdge, clk);
  m.take_ue(other_sub).set_sub_priority(9);
  struct Row {
    UpdateEventIdent other;
    bool joinable;
  } rows[] = {
      {basic(b, 10, ClockMode::PosEdge, clk), true},
      {other_sub, true},
      {basic(b, 10, ClockMode::PosEdge, clk2), false},
      {basic(b, 10, ClockMode::PosEdge), false},
      {basic(b, 11, ClockMode::PosEdge, clk), false},
      {basic(b, 10, ClockMode::NegEdge, clk), false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(m.take_ue(base).is_joinable(m.get_ue_common(r.other)), r.joinable);
    EXPECT_EQ(m.get_ue_common(r.other).is_joinable(m.get_ue_common(base)), r.joinable);
  }
  // Two ClkFree events, which have no clock source, join when their priorities match.
  const UeCommon free_a = m.get_ue_common(basic(a, 10, ClockMode::ClkFree));
  EXPECT_TRUE(free_a.is_joinable(m.get_ue_common(basic(b, 10, ClockMode::ClkFree))));
}

// take_ue moves the event out and leaves a placeholder: priority 10, Untype, ClkUnused, no clock.
// When the TakenUe goes out of scope its edits go back to the arena, so priority 43 is seen
// afterwards and the node is no longer taken.
TEST_F(UpdateEventTest, TakeLeavesAPlaceholderAndPutsBack) {
  UpdateEventIdent id = basic(a, 42, ClockMode::PosEdge, clk);
  {
    TakenUe t = m.take_ue(id);
    EXPECT_TRUE(t.is_leaf());
    EXPECT_EQ(t.get_type(), UeType::Basic);
    EXPECT_EQ(t.get_priority(), 42);
    const UeCommon& hole = m.ue_basics.node_at(id.ident_base.arena_handle.index).value.common;
    EXPECT_EQ(hole.priority, 10);
    EXPECT_EQ(hole.ue_type, UeType::Untype);
    EXPECT_EQ(hole.clk_mode, ClockMode::ClkUnused);
    EXPECT_FALSE(hole.clk_src_i.has_value());
    t.set_priority(43);
  }
  EXPECT_EQ(m.get_ue_common(id).priority, 43);
  EXPECT_FALSE(m.ue_basics.node_at(id.ident_base.arena_handle.index).is_taken());
}

// A default-made ident is Untype. Both take_ue and get_ue_common refuse it with the same message.
TEST_F(UpdateEventTest, UntypeIsRefused) {
  UpdateEventIdent blank;
  EXPECT_EQ(abort_text([&] { m.take_ue(blank); }), "UpdateEventIdent has UeType::Untype");
  EXPECT_EQ(abort_text([&] { m.get_ue_common(blank); }), "UpdateEventIdent has UeType::Untype");
}

// A group and a switch, as the grouping code builds them.
struct TreeTest : UpdateEventTest {
  // A 2-bit selector shared by every switch built by sw.
  HcpIdent sel = m.make_wire(true, "sel", 2);

  // The ident is copied before g is moved into the arena, so the returned copy can carry the
  // handle that insert gives back.
  UpdateEventIdent grp(std::vector<UpdateEventIdent> members) {
    UeGrp g;
    g.ident = UpdateEventIdent::make(UeType::Grp);
    g.common.ue_type = UeType::Grp;
    g.update_events = std::move(members);
    UpdateEventIdent id = g.ident;
    id.ident_base.arena_handle = m.ue_grps.insert(std::move(g));
    return id;
  }
  // Member i is matched by selector value i.
  UpdateEventIdent sw(std::vector<std::optional<UpdateEventIdent>> members) {
    UeSwitch s;
    s.ident = UpdateEventIdent::make(UeType::Switch);
    s.common.ue_type = UeType::Switch;
    s.selector = sel;
    for (size_t i = 0; i < members.size(); ++i) s.match_vals.push_back(static_cast<int32_t>(i));
    s.update_events = std::move(members);
    UpdateEventIdent id = s.ident;
    id.ident_base.arena_handle = m.ue_switches.insert(std::move(s));
    return id;
  }
  // As a set: the list keeps the walk's duplicates.
  HcpSet gather(const UpdateEventIdent& id) {
    HcpList list;
    m.take_ue(id).gather_dep_hcps(m, list);
    HcpSet set(list.begin(), list.end());
    return set;
  }
};

// A leaf yields its source and its clock. A Cond adds its condition. A switch yields its selector
// and its present members, and the empty slot adds nothing. A group unions its members. A mux
// yields its condition and both sources.
TEST_F(TreeTest, GatherPerKind) {
  UpdateEventIdent leaf_a = basic(a, 10, ClockMode::PosEdge, clk);
  UpdateEventIdent leaf_b = basic(b, 10, ClockMode::ClkUnused);
  UpdateEventIdent cond = m.make_ue_add_dis(c, std::nullopt, leaf_a);
  EXPECT_EQ(gather(leaf_a), (HcpSet{a, clk}));
  EXPECT_EQ(gather(cond), (HcpSet{c, a, clk}));
  EXPECT_EQ(gather(sw({leaf_b, std::nullopt})), (HcpSet{sel, b}));
  EXPECT_EQ(gather(grp({cond, leaf_b})), (HcpSet{c, a, clk, b}));
  EXPECT_EQ(gather(m.make_ue_mux(leaf_b, basic(d, 10, ClockMode::ClkUnused), c)), (HcpSet{c, b, d}));
}

// Remap walks from the group through the switch and the cond down to the leaf. It rewrites the
// leaf source, the clock on both leaf and cond, the condition and the selector. The final gather
// holds only the new wires, so no old reference survives.
TEST_F(TreeTest, RemapRewritesEveryReferenceOnce) {
  UpdateEventIdent leaf = basic(a, 10, ClockMode::PosEdge, clk);
  UpdateEventIdent cond = m.make_ue_add_dis(c, std::nullopt, leaf);
  UpdateEventIdent s = sw({cond});
  UpdateEventIdent g = grp({s});
  HcpIdent a2 = m.make_wire(true, "a2", 8), c2 = m.make_wire(true, "c2", 1), sel2 = m.make_wire(true, "sel2", 2);
  HcpMap map{{a, a2}, {c, c2}, {sel, sel2}, {clk, clk2}};
  remap_ue_dep_hcps(m, g, map);
  EXPECT_EQ(ue<UeBasic>(leaf).src, a2);
  EXPECT_EQ(ue<UeBasic>(leaf).common.clk_src_i, clk2);
  EXPECT_EQ(ue<UeCond>(cond).cond_rel_vecs[0], c2);
  EXPECT_EQ(ue<UeCond>(cond).common.clk_src_i, clk2);
  EXPECT_EQ(ue<UeSwitch>(s).selector, sel2);
  EXPECT_EQ(gather(g), (HcpSet{sel2, c2, a2, clk2}));
}

// The map has an entry for clk, but a clock that is absent stays absent; only the source is
// remapped, from a to b.
TEST_F(TreeTest, RemapLeavesAnAbsentClockAbsent) {
  UpdateEventIdent free = basic(a, 10, ClockMode::ClkFree);
  remap_ue_dep_hcps(m, free, HcpMap{{a, b}, {clk, clk2}});
  EXPECT_EQ(ue<UeBasic>(free).src, b);
  EXPECT_FALSE(ue<UeBasic>(free).common.clk_src_i.has_value());
}

}  // namespace
}  // namespace velquin::test
