// Grouping of assignments per destination: group, if and switch pools.
#include <gtest/gtest.h>

#include <functional>

#include "hw_test_util.hpp"
#include "model/hw_component/common/assign_meta_pool.hpp"

namespace velquin::test {
namespace {

using OptUe = std::optional<UpdateEventIdent>;

// Three 8-bit register destinations, an 8-bit source, a clock, two condition wires and two one-bit
// wires used only as absolute conditions.
struct GroupingTest : HwTest {
  HcpIdent a = m.make_reg(true, "a", 8);
  HcpIdent b = m.make_reg(true, "b", 8);
  HcpIdent d = m.make_reg(true, "d", 8);
  HcpIdent src = m.make_wire(true, "src", 8);
  HcpIdent clk = m.make_wire(true, "clk", 1);
  HcpIdent c1 = m.make_wire(true, "c1", 1);
  HcpIdent c2 = m.make_wire(true, "c2", 1);
  HcpIdent abs2 = m.make_wire(true, "abs2", 1);
  HcpIdent abs3 = m.make_wire(true, "abs3", 1);

  // An assignment to `des` as a destination makes it: clocked by clk.
  AssignMeta meta(const HcpIdent& des, int32_t priority = 10) {
    // Each call makes a new basic event from the whole 8-bit source, so no two metas share an
    // event; only the priority is left for tests to vary.
    UpdateEventIdent ue = m.make_ue_basic(src, 0, 8, 0, 8, priority, ClockMode::PosEdge, false, clk);
    return AssignMeta{des, c1, ue, ue, ClockMode::PosEdge};
  }
  static UpdateEventIdent ue_of(const AssignMeta& x) { return *x.ue; }
};

TEST_F(GroupingTest, GroupPoolNeverJoinsDescriptorsOfOneBatch) {
  AssignMeta a1 = meta(a), b2 = meta(b), a3 = meta(a);
  AssignMetaGrpPool pool;
  // One batch with a, b, a yields three groups in input order: a destination seen again in the
  // same batch starts a new group instead of joining its first.
  pool.insert_asms(m, std::vector<AssignMeta>{a1, b2, a3});
  ASSERT_EQ(pool.groups.size(), 3u);
  EXPECT_EQ(pool.groups[0].des, a);
  EXPECT_EQ(pool.groups[1].des, b);
  EXPECT_EQ(pool.groups[2].des, a);
  std::vector<AssignMeta> out = pool.gen_assign_metas(m);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].des, a);
  EXPECT_EQ(ue<UeGrp>(*out[0].ue).update_events, std::vector<UpdateEventIdent>{ue_of(a1)});
  EXPECT_EQ(ue<UeGrp>(*out[2].ue).update_events, std::vector<UpdateEventIdent>{ue_of(a3)});
}

TEST_F(GroupingTest, GroupPoolJoinsAcrossBatchesOnlyJoinableEvents) {
  struct Row {
    int32_t second_priority;
    size_t groups;
  };
  // With the same priority 10, the second batch's event joins the first group; with priority 20 it
  // starts a second group.
  for (Row row : {Row{10, 1}, Row{20, 2}}) {
    AssignMeta x = meta(a), y = meta(a, row.second_priority);
    AssignMetaGrpPool pool;
    pool.insert_asms(m, std::vector<AssignMeta>{x});
    pool.insert_asms(m, std::vector<AssignMeta>{y});
    ASSERT_EQ(pool.groups.size(), row.groups) << row.second_priority;
    if (row.groups == 1) {
      EXPECT_EQ(pool.groups[0].update_events, (std::vector<UpdateEventIdent>{ue_of(x), ue_of(y)}));
    }
  }
}

// The group's common part copies priority 33, edge and clock from its only member, while the
// output meta itself is unclocked and has no pending condition.
TEST_F(GroupingTest, GroupedEventTakesItsFirstMembersCommonPart) {
  AssignMeta x = meta(a, 33);
  AssignMetaGrpPool pool;
  pool.insert_asms(m, std::vector<AssignMeta>{x});
  AssignMeta out = pool.gen_assign_metas(m).at(0);
  EXPECT_EQ(out.des, a);
  EXPECT_FALSE(out.pending_pre_cond.has_value());
  EXPECT_EQ(out.ue, out.base_ue);
  EXPECT_EQ(out.clk_mode, ClockMode::ClkUnused);
  const UeGrp& g = ue<UeGrp>(*out.ue);
  EXPECT_EQ(g.common.priority, 33);
  EXPECT_EQ(g.common.clk_mode, ClockMode::PosEdge);
  EXPECT_EQ(g.common.clk_src_i, clk);
  EXPECT_EQ(g.common.ue_type, UeType::Grp);
  EXPECT_EQ(g.common.sub_priority, 0u);
}

TEST_F(GroupingTest, IfPoolChainsPerDestination) {
  AssignMeta a1 = meta(a), b1 = meta(b), a2 = meta(a), d2 = meta(d), b3 = meta(b);
  AssignMetaIfPool pool;
  pool.insert_asms(m, c1, c1, std::vector<AssignMeta>{a1, b1});
  // Three batches: (c1: a, b), (c2: a, d), (else: b). A group gets a slot in each batch from the
  // one it first appears in, nullopt where its destination is missing: a misses the else, b misses
  // batch 2. Relative conditions leave out the else, while absolute ones record all three.
  pool.insert_asms(m, c2, abs2, std::vector<AssignMeta>{a2, d2});
  pool.insert_asms(m, std::nullopt, abs3, std::vector<AssignMeta>{b3});
  ASSERT_EQ(pool.groups.size(), 3u);

  const AssignMetaIfGroup& ga = pool.groups[0];
  EXPECT_EQ(ga.des, a);
  EXPECT_EQ(ga.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{c1, c2}));
  EXPECT_EQ(ga.cond_abs_vecs, (std::vector<HcpIdent>{c1, abs2, abs3}));
  EXPECT_EQ(ga.update_events, (std::vector<OptUe>{ue_of(a1), ue_of(a2), std::nullopt}));
  const AssignMetaIfGroup& gb = pool.groups[1];
  EXPECT_EQ(gb.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{c1, c2}));
  EXPECT_EQ(gb.update_events, (std::vector<OptUe>{ue_of(b1), std::nullopt, ue_of(b3)}));
  const AssignMetaIfGroup& gd = pool.groups[2];
  EXPECT_EQ(gd.des, d);
  // d first appears in batch 2, so its chain starts with that batch's absolute condition abs2
  // rather than the relative c2.
  EXPECT_EQ(gd.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{abs2}));
  EXPECT_EQ(gd.update_events, (std::vector<OptUe>{ue_of(d2), std::nullopt}));

  std::vector<AssignMeta> out = pool.gen_assign_metas(m);
  ASSERT_EQ(out.size(), 3u);
  const UeCond& ca = ue<UeCond>(*out[0].ue);
  // The output adds a trailing nullopt condition for the else slot, so a's three events pair with
  // c1, c2 and the else.
  EXPECT_EQ(ca.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{c1, c2, std::nullopt}));
  EXPECT_EQ(ca.update_events, (std::vector<OptUe>{ue_of(a1), ue_of(a2), std::nullopt}));
  EXPECT_TRUE(ca.is_last_occure);
  const UeCond& cd = ue<UeCond>(*out[2].ue);
  EXPECT_EQ(cd.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{abs2, std::nullopt}));
  EXPECT_EQ(cd.update_events, (std::vector<OptUe>{ue_of(d2), std::nullopt}));
  EXPECT_EQ(cd.common.clk_src_i, clk);

  // Once an else batch has been taken, another conditional batch aborts.
  EXPECT_EQ(abort_text([&] { pool.insert_asms(m, c2, abs2, std::vector<AssignMeta>{meta(a)}); }),
            "the number of cond and ue should match");
}

TEST_F(GroupingTest, SwitchPoolRecordsEveryLabel) {
  AssignMeta r0 = meta(a), r1 = meta(a);
  AssignMetaSwitchPool pool;
  pool.insert_asms(m, c1, 0, std::vector<AssignMeta>{r0});
  pool.insert_asms(m, c1, 1, std::vector<AssignMeta>{r1});
  // An empty batch still records label 2, with a nullopt event, so labels and events stay the same
  // length.
  pool.insert_asms(m, c1, 2, {});
  ASSERT_EQ(pool.groups.size(), 1u);
  std::vector<AssignMeta> out = pool.gen_assign_metas(m);
  const UeSwitch& sw = ue<UeSwitch>(*out.at(0).ue);
  EXPECT_EQ(sw.selector, c1);
  EXPECT_EQ(sw.match_vals, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(sw.update_events, (std::vector<OptUe>{ue_of(r0), ue_of(r1), std::nullopt}));
  EXPECT_EQ(sw.common.ue_type, UeType::Switch);
}

// Pools broken by a caller that left the batch protocol.
TEST_F(GroupingTest, BrokenGroupsAbort) {
  const UpdateEventIdent e = ue_of(meta(a));
  struct Row {
    std::function<void()> run;
    const char* msg;
  };
  // Pools built directly with inconsistent state: an index pointing a at a group with no events, a
  // group with no events at output, an if group with three events for one condition, and switch
  // groups with two labels but one event, on insert and on output.
  const Row rows[] = {
      // A batch visits the groups of its own destinations only.
      {[&] { AssignMetaGrpPool{{{a, {}}}, {{a, {0}}}}.insert_asms(m, std::vector<AssignMeta>{meta(a)}); },
       "update_events must be initialised before try_push_event"},
      {[&] { AssignMetaGrpPool{{{a, {}}}, {}}.gen_assign_metas(m); },
       "update_events must have at least one entry (first_ue from construction)"},
      {[&] { AssignMetaIfPool{{{a, {c1}, {c1}, {e, e, e}}}}.gen_assign_metas(m); },
       "update_events length (3) must equal cond_rel_vecs length (1) or be exactly 1 more (else branch)"},
      {[&] { AssignMetaSwitchPool{{{a, c1, {0, 1}, {e}}}}.insert_asms(m, c1, 2, {}); },
       "match_vals and update_events length must match"},
      {[&] { AssignMetaSwitchPool{{{a, c1, {0, 1}, {e}}}}.gen_assign_metas(m); },
       "match_vals length (2) must equal update_events length (1)"},
  };
  // Each row must abort with exactly its message.
  for (const Row& row : rows) EXPECT_EQ(abort_text(row.run), row.msg);
}

}  // namespace
}  // namespace velquin::test
