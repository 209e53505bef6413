/*
 * Checks the assignment interface shared by the component kinds: destination slice, clock mode,
 * priority, and the update events and assignment metadata each kind makes or refuses. The fixture
 * adds an 8-bit source and two 1-bit wires used as clock and condition. Later tests cover binding
 * sources into a component's update pool and wrapping a basic event in a conditional one through
 * preconditions. They also cover the priority sort of a pool, IO marks, and gathering and
 * remapping dependencies. The last cases check that a component taken out of its store goes back
 * even when the work on it aborts, and the bit-width check on signals.
 */
#include <gtest/gtest.h>

#include <functional>

#include "hw_test_util.hpp"
#include "model/controller/asm_priority.hpp"

namespace velquin::test {
namespace {

// These members are initialized in declaration order, after the base, so `m` already exists when
// the wires are made.
struct HcpBaseTest : HwTest {
  HcpIdent src8 = m.make_wire(true, "src8", 8);
  HcpIdent clk = m.make_wire(true, "clk", 1);
  HcpIdent cond = m.make_wire(true, "cond", 1);

};

// The per-kind behaviour of the assignment interface, one row per kind.
struct KindRow {
  const char* name;
  // `make` builds a fresh component of the row's kind in the fixture's model.
  std::function<HcpIdent(HcpBaseTest&)> make;
  // The width the component reports, and the width of the source made for it. The memory block's 0
  // is not used by its checks.
  int32_t width;
  ClockMode clk;
  bool internal_priority;    // 50 instead of the current priority
  // The expected abort text of `check_do_asm`, or null when the call returns normally.
  const char* do_asm;        // refusal, or null when accepted
  const char* gen_event;     // gen_update_event refusal, or null
  const char* gen_meta;      // gen_asm_meta refusal, or null
};

TEST_F(HcpBaseTest, PerKindBehaviour) {
  const char* kMemBlk = "MemBlk is not an assignment destination";
  const KindRow rows[] = {
      {"Reg", [](HcpBaseTest& t) { return t.m.make_reg(true, "r", 8); }, 8, ClockMode::PosEdge, false, nullptr,
       nullptr, nullptr},
      {"Wire", [](HcpBaseTest& t) { return t.m.make_wire(true, "w", 8); }, 8, ClockMode::ClkFree, false, nullptr,
       nullptr, nullptr},
      {"MemEle",
       [](HcpBaseTest& t) {
         HcpIdent blk = t.m.make_mem_blk(true, "blk", 8, 4);
         return t.m.make_mem_ele(true, "e", blk, t.m.make_wire(true, "idx", 4), 8, false);
       },
       8, ClockMode::PosEdge, false, nullptr, nullptr, nullptr},
      {"IoWire",
       [](HcpBaseTest& t) {
         return t.m.insert_hcp(t.m.io_wires,
                               IoWire::new_opt_src(false, "io", true, 8, std::nullopt, std::nullopt, t.m));
       },
       8, ClockMode::ClkFree, false, "the io wire cannot be do_asm", nullptr, nullptr},
      {"Expression",
       [](HcpBaseTest& t) {
         return t.m.make_expression(true, "x", LogicOp::ArithPlus, t.src8, t.src8, std::nullopt, std::nullopt);
       },
       8, ClockMode::ClkFree, false, "Expression::do_asm — not implemented", nullptr, nullptr},
      {"Val", [](HcpBaseTest& t) { return t.m.make_val(true, "v", 8, 3); }, 8, ClockMode::ClkFree, false,
       "Val::do_asm should not be called", "Val::gen_update_event should not be called",
       "Val::gen_asm_meta should not be called"},
      {"CntReg", [](HcpBaseTest& t) { return t.m.make_cnt_reg("cn", 1, 129); }, 8,
       ClockMode::PosEdge, true, nullptr, nullptr, nullptr},
      {"SyncReg", [](HcpBaseTest& t) { return t.m.make_sync_reg("sy", 8); }, 8,
       ClockMode::PosEdge, true, "SyncReg::do_asm() is not supported; use build_update_event()", nullptr, nullptr},
      {"CycleWaitStateReg",
       [](HcpBaseTest& t) { return t.m.make_cycle_wait_state_reg("yw", 100); },
       8, ClockMode::PosEdge, true, "CycleWaitStateReg::do_asm() is not supported; use build_update_event()",
       nullptr, nullptr},
      {"StateReg", [](HcpBaseTest& t) { return t.m.make_state_reg("st"); }, 1,
       ClockMode::PosEdge, true, "StateReg::do_asm() is not supported; use build_update_event()", nullptr, nullptr},
      {"CondWaitStateReg",
       [](HcpBaseTest& t) { return t.m.make_cond_wait_state_reg("cw", t.cond, Slice{0, 1}); }, 1,
       ClockMode::PosEdge, true, "CondWaitStateReg::do_asm() is not supported; use build_update_event()", nullptr,
       nullptr},
      {"MemBlk", [](HcpBaseTest& t) { return t.m.make_mem_blk(true, "blk", 8, 4); }, 0, ClockMode::ClkUnused, false,
       kMemBlk, kMemBlk, kMemBlk},
  };
  // A manual priority of 7 shows which kinds take the current priority and which use their own
  // fixed 50.
  set_asm_pri_to_manual(7);
  for (const KindRow& row : rows) {
    SCOPED_TRACE(row.name);
    const HcpIdent id = row.make(*this);
    // The source has the row's width, so the size checks in the generators pass.
    const HcpIdent src = m.make_wire(true, "s", row.width);
    HcpRef r = m.get_hcp_assign(id);
    // A memory block refuses every query in the interface with the same message.
    if (id.hw_type == HwComponentType::MemBlock) {
      EXPECT_EQ(abort_text([&] { r.get_des_slice(); }), kMemBlk);
      EXPECT_EQ(abort_text([&] { r.retrieve_clk_mode(); }), kMemBlk);
      EXPECT_EQ(abort_text([&] { r.get_priority(); }), kMemBlk);
      EXPECT_EQ(abort_text([&] { r.gen_update_event_with_pri(src, std::nullopt, 0, 8, 1, ClockMode::ClkFree, m); }),
                kMemBlk);
    } else {
      EXPECT_EQ(r.get_des_slice(), (Slice{0, row.width}));
      EXPECT_EQ(r.retrieve_clk_mode(), row.clk);
      EXPECT_EQ(r.get_priority(), row.internal_priority ? 50 : 7);
      // Explicit priority and clock mode override the kind's own: 3 and `NegEdge` here, even for
      // clock-free kinds.
      UpdateEventIdent pri = r.gen_update_event_with_pri(src, std::nullopt, 0, row.width, 3, ClockMode::NegEdge, m);
      EXPECT_EQ(m.get_ue_common(pri).priority, 3);
      EXPECT_EQ(m.get_ue_common(pri).clk_mode, ClockMode::NegEdge);
    }
    // `abort_text` yields `<no abort>` when the call returns normally, so null rows are compared
    // against that.
    EXPECT_EQ(abort_text([&] { m.get_hcp_assign(id).check_do_asm(); }), row.do_asm ? row.do_asm : "<no abort>");
    std::optional<UpdateEventIdent> ev;
    // `ev` is set only when the call returns, so the field checks below run only for accepted
    // kinds.
    EXPECT_EQ(abort_text([&] { ev = m.get_hcp_assign(id).gen_update_event(src, std::nullopt, 0, row.width, m); }),
              row.gen_event ? row.gen_event : "<no abort>");
    if (ev) {
      const UeBasic& e = ue<UeBasic>(*ev);
      EXPECT_EQ(e.common.priority, row.internal_priority ? 50 : 7);
      // Without an explicit clock mode, the event takes the kind's own mode from the row.
      EXPECT_EQ(e.common.clk_mode, row.clk);
      EXPECT_EQ(e.des_slice, (Slice{0, row.width}));
    }
    std::optional<AssignMeta> meta;
    EXPECT_EQ(abort_text([&] { meta = m.get_hcp_assign(id).gen_asm_meta(src, std::nullopt, 0, row.width, m); }),
              row.gen_meta ? row.gen_meta : "<no abort>");
    if (meta) {
      EXPECT_EQ(meta->des, id);
      EXPECT_FALSE(meta->pending_pre_cond.has_value());
      // A fresh meta has no precondition, so its working event is still the base event.
      EXPECT_EQ(meta->ue, meta->base_ue);
      EXPECT_EQ(meta->clk_mode, row.clk);
      EXPECT_EQ(m.get_ue_common(*meta->ue).priority, row.internal_priority ? 50 : 7);
    }
    // Generated events and metadata are not installed in the component's pool.
    EXPECT_TRUE(m.get_hcp_assign(id).get_update_pool().empty()) << "generated events are installed nowhere";
    // Pools, IO marks and dependencies work for every kind but the routing wire, which has none.
    UpdateEventIdent extra = m.make_ue_basic(src, 0, 1, 0, 1, 10, ClockMode::ClkFree, false, std::nullopt);
    // The routing wire refuses both the event and the IO mark, and stays unmarked.
    if (id.hw_type == HwComponentType::IoWire) {
      const char* kNone = "IoWire: a routing wire takes no assignment, event or IO mark";
      EXPECT_EQ(abort_text([&] { m.take_hcp(id).add_update_event(extra); }), kNone);
      EXPECT_EQ(abort_text([&] { m.mark_as_io(id, true, "p"); }), kNone);
      EXPECT_FALSE(m.get_hcp_assign(id).is_marked_as_io());
      continue;
    }
    m.take_hcp(id).add_update_event(extra);
    m.mark_as_io(id, true, "p");
    EXPECT_TRUE(m.get_hcp_assign(id).is_marked_as_io());
    // The pool holds exactly the one event added by hand, which confirms that none of the
    // generated events above went in.
    EXPECT_EQ(m.get_hcp_assign(id).get_update_pool(), UpdatePool{extra});
  }
  set_asm_pri_to_auto();
}

TEST_F(HcpBaseTest, NestHasNoStore) {
  // A nest ident is made directly and lives in no component store, so taking, reading or marking
  // it aborts.
  HcpIdent nest = HcpIdent::make(HwComponentType::Nest, SensitiveType::ReadOnly, false, "n");
  EXPECT_EQ(abort_text([&] { m.take_hcp(nest); }), "HwComponentType Nest is not HcpBase");
  EXPECT_EQ(abort_text([&] { m.get_hcp_assign(nest); }), "HwComponentType Nest is not HCP-assignable");
  EXPECT_EQ(abort_text([&] { m.mark_as_io(nest, true, "n"); }), "HwComponentType Nest is not HcpBase");
}

// On a 16-bit register, the destination slice {4,8} needs a 4-bit source; the source slice becomes
// {0,4}. The event gets priority 10, is on the positive edge and has no clock source yet.
TEST_F(HcpBaseTest, GenUpdateEventOnAPartOfARegister) {
  HcpIdent r = m.make_reg(true, "r", 16);
  UpdateEventIdent id = m.get_hcp_assign(r).gen_update_event(src8, Slice{4, 8}, 0, 4, m);
  const UeBasic& e = ue<UeBasic>(id);
  EXPECT_EQ(e.src, src8);
  EXPECT_EQ(e.des_slice, (Slice{4, 8}));
  EXPECT_EQ(e.src_slice, (Slice{0, 4}));
  EXPECT_EQ(e.common.priority, 10);
  EXPECT_EQ(e.common.clk_mode, ClockMode::PosEdge);
  EXPECT_EQ(e.common.sub_priority, 0u);
  EXPECT_FALSE(e.common.clk_src_i.has_value());
  EXPECT_TRUE(pool(r).empty());
  // A 5-bit and a 3-bit size are both refused against the 4-bit slice.
  EXPECT_EQ(abort_text([&] { m.get_hcp_assign(r).gen_update_event(src8, Slice{4, 8}, 0, 5, m); }),
            "assertion failed: self.is_size_in_range_rel(b.get_size())");
  EXPECT_EQ(abort_text([&] { m.get_hcp_assign(r).gen_update_event(src8, Slice{4, 8}, 0, 3, m); }),
            "assertion failed: self.is_size_in_range_rel(b.get_size())");
}

TEST_F(HcpBaseTest, InvalidDestinationSliceMeansTheWholeDestination) {
  HcpIdent r = m.make_reg(true, "r", 8);
  // The default slice, the empty {5,5}, the negative start and the reversed {6,2} all fall back to
  // the full {0,8}.
  for (Slice s : {Slice{}, Slice{5, 5}, Slice{-1, 4}, Slice{6, 2}}) {
    UpdateEventIdent id = m.get_hcp_assign(r).gen_update_event(src8, s, 0, 8, m);
    EXPECT_EQ(ue<UeBasic>(id).des_slice, (Slice{0, 8}));
  }
}

TEST_F(HcpBaseTest, BindSrc) {
  HcpIdent r = m.make_reg(true, "r", 8);
  // Binding on an edge clock without a clock source aborts before anything is added, so the pool
  // stays empty.
  EXPECT_EQ(abort_text([&] {
              m.take_hcp(r).bind_src(src8, std::nullopt, 0, 8, false, 0, ClockMode::PosEdge, std::nullopt, m);
            }),
            "no clk_src specified for binded source with posedge or negedge clk");
  EXPECT_TRUE(pool(r).empty());
  set_asm_pri_to_manual(3);
  // With the flag false, neither the given priority 0 nor the manual 3 is used: this event gets
  // 50.
  m.take_hcp(r).bind_src(src8, std::nullopt, 0, 8, false, 0, std::nullopt, std::nullopt, m);
  // With the flag true, the given priority -4 is kept, even though it is negative.
  m.take_hcp(r).bind_src(src8, std::nullopt, 0, 8, true, -4, ClockMode::PosEdge, clk, m);
  // A clock-free binding drops the clock source it was given.
  m.take_hcp(r).bind_src(src8, std::nullopt, 0, 8, true, 60, ClockMode::ClkFree, clk, m);
  set_asm_pri_to_auto();
  ASSERT_EQ(pool(r).size(), 3u);
  const UeCommon& first = m.get_ue_common(pool(r)[0]);
  EXPECT_EQ(first.priority, 50);
  EXPECT_EQ(first.clk_mode, ClockMode::ClkFree);
  EXPECT_FALSE(first.clk_src_i.has_value());
  const UeCommon& second = m.get_ue_common(pool(r)[1]);
  EXPECT_EQ(second.priority, -4);
  EXPECT_EQ(second.clk_mode, ClockMode::PosEdge);
  EXPECT_EQ(second.clk_src_i, clk);
  EXPECT_FALSE(m.get_ue_common(pool(r)[2]).clk_src_i.has_value()) << "a combinational source has no clock";
}

// The clock check runs before the kind check. A memory block with an edge clock and no source gets
// the clock message, not the memory block message.
TEST_F(HcpBaseTest, BindSrcOnAMemoryBlockChecksTheClockFirst) {
  HcpIdent blk = m.make_mem_blk(true, "blk", 8, 2);
  EXPECT_EQ(abort_text([&] {
              m.take_hcp(blk).bind_src(src8, std::nullopt, 0, 8, false, 0, ClockMode::NegEdge, std::nullopt, m);
            }),
            "no clk_src specified for binded source with posedge or negedge clk");
  EXPECT_EQ(abort_text([&] {
              m.take_hcp(blk).bind_src(src8, std::nullopt, 0, 8, false, 0, std::nullopt, std::nullopt, m);
            }),
            "MemBlk is not an assignment destination");
}

TEST_F(HcpBaseTest, PreConditions) {
  HcpIdent r = m.make_reg(true, "r", 8);
  // The base event of a register's meta is on the positive edge with no clock source, so wrapping
  // it in a condition fails in the event maker.
  AssignMeta meta = m.get_hcp_assign(r).gen_asm_meta(src8, std::nullopt, 0, 8, m);
  EXPECT_EQ(abort_text([&] { meta.add_specific_pre_condition(cond, m); }),
            "make_ue_*: clk_src must be assigned when clk_mode is Posedge or NegEdge");
  m.take_ue(*meta.base_ue).set_clk_src_i(clk);
  // Once the base event has a clock source, the meta's working event becomes a conditional one.
  // That event holds the condition, points at the base event and inherits its clock source and
  // priority. The base event itself stays basic.
  meta.add_specific_pre_condition(cond, m);
  ASSERT_EQ(meta.ue->ue_type, UeType::Cond);
  const UeCond& c = ue<UeCond>(*meta.ue);
  EXPECT_EQ(c.cond_rel_vecs, (std::vector<std::optional<HcpIdent>>{cond}));
  EXPECT_EQ(c.update_events[0], meta.base_ue);
  EXPECT_EQ(c.common.clk_src_i, clk);
  EXPECT_EQ(c.common.priority, 10);
  EXPECT_EQ(meta.base_ue->ue_type, UeType::Basic);

  HcpIdent w = m.make_wire(true, "w", 8);
  AssignMeta free = m.get_hcp_assign(w).gen_asm_meta(src8, std::nullopt, 0, 8, m);
  m.take_ue(*free.base_ue).set_clk_src_i(clk);
  // A clock-free base event carrying a clock source is refused the other way round.
  EXPECT_EQ(abort_text([&] { free.add_specific_pre_condition(cond, m); }),
            "make_ue_*: clk_src must be None when clk_mode is ClkFree");
}

TEST_F(HcpBaseTest, PendingPreCondition) {
  HcpIdent w = m.make_wire(true, "w", 8);
  AssignMeta meta = m.get_hcp_assign(w).gen_asm_meta(src8, std::nullopt, 0, 8, m);
  // With no pending condition, applying is a no-op and the working event stays the base event.
  meta.apply_pending_pre_cond(m);
  EXPECT_EQ(meta.ue, meta.base_ue);
  meta.pending_pre_cond = cond;
  // A pending condition is consumed: it is cleared and used to wrap the base event, as
  // `add_specific_pre_condition` does.
  meta.apply_pending_pre_cond(m);
  EXPECT_FALSE(meta.pending_pre_cond.has_value());
  EXPECT_EQ(ue<UeCond>(*meta.ue).cond_rel_vecs[0], cond);
  EXPECT_EQ(ue<UeCond>(*meta.ue).update_events[0], meta.base_ue);
}

// The sort orders by priority ascending, then by sub-priority, and keeps insertion order among
// equal keys. Inserted as p50, p10a, rst, p10b, p10sub(10,1), neg(-1), the pool becomes neg, p10a,
// p10b, p10sub, p50, rst. The reset priority sorts after 50.
TEST_F(HcpBaseTest, SortIsStableByPriorityThenSubPriority) {
  HcpIdent r = m.make_reg(true, "r", 8);
  auto add = [&](int32_t pri, uint64_t sub) {
    UpdateEventIdent id = m.make_ue_basic(src8, 0, 8, 0, 8, pri, ClockMode::ClkFree, false, std::nullopt);
    m.take_ue(id).set_sub_priority(sub);
    m.take_hcp(r).add_update_event(id);
    return id;
  };
  UpdateEventIdent p50 = add(50, 0), p10a = add(10, 0), rst = add(DEFAULT_UE_PRI_RST, 0), p10b = add(10, 0);
  UpdateEventIdent p10sub = add(10, 1), neg = add(-1, 5);
  sort_hcp_events(m, r);
  EXPECT_EQ(pool(r), (UpdatePool{neg, p10a, p10b, p10sub, p50, rst}));
}

TEST_F(HcpBaseTest, IoMarkReplacesTheEarlierMark) {
  HcpIdent r = m.make_reg(true, "r", 8);
  EXPECT_FALSE(m.get_hcp_assign(r).is_marked_as_io());
  m.mark_as_io(r, true, "first");
  EXPECT_TRUE(m.get_hcp_assign(r).is_marked_as_io());
  // A second mark replaces both the name and the direction of the first.
  m.mark_as_io(r, false, "second");
  const auto& mark = m.get_hcp_assign(r).get_io_mark();
  ASSERT_TRUE(mark.has_value());
  EXPECT_EQ(mark->io_name(), "second");
  EXPECT_FALSE(mark->is_input);
}

TEST_F(HcpBaseTest, DependenciesOfAComponent) {
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent other = m.make_wire(true, "other", 8);
  m.take_hcp(r).bind_src(src8, std::nullopt, 0, 8, false, 0, ClockMode::PosEdge, clk, m);
  HcpIdent x = m.make_expression(true, "x", LogicOp::ArithPlus, src8, other, std::nullopt, std::nullopt);
  HcpList deps;
  m.get_hcp_assign(r).gather_dep_hcps(m, deps);
  // A register's dependencies are its bound source, then that binding's clock. An expression's are
  // its operands a, then b.
  EXPECT_EQ(deps, (HcpList{src8, clk}));
  deps.clear();
  m.get_hcp_assign(x).gather_dep_hcps(m, deps);
  EXPECT_EQ(deps, (HcpList{src8, other}));

  HcpIdent moved = m.make_wire(true, "moved", 8);
  HcpMap map{{src8, moved}};
  // The remap replaces `src8` wherever it appears. The register's clock and the expression's other
  // operand are not in the map and stay as they were.
  remap_hcp_dep_hcps(m, r, map);
  remap_hcp_dep_hcps(m, x, map);
  EXPECT_EQ(ue<UeBasic>(pool(r)[0]).src, moved);
  EXPECT_EQ(ue<UeBasic>(pool(r)[0]).common.clk_src_i, clk);
  EXPECT_EQ(hcp<Expression>(x).a, moved);
  EXPECT_EQ(hcp<Expression>(x).b, other);
}

TEST_F(HcpBaseTest, TakenComponentGoesBackAlsoOnAbort) {
  HcpIdent r = m.make_reg(true, "r", 8);
  EXPECT_EQ(abort_text([&] {
              // While taken, the store holds a placeholder with width 0 in its slot.
              TakenHcp t = m.take_hcp(r);
              EXPECT_EQ(m.regs.node_at(r.ident_base.arena_handle.index).value.bit_width, 0) << "placeholder";
              t.get_ident_mut().ident_base.set_rel_name("renamed");
              // The rename happens on the taken copy before the oversized bind aborts.
              t.bind_src(src8, std::nullopt, 0, 9, false, 0, std::nullopt, std::nullopt, m);
            }),
            "assertion failed: self.is_size_in_range_rel(b.get_size())");
  // After the abort the slot is no longer taken. The body is back with its 8-bit width and keeps
  // the rename made while it was out.
  EXPECT_FALSE(m.regs.node_at(r.ident_base.arena_handle.index).is_taken());
  EXPECT_EQ(m.get_hcp_assign(r).get_des_slice(), (Slice{0, 8}));
  EXPECT_EQ(m.get_hcp_assign(r).get_rel_name(), "renamed");
}

TEST_F(HcpBaseTest, CheckIdentBitSize) {
  HcpIdent r = m.make_reg(true, "r", 8);
  EXPECT_EQ(abort_text([&] { check_ident_bit_size(src8, 8, "ctx", m); }), "<no abort>");
  EXPECT_EQ(abort_text([&] { check_ident_bit_size(src8, 1, "ctx", m); }),
            cat("'ctx': signal '", src8.ident_base.get_abs_name(), "' must be 1-bit, got 8"));
  // A known width for an ident overrides its stored width, so the 8-bit `r` passes a 1-bit check.
  EXPECT_EQ(abort_text([&] { check_ident_bit_size(r, 1, "ctx", m, KnownWidth{r, 1}); }), "<no abort>");
  // The known width applies only to the ident it names; `src8` is still checked at its own 8 bits.
  EXPECT_EQ(abort_text([&] { check_ident_bit_size(src8, 8, "ctx", m, KnownWidth{r, 1}); }), "<no abort>");
}

}  // namespace
}  // namespace velquin::test
