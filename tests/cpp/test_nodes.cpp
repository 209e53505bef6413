// Control nodes: triggers, masking, the build steps of each kind and the
// assignment nodes.
#include <gtest/gtest.h>

#include <functional>

#include "hw_test_util.hpp"

namespace velquin::test {
namespace {

// Each control signal is a 1-bit wire wrapped in an Opr node, so it can serve as a trigger node or
// a dependency.
struct NodeTest : HwTest {
  HcpIdent clk = m.make_wire(true, "clk", 1);
  HcpIdent hold = m.make_wire(true, "hold", 1);
  HcpIdent rst = m.make_wire(true, "rst", 1);
  HcpIdent start = m.make_wire(true, "start", 1);
  HcpIdent mrst = m.make_wire(true, "mrst", 1);
  HcpIdent c = m.make_wire(true, "c", 1);
  HcpIdent done = m.make_wire(true, "done", 1);
  NcpIdent clk_n = m.make_opr_node("clk_n", clk);
  NcpIdent hold_n = m.make_opr_node("hold_n", hold);
  NcpIdent rst_n = m.make_opr_node("rst_n", rst);
  NcpIdent start_n = m.make_opr_node("start_n", start);
  NcpIdent mrst_n = m.make_opr_node("mrst_n", mrst);
  NcpIdent done_n = m.make_opr_node("done_n", done);

  // A clock node is always set, and each flag adds one more control trigger. set_ext stores the
  // set through interning, so equal sets share an id.
  NodeTriggers block_triggers(bool hold_on, bool rst_on, bool start_on, bool mrst_on) {
    TriggerSet set;
    set.clk_node = clk_n;
    if (hold_on) set.hold_node = hold_n;
    if (rst_on) set.int_reset_node = rst_n;
    if (start_on) set.int_start_node = start_n;
    if (mrst_on) set.mrst_node = mrst_n;
    NodeTriggers t;
    t.set_ext(set);
    return t;
  }
  // The visitor returns the node only when its kind is T. Any other kind throws logic_error, which
  // fails the test.
  template <class T>
  const T& node(const NcpIdent& id) {
    return m.with_ncp_node(id, [&](auto& n) -> const T& {
      if constexpr (std::is_same_v<std::decay_t<decltype(n)>, T>)
        return n;
      else
        throw std::logic_error("node of another kind");
    });
  }
  // Relative names of the expressions made since the store held `from` of them.
  std::vector<std::string> expressions_since(size_t from) {
    std::vector<std::string> names;
    for (size_t i = from; i < m.expressions.size(); ++i)
      names.emplace_back(m.expressions.node_at(i).value.ident.ident_base.get_rel_name());
    return names;
  }
  // The guard of a one-branch condition event and its inner leaf's source.
  std::pair<HcpIdent, HcpIdent> guard_and_source(const UpdateEventIdent& id) {
    const UeCond& cond = ue<UeCond>(id);
    EXPECT_EQ(cond.cond_rel_vecs.size(), 1u);
    return {*cond.cond_rel_vecs.at(0), ue<UeBasic>(*cond.update_events.at(0)).src};
  }
  // This builds an assign meta for des with the same fixed arguments that the other tests here
  // pass.
  AssignMeta reg_meta(const HcpIdent& des) { return m.get_hcp_assign(des).gen_asm_meta(c, std::nullopt, 0, 1, m); }
};

// An empty set interns to id 0. Equal sets get the same id, a set that differs only in its reset
// gets another, and trigger_set_get returns the stored set.
TEST_F(NodeTest, EqualTriggerSetsShareOneEntry) {
  EXPECT_EQ(NodeTriggers{}.ext(), TriggerSet{});
  EXPECT_EQ(trigger_set_intern(TriggerSet{}), 0u);
  const NodeTriggers a = block_triggers(true, true, false, true);
  const NodeTriggers b = block_triggers(true, true, false, true);
  const NodeTriggers other = block_triggers(true, false, false, true);
  EXPECT_EQ(a.set_id, b.set_id);
  EXPECT_NE(a.set_id, other.set_id);
  EXPECT_EQ(a.ext().int_reset_node, rst_n);
  EXPECT_FALSE(other.ext().int_reset_node.has_value());
  EXPECT_EQ(trigger_set_get(a.set_id), b.ext());
}

// fill_ext_node takes hold, mrst and clk from ext, and it drops the node's own int_reset. The
// start trigger keeps the node's own value when with_start is false. Otherwise it takes ext's
// start or nothing, and the dependencies stay untouched.
TEST_F(NodeTest, FillExtNodeCopiesTheControlTriggers) {
  struct Row {
    bool with_start;
    bool ext_has_start;
    std::optional<NcpIdent> start_after;
  };
  // ext is reused across rows, and only its start trigger is changed for each row.
  NodeTriggers ext = block_triggers(true, false, false, true);
  for (const Row& row : {Row{false, true, rst_n}, Row{true, false, std::nullopt}, Row{true, true, start_n}}) {
    TriggerSet own;
    own.int_start_node = rst_n;
    own.int_reset_node = done_n;
    NodeTriggers t;
    t.set_ext(own);
    t.add_depend_node(done_n, c);
    TriggerSet ext_set = ext.ext();
    ext_set.int_start_node = row.ext_has_start ? std::optional(start_n) : std::nullopt;
    ext.set_ext(ext_set);
    t.fill_ext_node(ext, row.with_start);
    EXPECT_EQ(t.ext().int_start_node, row.start_after);
    EXPECT_EQ(t.ext().hold_node, hold_n);
    EXPECT_FALSE(t.ext().int_reset_node.has_value());
    EXPECT_EQ(t.ext().mrst_node, mrst_n);
    EXPECT_EQ(t.ext().clk_node, clk_n);
    EXPECT_EQ(t.depends.size(), 1u);
  }
}

// A state node with no triggers adds no expressions, and its exit is the register. With hold and
// reset, the exit becomes (reg & ~rst) & ~hold, made in the order shown, and the cycle count turns
// -1.
TEST_F(NodeTest, ExitIsMaskedByResetThenHold) {
  NcpIdent plain = m.make_state_node(false, "plain");
  size_t before = m.expressions.size();
  m.assign_ncp_node(plain, true, false);
  EXPECT_EQ(expressions_since(before), std::vector<std::string>{});
  EXPECT_EQ(m.get_ncp_node(plain).get_exit_opr(), node<StateNode>(plain).reg);

  NcpIdent s = m.make_state_node(false, "s");
  m.get_ncp_node_mut(s).fill_ext_node(block_triggers(true, true, false, false), false);
  before = m.expressions.size();
  m.assign_ncp_node(s, true, false);
  EXPECT_EQ(expressions_since(before),
            (std::vector<std::string>{"node_int_inv", "node_bind_rst", "node_hold_inv", "node_bind_hold"}));
  const HcpIdent reg = node<StateNode>(s).reg;
  const Expression& bind_hold = hcp<Expression>(m.get_ncp_node(s).get_exit_opr());
  EXPECT_EQ(bind_hold.ident.ident_base.get_rel_name(), "node_bind_hold");
  const Expression& bind_rst = hcp<Expression>(*bind_hold.a);
  EXPECT_EQ(bind_rst.op, LogicOp::BitwiseAnd);
  EXPECT_EQ(bind_rst.a, reg);
  EXPECT_EQ(hcp<Expression>(*bind_rst.b).a, rst);
  EXPECT_EQ(hcp<Expression>(*bind_hold.b).a, hold);
  EXPECT_EQ(m.get_ncp_node(s).get_state_operating(), reg);
  EXPECT_EQ(m.get_ncp_node(s).get_cycle_used(), -1);
}

// What every kind answers before its first build step.
TEST_F(NodeTest, SupportTable) {
  const char* kNoState = "get_state_operating: not implemented";
  struct Row {
    const char* kind;
    std::function<NcpIdent()> make;
    const char* exit;   // abort before assign_prelim, or null when the exit exists from creation
    const char* state;  // abort of get_state_operating before assign_prelim
    ClockMode clock;
    int32_t cycles;
    bool state_full;
  };
  const Row rows[] = {
      {"Asm", [&] { return m.make_asm_node(false, "a", reg_meta(m.make_reg(true, "r", 1))); },
       "get_exit_opr: not implemented", kNoState, ClockMode::PosEdge, 1, true},
      {"State", [&] { return m.make_state_node(false, "s"); }, "exit opr is not set yet",
       "state operating is not set yet", ClockMode::PosEdge, 1, true},
      {"Syn", [&] { return m.make_syn_node(false, "y", 2); },
       "SynNode::get_exit_opr: bound_exit_i not set — call assign_prelim before reading exit_opr", kNoState,
       ClockMode::PosEdge, 0, false},
      {"Pseudo", [&] { return m.make_pseudo_node("p", 1, LogicOp::BitwiseOr); }, nullptr, kNoState, ClockMode::ClkFree,
       0, false},
      {"Opr", [&] { return m.make_opr_node("o", c); }, nullptr, kNoState, ClockMode::ClkFree, 0, false},
      {"WaitCond", [&] { return m.make_wait_cond_node(false, "wc", c, Slice{0, 1}); },
       "WaitCondNode::get_exit_opr: bound_exit_i not set — call assign_prelim first",
       "WaitCondNode::get_state_operating: raw_state_op_i not set — call assign_prelim first", ClockMode::PosEdge, -1,
       true},
      {"WaitCycle", [&] { return m.make_wait_cycle_node(false, "wy", 7); },
       "WaitCycleNode::get_exit_opr: bound_exit_i not set — call assign_prelim first", kNoState,
       ClockMode::PosEdge, 7, true},
      {"Counter", [&] { return m.make_counter_node(false, "k", 4); },
       "CounterNode::get_exit_opr: end_expr_i not set — call assign_prelim first", kNoState, ClockMode::PosEdge, 5,
       true},
      {"Start", [&] { return m.make_start_node("go", mrst); }, nullptr, kNoState, ClockMode::PosEdge, 1, true},
  };
  // Each row makes a fresh node, and SCOPED_TRACE names its kind in any failure.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    NcpNodeRef n = m.get_ncp_node(row.make());
    if (row.exit) {
      EXPECT_EQ(abort_text([&] { n.get_exit_opr(); }), row.exit);
    }
    EXPECT_EQ(abort_text([&] { n.get_state_operating(); }), row.state);
    EXPECT_EQ(n.get_clock_mode(), row.clock);
    EXPECT_EQ(n.get_cycle_used(), row.cycles);
    EXPECT_EQ(n.is_state_full_node(), row.state_full);
    // The debug text must start with the kind's text followed by " @ 0x", and this checks only
    // that prefix.
    EXPECT_EQ(n.get_md_ident_val().rfind(cat(kind_text(n.get_node_type()), " @ 0x"), 0), 0u);
  }
}

// Steps a kind does not support abort with a message naming the kind. Opr nodes also refuse any
// access to triggers.
TEST_F(NodeTest, UnsupportedStepsAbort) {
  NcpIdent a = m.make_asm_node(false, "a", reg_meta(m.make_reg(true, "r", 1)));
  NcpIdent o = m.make_opr_node("o", c);
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(a, true, false); }),
            "AsmNode::assign_prelim(): is not support in AsmNode");
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(a, false, true); }),
            "AsmNode::assign_final(): use assign_from_state_node or dry_assign");
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(o, false, true); }), "OprNode: assign() is not implemented");
  EXPECT_EQ(abort_text([&] { m.get_ncp_node_mut(o).add_depend_node(a, std::nullopt); }), "OprNode has no triggers");
  EXPECT_EQ(abort_text([&] { m.get_ncp_node(o).get_node_triggers(); }), "OprNode has no triggers");
  EXPECT_EQ(abort_text([&] { m.dry_assign_asm_node(o); }),
            "assertion `left == right` failed: node type mismatch\n  left: Opr\n right: Asm");
  // The aborted node went back into its store.
  EXPECT_EQ(node<AsmNode>(a).ident, a);
}

// Bad counts and join operators abort before any register is made, so the three register stores
// keep their sizes.
TEST_F(NodeTest, CountsAreCheckedBeforeAnythingIsMade) {
  const size_t regs = m.cnt_regs.size() + m.sync_regs.size() + m.cycle_wait_state_regs.size();
  EXPECT_EQ(abort_text([&] { m.make_counter_node(false, "k", 0); }), "assertion failed: last_loop_cnt > 0");
  EXPECT_EQ(abort_text([&] { m.make_syn_node(false, "y", 0); }), "assertion failed: syn_size > 0");
  EXPECT_EQ(abort_text([&] { m.make_wait_cycle_node(false, "w", -3); }), "assertion failed: cycle > 0");
  EXPECT_EQ(m.cnt_regs.size() + m.sync_regs.size() + m.cycle_wait_state_regs.size(), regs);
  EXPECT_EQ(abort_text([&] { m.make_pseudo_node("p", 1, LogicOp::BitwiseXor); }),
            "assertion failed: matches!(join_op, LogicOp::BitwiseAnd | LogicOp::BitwiseOr)");
  EXPECT_EQ(abort_text([&] { m.make_asm_node_many("x", {}); }), "assertion failed: !metas.is_empty()");
}

// A state node's register is named with an _ST suffix. After both build steps, the register
// carries the clock and the dependency signal, and its update pool holds two events.
TEST_F(NodeTest, StateNodeNamesItsRegisterAndBuildsItsEvents) {
  NcpIdent s = m.make_state_node(true, "s");
  EXPECT_EQ(node<StateNode>(s).reg.ident_base.get_rel_name(), "s_ST");
  EXPECT_TRUE(s.ident_base.is_user_com);
  EXPECT_EQ(s.ident_base.get_abs_name(), cat("STATE_NODE_s_", s.ident_base.global_id));
  m.get_ncp_node_mut(s).set_clk_node(clk_n);
  m.get_ncp_node_mut(s).add_depend_node(done_n, std::nullopt);
  m.assign_ncp_node(s, true, true);
  const StateReg& reg = hcp<StateReg>(node<StateNode>(s).reg);
  EXPECT_EQ(reg.trigger_sig.clk_sig_i, clk);
  ASSERT_EQ(reg.trigger_sig.depend_sig_i.size(), 1u);
  EXPECT_EQ(reg.trigger_sig.depend_sig_i[0].sig, done);
  EXPECT_EQ(reg.hcp_assign.update_pool.size(), 2u);
}

// A node that depends on itself needs its own exit, so the final step alone aborts. Running both
// steps in one call uses the register as the dependency signal, with c as its condition.
TEST_F(NodeTest, SelfDependencyUsesTheOwnExit) {
  NcpIdent s = m.make_state_node(false, "s");
  m.get_ncp_node_mut(s).set_clk_node(clk_n);
  m.get_ncp_node_mut(s).add_depend_node(s, c);
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(s, false, true); }), "exit opr is not set yet");
  m.assign_ncp_node(s, true, true);
  const StateReg& reg = hcp<StateReg>(node<StateNode>(s).reg);
  ASSERT_EQ(reg.trigger_sig.depend_sig_i.size(), 1u);
  EXPECT_EQ(reg.trigger_sig.depend_sig_i[0].sig, reg.ident);
  EXPECT_EQ(reg.trigger_sig.depend_sig_i[0].cond, c);
}

// One assign call draws exactly one global id, even when it runs neither step.
TEST_F(NodeTest, TakingANodeDrawsOneNumber) {
  NcpIdent s = m.make_state_node(false, "s");
  uint64_t before = GLOBAL_MODEL_ID.load();
  m.assign_ncp_node(s, false, false);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before + 1);
}

// A 2-bit clock passes the preliminary step and is refused only by the final step, which names the
// register and the signal.
TEST_F(NodeTest, WideClockAbortsAtTheFinalStep) {
  HcpIdent wide = m.make_wire(true, "wide", 2);
  NcpIdent s = m.make_state_node(false, "s");
  m.get_ncp_node_mut(s).set_clk_node(m.make_opr_node("wide_n", wide));
  m.assign_ncp_node(s, true, false);
  const HcpIdent reg = node<StateNode>(s).reg;
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(s, false, true); }),
            cat("'", reg.ident_base.get_abs_name(), "': signal '", wide.ident_base.get_abs_name(),
                "' must be 1-bit, got 2"));
}

// A start node's exit is startExpr, which tests reg == upState. It exists from creation, so no
// step is needed to read it. In the built trigger, the added dependency comes first and the start
// source is appended after it without a condition.
TEST_F(NodeTest, StartNodeStartsOnItsSource) {
  NcpIdent st = m.make_start_node("start", mrst);
  const StartNode& n = node<StartNode>(st);
  EXPECT_EQ(n.reg.ident_base.get_rel_name(), "start_ST");
  const Expression& e = hcp<Expression>(n.start_expr);
  EXPECT_EQ(e.ident.ident_base.get_rel_name(), "startExpr");
  EXPECT_EQ(e.op, LogicOp::RelationEq);
  EXPECT_EQ(e.a, n.reg);
  EXPECT_EQ(hcp<Val>(*e.b).ident.ident_base.get_rel_name(), "upState");
  EXPECT_EQ(m.get_ncp_node(st).get_exit_opr(), n.start_expr);
  m.get_ncp_node_mut(st).set_clk_node(clk_n);
  m.get_ncp_node_mut(st).add_depend_node(done_n, std::nullopt);
  m.assign_ncp_node(st, true, true);
  const TriggerSig& sig = hcp<StateReg>(n.reg).trigger_sig;
  ASSERT_EQ(sig.depend_sig_i.size(), 2u);
  EXPECT_EQ(sig.depend_sig_i[0].sig, done);
  EXPECT_EQ(sig.depend_sig_i[1].sig, mrst);
  EXPECT_FALSE(sig.depend_sig_i[1].cond.has_value());
}

// A pseudo node with no dependency aborts. With two dependencies, each one makes a
// node_logic_expr, and the result is hold | (done & c), wrapped as the a of pseudo_init_expr.
TEST_F(NodeTest, PseudoNodeJoinsItsPredecessors) {
  NcpIdent p = m.make_pseudo_node("p", 1, LogicOp::BitwiseOr);
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(p, true, true); }), "PseudoNode requires at least one depend node");
  m.get_ncp_node_mut(p).add_depend_node(hold_n, std::nullopt);
  m.get_ncp_node_mut(p).add_depend_node(done_n, c);
  size_t before = m.expressions.size();
  m.assign_ncp_node(p, true, true);
  EXPECT_EQ(expressions_since(before), (std::vector<std::string>{"node_logic_expr", "node_logic_expr"}));
  const Expression& joined = hcp<Expression>(m.get_ncp_node(p).get_exit_opr());
  // pseudo_init_expr is not among the new expressions, so it exists from creation, and the build
  // fills its operand.
  EXPECT_EQ(joined.ident.ident_base.get_rel_name(), "pseudo_init_expr");
  EXPECT_EQ(joined.op, LogicOp::Assign);
  EXPECT_EQ(joined.a_slice, (Slice{0, 1}));
  const Expression& or_expr = hcp<Expression>(*joined.a);
  EXPECT_EQ(or_expr.op, LogicOp::BitwiseOr);
  EXPECT_EQ(or_expr.a, hold);
  const Expression& and_expr = hcp<Expression>(*or_expr.b);
  EXPECT_EQ(and_expr.op, LogicOp::BitwiseAnd);
  EXPECT_EQ(and_expr.a, done);
  EXPECT_EQ(and_expr.b, c);
  // A second final step would assign the wrapper again, so it aborts.
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(p, false, true); }), "multiple expression assign detected");

  NcpIdent single = m.make_pseudo_node("single", 1, LogicOp::BitwiseAnd);
  m.get_ncp_node_mut(single).add_depend_node(done_n, std::nullopt);
  before = m.expressions.size();
  // A single dependency makes no new expression, and its signal becomes the wrapper's a directly.
  m.assign_ncp_node(single, false, true);
  EXPECT_EQ(expressions_since(before), std::vector<std::string>{});
  EXPECT_EQ(hcp<Expression>(m.get_ncp_node(single).get_exit_opr()).a, done);

  NcpIdent wide = m.make_pseudo_node("wide", 2, LogicOp::BitwiseOr);
  m.get_ncp_node_mut(wide).add_depend_node(done_n, std::nullopt);
  // A 2-bit pseudo node fed one 1-bit signal aborts, because the wrapper would cover 1 of its 2
  // bits.
  EXPECT_EQ(abort_text([&] { m.assign_ncp_node(wide, false, true); }),
            "assertion `left == right` failed: src expression assign wrapper doesn't cover entire expression\n  left: "
            "2\n right: 1");
}

// A counter with every control trigger and one dependency: its events, in order.
TEST_F(NodeTest, CounterNodeBuildsItsEvents) {
  // The counter is built with and without a condition on its dependency, to check how each event's
  // guard is formed.
  for (bool with_cond : {false, true}) {
    SCOPED_TRACE(with_cond);
    NcpIdent k = m.make_counter_node(false, "k", 4);
    const HcpIdent reg = node<CounterNode>(k).reg;
    EXPECT_EQ(reg.ident_base.get_rel_name(), "k_CNT");
    // A count of 4 needs the values 0 to 3, which fit the 2-bit register.
    EXPECT_EQ(hcp<CntReg>(reg).bit_width, 2);
    m.get_ncp_node_mut(k).fill_ext_node(block_triggers(true, true, true, true), true);
    m.get_ncp_node_mut(k).add_depend_node(done_n, with_cond ? std::optional(c) : std::nullopt);
    // With every control trigger filled, the counter reports -1, unlike the fixed count of the
    // untriggered counter below.
    EXPECT_EQ(m.get_ncp_node(k).get_cycle_used(), -1);
    size_t before = m.expressions.size();
    m.assign_ncp_node(k, true, false);
    const std::string n(reg.ident_base.get_abs_name());
    // The preliminary step makes the at-last test and the increment, both named after the
    // register's absolute name.
    EXPECT_EQ(expressions_since(before), (std::vector<std::string>{n + "_AT_LAST", n + "_INC"}));
    const CntReg& r = hcp<CntReg>(reg);
    // The last-cycle value is the count minus one: for a count of 4, it is 3.
    EXPECT_EQ(hcp<Val>(*r.last_cycle).value.limbs, InlineFirstVec<uint64_t>{3});
    EXPECT_EQ(hcp<Val>(*r.last_cycle).ident.ident_base.get_rel_name(), n + "_LAST_CYCLE");
    EXPECT_EQ(hcp<Val>(*r.zero).ident.ident_base.get_rel_name(), n + "_ZERO");
    EXPECT_EQ(m.get_ncp_node(k).get_exit_opr(), *r.at_last);
    const HcpIdent zero = *r.zero, inc = *r.inc, at_last = *r.at_last;

    // The final step installs six events. Increment and wrap to zero come first, then one event
    // each for hold, reset, start and mrst, all clocked on the clock edge.
    m.assign_ncp_node(k, false, true);
    const UpdatePool& events = pool(reg);
    ASSERT_EQ(events.size(), 6u);
    const int32_t priorities[] = {51, 51, 52, 53, 54, DEFAULT_UE_PRI_RST};
    for (size_t i = 0; i < events.size(); ++i) {
      const UeCommon& common = m.get_ue_common(events[i]);
      EXPECT_EQ(common.priority, priorities[i]) << i;
      EXPECT_EQ(common.clk_mode, ClockMode::PosEdge);
      EXPECT_EQ(common.clk_src_i, clk);
    }
    // The increment fires on the dependency. With a condition, its guard is the expression c &
    // done rather than done itself.
    auto [inc_guard, inc_src] = guard_and_source(events[0]);
    EXPECT_EQ(inc_src, inc);
    if (with_cond) {
      EXPECT_EQ(hcp<Expression>(inc_guard).a, c);
      EXPECT_EQ(hcp<Expression>(inc_guard).b, done);
    } else {
      EXPECT_EQ(inc_guard, done);
    }
    // The wrap to zero fires when the same dependency guard meets at_last.
    auto [zero_guard, zero_src] = guard_and_source(events[1]);
    EXPECT_EQ(zero_src, zero);
    const Expression& last_pass = hcp<Expression>(zero_guard);
    EXPECT_EQ(last_pass.b, at_last);
    if (with_cond) {
      EXPECT_EQ(hcp<Expression>(*last_pass.a).a, c);
    } else {
      EXPECT_EQ(last_pass.a, done);
    }
    // Hold reloads the register itself, reset and mrst load zero, and start loads the increment.
    const std::pair<HcpIdent, HcpIdent> controls[] = {{hold, reg}, {rst, zero}, {start, inc}, {mrst, zero}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(guard_and_source(events[i + 2]), controls[i]) << i;
  }
}

// A count of 1 uses one bit, a last-cycle value of 0 and a cycle count of 2. With only a clock and
// one dependency, it installs just the increment and the wrap.
TEST_F(NodeTest, CounterNodeCounts) {
  NcpIdent once = m.make_counter_node(false, "once", 1);
  const HcpIdent reg = node<CounterNode>(once).reg;
  EXPECT_EQ(hcp<CntReg>(reg).bit_width, 1);
  EXPECT_EQ(m.get_ncp_node(once).get_cycle_used(), 2);
  m.get_ncp_node_mut(once).set_clk_node(clk_n);
  m.get_ncp_node_mut(once).add_depend_node(done_n, std::nullopt);
  m.assign_ncp_node(once, true, true);
  EXPECT_EQ(hcp<Val>(*hcp<CntReg>(reg).last_cycle).value.limbs, InlineFirstVec<uint64_t>{0});
  EXPECT_EQ(pool(reg).size(), 2u);

  // One more than the largest count does not fit 32 bits: not a fixed count.
  EXPECT_EQ(m.get_ncp_node(m.make_counter_node(false, "big", INT32_MAX)).get_cycle_used(), -1);
  // The cycle count is the count plus one, so INT32_MAX - 1 gives INT32_MAX.
  EXPECT_EQ(m.get_ncp_node(m.make_counter_node(false, "max", INT32_MAX - 1)).get_cycle_used(), INT32_MAX);
}

// The governing state node is prelim-built in the constructor, so its register and exit exist for
// asm nodes to hang under.
struct AsmNodeTest : NodeTest {
  HcpIdent r = m.make_reg(true, "r", 1);
  HcpIdent w = m.make_wire(true, "w", 1);
  NcpIdent governing = m.make_state_node(false, "gov");
  AsmNodeTest() { m.assign_ncp_node(governing, true, false); }
};

// The single and many forms give the same meta. The many form is never a user component, and
// neither form starts with dependencies.
TEST_F(AsmNodeTest, ManyAndOneMakeTheSameNode) {
  AssignMeta meta = reg_meta(r);
  const NcpIdent one_id = m.make_asm_node(true, "one", meta);
  const NcpIdent many_id = m.make_asm_node_many("many", {meta});
  const AsmNode& one = node<AsmNode>(one_id);
  const AsmNode& many = node<AsmNode>(many_id);
  EXPECT_TRUE(one.ident.ident_base.is_user_com);
  EXPECT_FALSE(many.ident.ident_base.is_user_com);
  ASSERT_EQ(many.asm_metas.size(), 1u);
  EXPECT_EQ(many.asm_metas[0].ue, one.asm_metas[0].ue);
  EXPECT_EQ(many.asm_metas[0].des, one.asm_metas[0].des);
  EXPECT_TRUE(many.triggers.depends.empty() && one.triggers.depends.empty());
}

// With no clock node, no event gets a clock source. Once the clock is set, the register's event
// takes it and the wire's event stays unclocked.
TEST_F(AsmNodeTest, ClockSourcesGoToEdgeClockedEventsOnly) {
  NcpIdent a = m.make_asm_node_many("a", {reg_meta(r), m.get_hcp_assign(w).gen_asm_meta(c, std::nullopt, 0, 1, m)});
  m.init_asm_node_clk_src(a);
  EXPECT_FALSE(m.get_ue_common(*node<AsmNode>(a).asm_metas[0].ue).clk_src_i.has_value());
  m.get_ncp_node_mut(a).set_clk_node(clk_n);
  m.init_asm_node_clk_src(a);
  EXPECT_EQ(m.get_ue_common(*node<AsmNode>(a).asm_metas[0].ue).clk_src_i, clk);
  EXPECT_FALSE(m.get_ue_common(*node<AsmNode>(a).asm_metas[1].ue).clk_src_i.has_value());
  // A module-level node takes the module's clock and is installed at once,
  // drawing the numbers of three takes of the node.
  const uint64_t before = GLOBAL_MODEL_ID.load();
  // The module-level build uses the given signal, here hold, as the clock, and it installs the
  // register's event at once.
  m.assign_module_level_asm_node(a, hold);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before + 3);
  EXPECT_EQ(m.get_ue_common(*node<AsmNode>(a).asm_metas[0].ue).clk_src_i, hold);
  EXPECT_EQ(pool(r).size(), 1u);
}

// Installing under the governing state wraps the base event in one condition event. Its guard is
// ((c & ~hold) & ~rst) & governing reg, and its expressions are made in the order shown.
TEST_F(AsmNodeTest, InstalledUnderTheGoverningStateMaskedByHoldAndReset) {
  NcpIdent a = m.make_asm_node(false, "a", reg_meta(r));
  m.get_ncp_node_mut(a).fill_ext_node(block_triggers(true, true, false, false), false);
  m.get_ncp_node_mut(a).add_depend_node(governing, c);
  m.init_asm_node_clk_src(a);
  const UpdateEventIdent base = *node<AsmNode>(a).asm_metas[0].base_ue;
  size_t before = m.expressions.size();
  m.assign_asm_from_state_node(a);
  EXPECT_EQ(expressions_since(before), (std::vector<std::string>{"asm_hold_inv", "node_logic_expr", "asm_rst_inv",
                                                                  "node_logic_expr", "node_logic_expr"}));
  ASSERT_EQ(pool(r).size(), 1u);
  const UeCond& installed = ue<UeCond>(pool(r)[0]);
  EXPECT_EQ(installed.update_events, std::vector<std::optional<UpdateEventIdent>>{base});
  const Expression& guard = hcp<Expression>(*installed.cond_rel_vecs.at(0));
  EXPECT_EQ(guard.b, node<StateNode>(governing).reg);
  const Expression& held_and_reset = hcp<Expression>(*guard.a);
  EXPECT_EQ(hcp<Expression>(*held_and_reset.b).a, rst);
  const Expression& cond_and_held = hcp<Expression>(*held_and_reset.a);
  EXPECT_EQ(cond_and_held.a, c);
  EXPECT_EQ(hcp<Expression>(*cond_and_held.b).a, hold);
}

// A dry assign skips any guard and puts the base event straight into the wire's pool.
TEST_F(AsmNodeTest, DryAssignInstallsUnconditionally) {
  NcpIdent a = m.make_asm_node(false, "a", m.get_hcp_assign(w).gen_asm_meta(c, std::nullopt, 0, 1, m));
  m.dry_assign_asm_node(a);
  EXPECT_EQ(pool(w), UpdatePool{*node<AsmNode>(a).asm_metas[0].base_ue});
}

// A Syn dependency has no state operating, and anything other than exactly one dependency aborts.
// A dry assign refuses any dependency. No row leaves an event in w's pool.
TEST_F(AsmNodeTest, InstallationNeedsTheRightDependencies) {
  NcpIdent syn = m.make_syn_node(false, "y", 1);
  m.assign_ncp_node(syn, true, false);
  struct Row {
    std::vector<NcpIdent> depends;
    bool dry;
    const char* msg;
  };
  const Row rows[] = {
      {{syn}, false, "get_state_operating: not implemented"},
      {{governing, governing}, false,
       "assertion `left == right` failed: AsmNode must have exactly one parent depend\n  left: 2\n right: 1"},
      {{}, false,
       "assertion `left == right` failed: AsmNode must have exactly one parent depend\n  left: 0\n right: 1"},
      {{governing}, true,
       "assertion `left == right` failed: dry assign must have no depend nodes\n  left: 1\n right: 0"},
  };
  for (const Row& row : rows) {
    NcpIdent a = m.make_asm_node(false, "a", m.get_hcp_assign(w).gen_asm_meta(c, std::nullopt, 0, 1, m));
    for (const NcpIdent& d : row.depends) m.get_ncp_node_mut(a).add_depend_node(d, std::nullopt);
    EXPECT_EQ(abort_text([&] { row.dry ? m.dry_assign_asm_node(a) : m.assign_asm_from_state_node(a); }), row.msg);
  }
  EXPECT_TRUE(pool(w).empty());
}

}  // namespace
}  // namespace velquin::test
