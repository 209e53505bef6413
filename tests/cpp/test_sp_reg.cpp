/*
 * Tests the model's internal special registers (state, condition-wait, cycle-wait, sync and
 * counter): how their constructors file them, the named constants and expressions their support
 * signals add, and the update events they build from a TriggerSig. SpRegTest makes one-bit trigger
 * wires, and `events` turns a register's event pool into Ev rows while checking the clock mode and
 * source that all rows share, so each test compares against a plain table. Calls must come in
 * order: build_support_signal before build_update_event or generate_end_expr, which abort
 * otherwise. A TakenHcp from take_hcp gives write access and is kept inside a block.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hw_test_util.hpp"

namespace velquin::test {
namespace {

// One event of a special register as the tables list it; names are relative names.
struct Ev {
  UeType kind;
  int32_t priority;
  std::string guard;  // "" for none, "and(x,y)" for a cond_dis_expr
  std::string src;
  // `des` is the slice of the register that is written and `src_bits` is the slice of `src` that
  // is read; they differ only where one bit of a wider register is set.
  Slice des;
  Slice src_bits;
  // The defaulted equality compares all six fields, so whole vectors of rows can be compared with
  // EXPECT_EQ.
  bool operator==(const Ev&) const = default;
};

// Prints a row as kind, priority, guard, source and slices, so a failing table comparison shows
// the events in readable form.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
  return os << "{" << kind_text(e.kind) << " " << e.priority << " [" << e.guard << "] " << e.src << " "
            << e.des.debug_text() << " <- " << e.src_bits.debug_text() << "}";
}

// The wires are fields, so each one exists before any test body runs and keeps the same identity
// across the fixture's helpers.
struct SpRegTest : HwTest {
  HcpIdent hold = m.make_wire(false, "hold", 1);
  HcpIdent irst = m.make_wire(false, "irst", 1);
  HcpIdent istart = m.make_wire(false, "istart", 1);
  HcpIdent mrst = m.make_wire(false, "mrst", 1);
  HcpIdent clk = m.make_wire(false, "clk", 1);
  HcpIdent s0 = m.make_wire(false, "s0", 1);
  HcpIdent s1 = m.make_wire(false, "s1", 1);
  HcpIdent c1 = m.make_wire(false, "c1", 1);

  // Fills every trigger slot, plus two dependency nodes: s0 with no condition and s1 guarded by
  // c1. The tables show the guarded node as the guard and(c1,s1).
  TriggerSig all_triggers() {
    TriggerSig t;
    t.hold_sig_i = hold;
    t.int_reset_sig_i = irst;
    t.int_start_sig_i = istart;
    t.mrst_sig_i = mrst;
    t.clk_sig_i = clk;
    t.push_depend_node(s0, std::nullopt);
    t.push_depend_node(s1, c1);
    return t;
  }

  // A guard named cond_dis_expr is an expression. It must be a BitwiseAnd, and it is printed as
  // and(a,b) from its operand names. Any other guard prints its relative name.
  std::string name_of(const HcpIdent& id) {
    if (id.ident_base.get_rel_name() != "cond_dis_expr") return std::string(id.ident_base.get_rel_name());
    const Expression& x = hcp<Expression>(id);
    EXPECT_EQ(x.op, LogicOp::BitwiseAnd);
    return cat("and(", x.a->ident_base.get_rel_name(), ",", x.b->ident_base.get_rel_name(), ")");
  }

  // The event as a table row; checks the clocking every row shares.
  Ev describe(const UpdateEventIdent& id, ClockMode clk_mode, const std::optional<HcpIdent>& clk_src) {
    // Every event, conditional or not, must carry the expected clock mode and source and a
    // sub-priority of 0.
    const UeCommon common = m.get_ue_common(id);
    EXPECT_EQ(common.clk_mode, clk_mode);
    EXPECT_EQ(common.clk_src_i, clk_src);
    EXPECT_EQ(common.sub_priority, 0u);
    std::string guard;
    UpdateEventIdent leaf = id;
    // A conditional event is expected to hold exactly one condition. The row's source and slices
    // come from its first nested event, which must be basic and have the same clock source.
    if (id.ue_type == UeType::Cond) {
      const UeCond& c = ue<UeCond>(id);
      EXPECT_EQ(c.cond_rel_vecs.size(), 1u);
      guard = name_of(*c.cond_rel_vecs[0]);
      leaf = *c.update_events[0];
    }
    const UeBasic& b = ue<UeBasic>(leaf);
    EXPECT_EQ(b.common.clk_src_i, clk_src);
    return Ev{id.ue_type, common.priority, guard, std::string(b.src.ident_base.get_rel_name()), b.des_slice,
              b.src_slice};
  }

  std::vector<Ev> events(const HcpIdent& id, ClockMode clk_mode = ClockMode::PosEdge,
                         std::optional<HcpIdent> clk_src = std::nullopt) {
    // PosEdge events are expected to be clocked by the fixture's clk, so callers give a source
    // only for other modes. With ClkFree and nullopt, the source stays empty.
    if (clk_mode == ClockMode::PosEdge && !clk_src) clk_src = clk;
    std::vector<Ev> out;
    // Rows keep the order of the pool, so the tables list events in the order they were built, not
    // by priority.
    for (const UpdateEventIdent& e : pool(id)) out.push_back(describe(e, clk_mode, clk_src));
    return out;
  }

  // The absolute name, which the abort messages use to name registers and signals.
  std::string n(const HcpIdent& id) { return std::string(id.ident_base.get_abs_name()); }
};

// Short aliases keep the expected tables narrow. RST is the priority of the master-reset event.
constexpr UeType B = UeType::Basic;
constexpr UeType C = UeType::Cond;
constexpr int32_t RST = DEFAULT_UE_PRI_RST;

TEST_F(SpRegTest, ConstructorsFileInternalRegisters) {
  struct Row {
    HcpIdent id;
    HwComponentType kind;
    int32_t width;
  } rows[] = {
      {m.make_state_reg("st"), HwComponentType::StateReg, 1},
      {m.make_cond_wait_state_reg("cw", s0, Slice{0, 1}), HwComponentType::CondWaitStateReg, 1},
      {m.make_cycle_wait_state_reg("yw", 3), HwComponentType::CycleWaitStateReg, 3},
      {m.make_sync_reg("sy", 4), HwComponentType::SyncReg, 4},
      {m.make_cnt_reg("cn", 1, 5), HwComponentType::CntReg, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(kind_text(r.kind));
    EXPECT_EQ(r.id.hw_type, r.kind);
    EXPECT_EQ(r.id.sensitive_type, SensitiveType::Clocked);
    EXPECT_FALSE(r.id.ident_base.is_user_com);
    // internal_hcps is indexed by component type. In a fresh fixture each kind holds just the one
    // register made here, and none is a user component.
    EXPECT_EQ(m.get_module(top).internal_hcps[static_cast<size_t>(r.kind)], (std::vector<HcpIdent>{r.id}));
    EXPECT_EQ(m.get_hcp_assign(r.id).get_des_slice(), (Slice{0, r.width}));
    // Each constructor installs a whole-width default assignment at priority 50, clocked on the
    // positive edge. The counter made with maximum 5 is 3 bits wide, and the cycle wait of 3 is 2
    // + 1 bits.
    EXPECT_EQ(m.get_hcp_assign(r.id).get_priority(), 50);
    EXPECT_EQ(m.get_hcp_assign(r.id).retrieve_clk_mode(), ClockMode::PosEdge);
  }
}

TEST_F(SpRegTest, StateRegConstantsComeFirstAndAreNamedAfterTheGivenName) {
  HcpIdent r = m.make_state_reg("st");
  const StateReg& s = hcp<StateReg>(r);
  EXPECT_EQ(s.set_val.ident_base.get_rel_name(), "st_SET");
  EXPECT_EQ(s.unset_val.ident_base.get_rel_name(), "st_UNSET");
  // The SET and UNSET constants are created just before the register, with consecutive global ids
  // that are both below the register's id.
  EXPECT_EQ(s.unset_val.ident_base.global_id, s.set_val.ident_base.global_id + 1);
  EXPECT_LT(s.unset_val.ident_base.global_id, r.ident_base.global_id);
  EXPECT_EQ(hcp<Val>(s.set_val).value.limbs, (InlineFirstVec<uint64_t>{1}));
  EXPECT_EQ(hcp<Val>(s.unset_val).value.limbs, (InlineFirstVec<uint64_t>{0}));
  EXPECT_EQ(hcp<Val>(s.set_val).bit_width, 1);
}

TEST_F(SpRegTest, StateRegEvents) {
  HcpIdent r = m.make_state_reg("st");
  {
    TakenHcp t = m.take_hcp(r);
    t.as<StateReg>().trigger_sig = all_triggers();
    t.as<StateReg>().build_update_event(m);
  }
  // In build order: the base event clears the flag, hold keeps it, each dependency sets it, the
  // internal reset clears it, the internal start sets it, and the master reset clears it.
  // Priorities run from 50 to 54 plus RST, out of order.
  const std::vector<Ev> expected = {
      {B, 50, "", "st_UNSET", {0, 1}, {0, 1}},
      {C, 51, "hold", "st", {0, 1}, {0, 1}},  // held, the flag keeps its value
      {C, 53, "s0", "st_SET", {0, 1}, {0, 1}},
      {C, 53, "and(c1,s1)", "st_SET", {0, 1}, {0, 1}},
      {C, 52, "irst", "st_UNSET", {0, 1}, {0, 1}},
      {C, 54, "istart", "st_SET", {0, 1}, {0, 1}},
      {C, RST, "mrst", "st_UNSET", {0, 1}, {0, 1}},
  };
  EXPECT_EQ(events(r), expected);
}

TEST_F(SpRegTest, StateRegWithOnePredecessorSortsTheSetLast) {
  HcpIdent r = m.make_state_reg("st");
  {
    TakenHcp t = m.take_hcp(r);
    t.as<StateReg>().trigger_sig.clk_sig_i = clk;
    t.as<StateReg>().trigger_sig.push_depend_node(s0, std::nullopt);
    t.as<StateReg>().build_update_event(m);
  }
  // With only the clock and one dependency, two events exist. After sorting, the base event at 50
  // comes before the set at 53.
  sort_hcp_events(m, r);
  EXPECT_EQ(events(r), (std::vector<Ev>{{B, 50, "", "st_UNSET", {0, 1}, {0, 1}},
                                        {C, 53, "s0", "st_SET", {0, 1}, {0, 1}}}));
}

TEST_F(SpRegTest, StateRegNeedsAClock) {
  HcpIdent r = m.make_state_reg("st");
  // With no trigger slot filled, the missing clock is the first thing reported.
  EXPECT_EQ(abort_text([&] { m.take_hcp(r).as<StateReg>().build_update_event(m); }),
            "StateReg::build_update_event: clk_sig_i not assigned");
}

TEST_F(SpRegTest, TriggerSignalsMustBeOneBit) {
  HcpIdent wide = m.make_wire(false, "wide", 2);
  HcpIdent r = m.make_state_reg("st");
  // Every slot reports the same message: the owner's absolute name and the offending signal with
  // its width.
  const std::string msg = cat("'", n(r), "': signal '", n(wide), "' must be 1-bit, got 2");
  using Set = void (*)(TriggerSig&, const HcpIdent&);
  const Set setters[] = {
      [](TriggerSig& t, const HcpIdent& w) { t.hold_sig_i = w; },
      [](TriggerSig& t, const HcpIdent& w) { t.int_reset_sig_i = w; },
      [](TriggerSig& t, const HcpIdent& w) { t.int_start_sig_i = w; },
      [](TriggerSig& t, const HcpIdent& w) { t.mrst_sig_i = w; },
      [](TriggerSig& t, const HcpIdent& w) { t.clk_sig_i = w; },
      [](TriggerSig& t, const HcpIdent& w) { t.push_depend_node(w, std::nullopt); },
      [](TriggerSig& t, const HcpIdent& w) { t.push_depend_node(t.clk_sig_i.value(), w); },
  };
  for (Set set : setters) {
    TriggerSig t;
    t.clk_sig_i = clk;
    set(t, wide);
    EXPECT_EQ(abort_text([&] { t.integrity_check(n(r), m, r, 1); }), msg);
  }
  TriggerSig self;
  self.hold_sig_i = r;
  // A slot that holds the register itself is checked against the width passed as the last
  // argument, not the register's own width. 1 passes, and 3 aborts with "got 3".
  EXPECT_EQ(abort_text([&] { self.integrity_check("x", m, r, 1); }), "<no abort>") << "the register counts as given";
  EXPECT_EQ(abort_text([&] { self.integrity_check("x", m, r, 3); }),
            cat("'x': signal '", n(r), "' must be 1-bit, got 3"));
  // build_update_event runs the same width check and names the register by its absolute name.
  HcpIdent c = m.make_cycle_wait_state_reg("yw", 3);
  EXPECT_EQ(abort_text([&] {
              TakenHcp t = m.take_hcp(c);
              t.as<CycleWaitStateReg>().trigger_sig.mrst_sig_i = wide;
              t.as<CycleWaitStateReg>().build_update_event(m);
            }),
            cat("'", n(c), "': signal '", n(wide), "' must be 1-bit, got 2"));
}

TEST_F(SpRegTest, CondWaitSupportSignals) {
  HcpIdent cond = m.make_wire(false, "cond", 4);
  HcpIdent r = m.make_cond_wait_state_reg("cw", cond, Slice{2, 3});
  // Before support signals are built, generate_end_expr aborts instead of returning an empty
  // expression.
  EXPECT_EQ(abort_text([&] { hcp<CondWaitStateReg>(r).generate_end_expr(); }),
            "build_support_signal must be called before generate_end_expr");
  m.take_hcp(r).as<CondWaitStateReg>().build_support_signal(m);
  const CondWaitStateReg& w = hcp<CondWaitStateReg>(r);
  const std::string N = n(r);
  EXPECT_EQ(w.up_state->ident_base.get_rel_name(), N + "_UP_STATE");
  EXPECT_EQ(hcp<Val>(*w.up_state).value.limbs, (InlineFirstVec<uint64_t>{1}));
  EXPECT_EQ(w.down_state->ident_base.get_rel_name(), N + "_DOWN_STATE");
  EXPECT_EQ(hcp<Val>(*w.down_state).value.limbs, (InlineFirstVec<uint64_t>{0}));
  const Expression& up = hcp<Expression>(*w.self_is_up);
  EXPECT_EQ(w.self_is_up->ident_base.get_rel_name(), N + "_SELF_IS_UP");
  EXPECT_EQ(up.op, LogicOp::RelationEq);
  EXPECT_EQ(up.a, r);
  EXPECT_EQ(up.b, w.up_state);
  // END_EXPR ands bit 0 of the register with the chosen slice 2..3 of the 4-bit condition, so it
  // is one bit wide. generate_end_expr returns this expression.
  const Expression& end = hcp<Expression>(*w.end_expr);
  EXPECT_EQ(w.end_expr->ident_base.get_rel_name(), N + "_END_EXPR");
  EXPECT_EQ(end.op, LogicOp::BitwiseAnd);
  EXPECT_EQ(end.a, r);
  EXPECT_EQ(end.a_slice, (Slice{0, 1}));
  EXPECT_EQ(end.b, cond);
  EXPECT_EQ(end.b_slice, (Slice{2, 3}));
  EXPECT_EQ(end.bit_width, 1);
  EXPECT_EQ(w.generate_end_expr(), *w.end_expr);
}

TEST_F(SpRegTest, CondWaitEvents) {
  HcpIdent cond = m.make_wire(false, "cond", 1);
  HcpIdent r = m.make_cond_wait_state_reg("cw", cond, Slice{0, 1});
  EXPECT_EQ(abort_text([&] { m.take_hcp(r).as<CondWaitStateReg>().build_update_event(m); }),
            "build_support_signal must be called first");
  {
    TakenHcp t = m.take_hcp(r);
    t.as<CondWaitStateReg>().trigger_sig = all_triggers();
    t.as<CondWaitStateReg>().build_support_signal(m);
    t.as<CondWaitStateReg>().build_update_event(m);
  }
  const std::string N = n(r);
  // Unlike the state register, the base event here is conditional. It drops to DOWN_STATE when
  // and(cond, END_EXPR) holds, and the internal start slot adds no event, so there are six rows.
  const std::vector<Ev> expected = {
      {C, 50, "and(cond," + N + "_END_EXPR)", N + "_DOWN_STATE", {0, 1}, {0, 1}},
      {C, 51, "hold", "cw", {0, 1}, {0, 1}},
      {C, 53, "s0", N + "_UP_STATE", {0, 1}, {0, 1}},
      {C, 53, "and(c1,s1)", N + "_UP_STATE", {0, 1}, {0, 1}},
      {C, 52, "irst", N + "_DOWN_STATE", {0, 1}, {0, 1}},
      {C, RST, "mrst", N + "_DOWN_STATE", {0, 1}, {0, 1}},
  };
  EXPECT_EQ(events(r), expected);
}

TEST_F(SpRegTest, CondWaitConditionMustBeOneBit) {
  HcpIdent cond = m.make_wire(false, "cond", 2);
  HcpIdent r = m.make_cond_wait_state_reg("cw", cond, Slice{0, 1});
  // The whole condition wire is checked, not the slice: a 2-bit wire aborts even though Slice{0,1}
  // reads one bit.
  EXPECT_EQ(abort_text([&] {
              TakenHcp t = m.take_hcp(r);
              t.as<CondWaitStateReg>().build_support_signal(m);
              t.as<CondWaitStateReg>().build_update_event(m);
            }),
            cat("'", n(r), "': signal '", n(cond), "' must be 1-bit, got 2"));
}

TEST_F(SpRegTest, CycleWaitWidths) {
  struct Row {
    int32_t wait;
    int32_t cnt_width;
    uint64_t end_full;
  } rows[] = {{1, 1, 3}, {2, 2, 5}, {3, 2, 7}, {4, 3, 9}, {INT32_MAX, 31, 4294967295u}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wait);
    HcpIdent r = m.make_cycle_wait_state_reg("yw", row.wait);
    m.take_hcp(r).as<CycleWaitStateReg>().build_support_signal(m);
    const CycleWaitStateReg& c = hcp<CycleWaitStateReg>(r);
    EXPECT_EQ(c.wait_cycle, row.wait);
    EXPECT_EQ(c.cnt_width, row.cnt_width);
    EXPECT_EQ(c.bit_width, row.cnt_width + 1);
    EXPECT_EQ(hcp<Val>(*c.end_full).value.limbs, (InlineFirstVec<uint64_t>{row.end_full}));
    EXPECT_EQ(hcp<Val>(*c.end_full).bit_width, c.bit_width);
  }
  // Zero and negative waits abort when the register is made, before any support signal exists.
  EXPECT_EQ(abort_text([&] { m.make_cycle_wait_state_reg("yw", 0); }), "wait_cycle must be positive");
  EXPECT_EQ(abort_text([&] { m.make_cycle_wait_state_reg("yw", -4); }), "wait_cycle must be positive");
}

TEST_F(SpRegTest, CycleWaitSupportSignals) {
  HcpIdent r = m.make_cycle_wait_state_reg("yw", 3);
  EXPECT_EQ(abort_text([&] { hcp<CycleWaitStateReg>(r).generate_end_expr(); }),
            "build_support_signal must be called before generate_end_expr");
  m.take_hcp(r).as<CycleWaitStateReg>().build_support_signal(m);
  const CycleWaitStateReg& c = hcp<CycleWaitStateReg>(r);
  const std::string N = n(r);
  struct Const {
    const std::optional<HcpIdent>& id;
    const char* suffix;
    uint64_t value;
  } consts[] = {{c.idle_cnt, "_IDLE_CNT", 0}, {c.start_cnt, "_START_CNT", 3}, {c.inc_step, "_INC_STEP", 2},
                {c.end_full, "_END_FULL", 7}};
  for (const Const& k : consts) {
    EXPECT_EQ(k.id->ident_base.get_rel_name(), N + k.suffix);
    EXPECT_EQ(hcp<Val>(*k.id).bit_width, 3);
    EXPECT_EQ(hcp<Val>(*k.id).value.limbs, (InlineFirstVec<uint64_t>{k.value}));
  }
  struct Expr {
    const std::optional<HcpIdent>& id;
    const char* suffix;
    LogicOp op;
    HcpIdent a;
    HcpIdent b;
    int32_t width;
  } exprs[] = {
      {c.is_active, "_IS_ACTIVE", LogicOp::RelationNeq, r, *c.idle_cnt, 1},
      {c.is_end, "_IS_END", LogicOp::RelationEq, r, *c.end_full, 1},
      {c.is_not_end, "_IS_NOT_END", LogicOp::RelationNeq, r, *c.end_full, 1},
      {c.inc_cond, "_INC_COND", LogicOp::BitwiseAnd, *c.is_active, *c.is_not_end, 1},
      {c.inc_expr, "_INC_EXPR", LogicOp::ArithPlus, r, *c.inc_step, 3},
  };
  for (const Expr& x : exprs) {
    SCOPED_TRACE(x.suffix);
    const Expression& e = hcp<Expression>(*x.id);
    EXPECT_EQ(x.id->ident_base.get_rel_name(), N + x.suffix);
    EXPECT_EQ(e.op, x.op);
    EXPECT_EQ(e.a, x.a);
    EXPECT_EQ(e.b, x.b);
    EXPECT_EQ(e.bit_width, x.width);
  }
  // IS_ACTIVE reads all 3 bits of the register, and the cycle wait ends when IS_END holds.
  EXPECT_EQ(hcp<Expression>(*c.is_active).a_slice, (Slice{0, 3}));
  EXPECT_EQ(c.generate_end_expr(), *c.is_end);
}

TEST_F(SpRegTest, CycleWaitEvents) {
  HcpIdent r = m.make_cycle_wait_state_reg("yw", 3);
  EXPECT_EQ(abort_text([&] { m.take_hcp(r).as<CycleWaitStateReg>().build_update_event(m); }),
            "build_support_signal must be called first");
  {
    TakenHcp t = m.take_hcp(r);
    t.as<CycleWaitStateReg>().trigger_sig = all_triggers();
    t.as<CycleWaitStateReg>().build_support_signal(m);
    t.as<CycleWaitStateReg>().build_update_event(m);
  }
  const std::string N = n(r);
  // The increment writes only bits 1..3 and leaves bit 0 as set at start. Because of the extra
  // increment event, hold, internal reset and start sit one priority higher than in the state
  // register.
  const std::vector<Ev> expected = {
      {C, 50, N + "_IS_END", N + "_IDLE_CNT", {0, 3}, {0, 3}},
      {C, 51, N + "_INC_COND", N + "_INC_EXPR", {1, 3}, {1, 3}},
      {C, 52, "hold", "yw", {0, 3}, {0, 3}},
      {C, 54, "s0", N + "_START_CNT", {0, 3}, {0, 3}},
      {C, 54, "and(c1,s1)", N + "_START_CNT", {0, 3}, {0, 3}},
      {C, 53, "irst", N + "_IDLE_CNT", {0, 3}, {0, 3}},
      {C, RST, "mrst", N + "_IDLE_CNT", {0, 3}, {0, 3}},
  };
  EXPECT_EQ(events(r), expected);
}

TEST_F(SpRegTest, SyncSupportSignals) {
  // Width 70 spans two 64-bit limbs, so UP_FULL is 64 ones followed by 0x3F (six more ones), and
  // DOWN_FULL is two zero limbs.
  HcpIdent r = m.make_sync_reg("sy", 70);
  // This abort text differs from the one the other wait registers use for the same misuse.
  EXPECT_EQ(abort_text([&] { hcp<SyncReg>(r).generate_end_expr(); }), "end_expr after build_support_signal");
  m.take_hcp(r).as<SyncReg>().build_support_signal(m);
  const SyncReg& s = hcp<SyncReg>(r);
  const std::string N = n(r);
  EXPECT_EQ(s.up_state->ident_base.get_rel_name(), N + "_UP_STATE");
  EXPECT_EQ(hcp<Val>(*s.up_state).bit_width, 1);
  EXPECT_EQ(s.up_full->ident_base.get_rel_name(), N + "_UP_FULL");
  EXPECT_EQ(hcp<Val>(*s.up_full).value.limbs, (InlineFirstVec<uint64_t>{UINT64_MAX, 0x3F}));
  EXPECT_EQ(s.down_full->ident_base.get_rel_name(), N + "_DOWN_FULL");
  EXPECT_EQ(hcp<Val>(*s.down_full).value.limbs, (InlineFirstVec<uint64_t>{0, 0}));
  EXPECT_EQ(s.test_wire->hw_type, HwComponentType::Wire);
  EXPECT_EQ(s.test_wire->ident_base.get_rel_name(), N + "_TEST_WIRE");
  EXPECT_FALSE(s.test_wire->ident_base.is_user_com);
  EXPECT_EQ(hcp<Wire>(*s.test_wire).bit_width, 70);
  // END_EXPR is (register | TEST_WIRE) == UP_FULL, and END_EXPR_INV is its bitwise inversion.
  const Expression& end = hcp<Expression>(*s.end_expr);
  EXPECT_EQ(s.end_expr->ident_base.get_rel_name(), N + "_END_EXPR");
  EXPECT_EQ(end.op, LogicOp::RelationEq);
  EXPECT_EQ(end.b, s.up_full);
  const Expression& or_test = hcp<Expression>(*end.a);
  EXPECT_EQ(end.a->ident_base.get_rel_name(), N + "_OR_TEST");
  EXPECT_EQ(or_test.op, LogicOp::BitwiseOr);
  EXPECT_EQ(or_test.a, r);
  EXPECT_EQ(or_test.b, s.test_wire);
  EXPECT_EQ(or_test.bit_width, 70);
  const Expression& inv = hcp<Expression>(*s.end_expr_inv);
  EXPECT_EQ(s.end_expr_inv->ident_base.get_rel_name(), N + "_END_EXPR_INV");
  EXPECT_EQ(inv.op, LogicOp::BitwiseInvr);
  EXPECT_EQ(inv.a, s.end_expr);
  EXPECT_EQ(s.generate_end_expr(), *s.end_expr);
}

TEST_F(SpRegTest, SyncEvents) {
  HcpIdent r = m.make_sync_reg("sy", 2);
  EXPECT_EQ(abort_text([&] { m.take_hcp(r).as<SyncReg>().build_update_event(m); }),
            "build_support_signal must be called first");
  {
    TakenHcp t = m.take_hcp(r);
    t.as<SyncReg>().trigger_sig = all_triggers();
    t.as<SyncReg>().build_support_signal(m);
    t.as<SyncReg>().build_update_event(m);
  }
  const std::string N = n(r);
  // Width 2 with two dependencies gives one bit per node. Node 0 sets bit 0 while END_EXPR_INV
  // holds, and node 1 sets bit 1 under ACT_COND_1. Both read bit 0 of UP_STATE.
  const std::vector<Ev> expected = {
      {C, 50, N + "_END_EXPR", N + "_DOWN_FULL", {0, 2}, {0, 2}},
      {C, 51, "hold", "sy", {0, 2}, {0, 2}},
      {C, 53, "and(" + N + "_END_EXPR_INV,s0)", N + "_UP_STATE", {0, 1}, {0, 1}},
      {C, 53, "and(" + N + "_ACT_COND_1,s1)", N + "_UP_STATE", {1, 2}, {0, 1}},
      {C, 52, "irst", N + "_DOWN_FULL", {0, 2}, {0, 2}},
      {C, RST, "mrst", N + "_DOWN_FULL", {0, 2}, {0, 2}},
  };
  EXPECT_EQ(events(r), expected);
  const SyncReg& s = hcp<SyncReg>(r);
  const std::vector<Ev> arriving = {
      {C, 53, "s0", N + "_UP_STATE", {0, 1}, {0, 1}},
      {C, 53, "and(c1,s1)", N + "_UP_STATE", {1, 2}, {0, 1}},
  };
  // TEST_WIRE gets clock-free events for the same bit slots. These are guarded only by the
  // dependency, not by END_EXPR_INV.
  EXPECT_EQ(events(*s.test_wire, ClockMode::ClkFree, std::nullopt), arriving);
  const auto& exprs = m.get_module(top).internal_hcps[static_cast<size_t>(HwComponentType::Expression)];
  // ACT_COND_1 is found by name among the module's internal expressions. It must be END_EXPR_INV
  // and c1, the condition of the second node.
  const auto act = std::find_if(exprs.begin(), exprs.end(), [&](const HcpIdent& x) {
    return x.ident_base.get_rel_name() == N + "_ACT_COND_1";
  });
  ASSERT_NE(act, exprs.end());
  EXPECT_EQ(hcp<Expression>(*act).a, s.end_expr_inv);
  EXPECT_EQ(hcp<Expression>(*act).b, c1);
}

TEST_F(SpRegTest, SyncSlotsMustAllBeFilled) {
  HcpIdent r = m.make_sync_reg("sy", 3);
  EXPECT_EQ(abort_text([&] {
              TakenHcp t = m.take_hcp(r);
              t.as<SyncReg>().trigger_sig = all_triggers();
              t.as<SyncReg>().build_support_signal(m);
              t.as<SyncReg>().build_update_event(m);
            }),
            cat("SyncReg '", n(r), "': 2 of 3 bit slots filled"));
  EXPECT_EQ(abort_text([&] { m.make_sync_reg("sy", 0); }), "SyncReg size must be positive");
}

TEST_F(SpRegTest, CounterWidthsAndChecks) {
  struct Row {
    uint32_t max_number;
    int32_t width;
  } rows[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {INT32_MAX, 31}};
  for (const Row& row : rows) {
    const CntReg& c = hcp<CntReg>(m.make_cnt_reg("cn", 2, row.max_number));
    EXPECT_EQ(c.bit_width, row.width) << row.max_number;
    EXPECT_EQ(c.max_number, row.max_number);
    EXPECT_EQ(c.inc_val, 2);
  }
  // The maximum is checked before inc_val: 2^31 aborts as a cycle count even with inc_val 0, and 0
  // fails an assertion. Only a valid maximum reaches the inc_val check, which rejects 0 and -1.
  EXPECT_EQ(abort_text([&] { m.make_cnt_reg("cn", 0, 1u << 31); }), "max_cycle must be positive");
  EXPECT_EQ(abort_text([&] { m.make_cnt_reg("cn", 0, 0); }), "assertion failed: max_number > 0");
  EXPECT_EQ(abort_text([&] { m.make_cnt_reg("cn", 0, 3); }), "inc_val must be positive");
  EXPECT_EQ(abort_text([&] { m.make_cnt_reg("cn", -1, 3); }), "inc_val must be positive");
}

}  // namespace
}  // namespace velquin::test
