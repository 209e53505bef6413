// The parallel, synchroniser, conditional, zero-cycle and pick blocks: the
// nodes each schematic makes, how they depend on each other, cycle counts,
// and the aborts of their protocol.
#include <gtest/gtest.h>

#include "flow_fixture.hpp"

namespace velquin {
namespace {

// ---- Parallel ----

TEST_F(BlockFixture, ParallelAssignmentsShareOneState) {
  // Two assignments in a par_auto block merge into one state node par_state_<id>, which is both
  // the only entry and the exit. The block takes one cycle, and each destination gets exactly one
  // installed event.
  HcpIdent b = m.make_reg(true, "b", 4);
  FlowBlockIdent p = block(m.make_flow_block_par_auto("p"), [&] {
    m.gen_basic_assign(r, src, std::nullopt, -1, -1);
    m.gen_basic_assign(b, src, std::nullopt, -1, -1);
  });
  NodeWrap w = build_root(p);
  const uint64_t id = p.ident_base.global_id;
  const FlowBlockPar& par = get(m.fb_pars, p);
  ASSERT_EQ(par.base.gen_nodes_i.size(), 1u);
  const NcpIdent state = par.base.gen_nodes_i[0];
  EXPECT_EQ(name_of(state), cat("par_state_", id));
  EXPECT_EQ(w.entry_nodes_i, std::vector<NcpIdent>{state});
  EXPECT_EQ(w.exit_node_i, state);
  EXPECT_EQ(w.cycle_used, 1);
  EXPECT_FALSE(w.zero_cycle);
  EXPECT_EQ(events_of(r), 1u);
  EXPECT_EQ(events_of(b), 1u);
  // One merged assignment node drives both destinations.
  const UpdateEventIdent installed = m.get_hcp_assign(r).get_update_pool()[0];
  // The installed event is conditional, as the merged node carries both destinations.
  EXPECT_EQ(installed.ue_type, UeType::Cond);
}

TEST_F(BlockFixture, ParallelExitByBranchLengths) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  struct Row {
    bool no_sync;
    bool variable;  // the second branch is a synchroniser
    const char* exit;
    int32_t cycles;
  };
  // The first branch is always a 2-cycle body; the second is a 3-cycle body or a synchroniser,
  // whose length is unknown, hence -1 cycles.
  const Row rows[] = {
      {false, false, "long", 3},            // fixed lengths: the longest branch ends the block
      {true, false, "long", 3},
      {false, true, "par_syn_", -1},        // a variable branch: wait for all
      {true, true, "par_no_sync_exit", -1}, // or take the first to exit
  };
  for (const Row& row : rows) {
    FlowBlockIdent p = row.no_sync ? m.make_flow_block_par_no_sync("p") : m.make_flow_block_par_auto("p");
    block(p, [&] {
      body("short", 2);
      if (row.variable)
        zync_on(arb, "z");
      else
        body("long", 3);
    });
    NodeWrap w = build_root(p);
    const FlowBlockPar& par = get(m.fb_pars, p);
    EXPECT_EQ(w.cycle_used, row.cycles);
    ASSERT_TRUE(w.exit_node_i);
    // With fixed lengths the exit is the 3-cycle branch's own exit, branches[1], and the block
    // makes no node of its own.
    if (std::string(row.exit) == "long") {
      EXPECT_EQ(w.exit_node_i, par.branches[1].exit_node_i);
      EXPECT_TRUE(par.base.gen_nodes_i.empty());
    } else {
      // The synchronising exit is named with the block's id; the no-sync exit has a fixed name.
      const std::string name = std::string(row.exit) == "par_syn_" ? cat("par_syn_", p.ident_base.global_id) : row.exit;
      EXPECT_EQ(name_of(*w.exit_node_i), name);
      EXPECT_EQ(w.exit_node_i->node_type, row.no_sync ? NodeType::Pseudo : NodeType::Syn);
      // Either kind of made exit depends on both branch exits, in branch order.
      EXPECT_EQ(depends_of(*w.exit_node_i), (std::vector<NcpIdent>{par.branches[0].exit_node(), par.branches[1].exit_node()}));
    }
    // Every branch starts with the block.
    std::vector<NcpIdent> entries = par.branches[0].entry_nodes_i;
    // The block's entries are branch 0's entries followed by branch 1's.
    entries.insert(entries.end(), par.branches[1].entry_nodes_i.begin(), par.branches[1].entry_nodes_i.end());
    EXPECT_EQ(w.entry_nodes_i, entries);
  }
}

// ---- Synchroniser ----

TEST_F(BlockFixture, ZyncWaitsInItsStateAndExitsOnTheGrant) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  // One synchroniser on one arbiter makes a state node and a pseudo exit node, and adds leaf 0 to
  // the arbiter.
  FlowBlockIdent z = zync_on(arb, "z");
  NodeWrap w = build_root(z);
  const uint64_t id = z.ident_base.global_id;
  const FlowBlockZync& zync = get(m.fb_zyncs, z);
  ASSERT_EQ(zync.base.gen_nodes_i.size(), 2u);
  const NcpIdent state = zync.base.gen_nodes_i[0];
  const NcpIdent exit = zync.base.gen_nodes_i[1];
  const ArbLeaf leaf = m.get_arb(arb).leaves.at(0);
  EXPECT_EQ(name_of(state), cat("zync_state_", id));
  EXPECT_EQ(name_of(exit), cat("zync_exit_", id));
  EXPECT_EQ(exit.node_type, NodeType::Pseudo);
  // Stays while not granted; hands over only in the granting cycle.
  EXPECT_EQ(deps(state), std::vector<std::string>{cat("zync_state_", id, " ? zync_no_grant_", id)});
  EXPECT_EQ(deps(exit), std::vector<std::string>{cat("zync_state_", id, " ? ", name_of(leaf.ack))});
  EXPECT_EQ(w.entry_nodes_i, std::vector<NcpIdent>{state});
  EXPECT_EQ(w.exit_node_i, exit);
  // The wait lasts until the grant, so no cycle count is known.
  EXPECT_EQ(w.cycle_used, -1);
  EXPECT_FALSE(w.zero_cycle);
  // The leaf's request is driven by the state.
  EXPECT_EQ(events_of(leaf.req), 1u);
  // The request's event source is the state node's exit operand.
  const UpdateEventIdent req_ue = m.get_hcp_assign(leaf.req).get_update_pool()[0];
  EXPECT_EQ(m.ue_basics.get(req_ue.ident_base.arena_handle, req_ue.ident_base.global_id).src,
            m.get_ncp_node(state).get_exit_opr());
}

TEST_F(BlockFixture, ZyncBindsFoldTheirGrants) {
  // Two binds: a1 at priority 10 with no auto_ack and a guard c1, a2 at priority 7 with auto_ack
  // and no guard. The grant is an OR of the per-bind terms, or an AND in match-all mode, which
  // also prints the warning.
  for (bool match_all : {false, true}) {
    CcpIdent a1 = m.make_arb(true, "a1", ArbSamePriPolicy::AckOne);
    CcpIdent a2 = m.make_arb(true, "a2", ArbSamePriPolicy::AckOne);
    FlowBlockIdent z = m.make_flow_block_zync_multi(
        "zm", {ZyncBindSpec{a1, 10, false, c1}, ZyncBindSpec{a2, 7, true, std::nullopt}}, match_all);
    block(z, [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
    // Stderr is captured to compare the warning, printed only in match-all mode.
    testing::internal::CaptureStderr();
    build_root(z);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, match_all ? "[velquin][warn] zync block 'zm': All-mode grant is AND over (ack & cond); the target "
                               "may activate when not all conditions are satisfied\n"
                             : "");
    const uint64_t id = z.ident_base.global_id;
    const ArbLeaf l1 = m.get_arb(a1).leaves.at(0);
    const ArbLeaf l2 = m.get_arb(a2).leaves.at(0);
    EXPECT_EQ(l1.priority, 10);
    EXPECT_FALSE(l1.ack_locked);
    EXPECT_TRUE(l2.ack_locked);  // auto_ack
    const NcpIdent exit = get(m.fb_zyncs, z).base.gen_nodes_i[1];
    // The grant is the condition of the exit node's first dependency.
    const HcpIdent grant = *triggers_of(exit).depends.at(0).cond;
    const Expression& g = expr(grant);
    EXPECT_EQ(name_of(grant), "node_logic_expr");
    EXPECT_EQ(g.op, match_all ? LogicOp::BitwiseAnd : LogicOp::BitwiseOr);
    // Bind 0 has a guard, so its term is a named expression whose second operand is c1; bind 1 has
    // none and contributes its ack directly.
    EXPECT_EQ(name_of(*g.a), cat("zync_grant_term_", id, "_0"));
    EXPECT_EQ(*g.b, l2.ack);
    EXPECT_EQ(expr(*g.a).b, c1);
    // The conditioned request of bind 0 drives its leaf.
    const UpdateEventIdent req_ue = m.get_hcp_assign(l1.req).get_update_pool()[0];
    EXPECT_EQ(name_of(m.ue_basics.get(req_ue.ident_base.arena_handle, req_ue.ident_base.global_id).src),
              cat("zync_req_", id, "_0"));
  }
}

TEST_F(BlockFixture, ZyncConstructionChecks) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  // A copy of the arbiter's identifier with its ccp_type changed serves as a non-arbiter.
  CcpIdent not_arb = arb;
  not_arb.ccp_type = CcpType::Varray;
  EXPECT_EQ(abort_message([&] { m.make_flow_block_zync_multi("z", {}, false); }),
            "make_flow_block_zync_multi: at least one arb required");
  // A wrong kind anywhere in the list is refused before any leaf is added.
  EXPECT_EQ(abort_message([&] {
              m.make_flow_block_zync_multi("z", {ZyncBindSpec{arb, 1, false, {}}, ZyncBindSpec{not_arb, 1, false, {}}},
                                           false);
            }),
            "ZyncArbBind::new: ccp must be an Arb");
  EXPECT_TRUE(m.get_arb(arb).leaves.empty());
  // A leaf index the arbiter does not have.
  FlowBlockIdent z = zync_on(arb, "z");
  // After construction the bind's leaf index is set past the arbiter's one leaf, so build_root
  // aborts.
  m.fb_zyncs.get_mut(z.ident_base.arena_handle, z.ident_base.global_id).binds[0].leaf_idx = 5;
  EXPECT_EQ(abort_message([&] { build_root(z); }), "ZyncSchematic::build: channel index out of range for arb");
}

// ---- Clocked chains ----

TEST_F(BlockFixture, CifElifElseGuardsEachBranchByTheEarlierOnes) {
  // A cif, cselif, cselse chain inside a sequence, each with a 2-cycle body, checks the guards and
  // the exit of the chain's summary.
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.initialize_flow_block(s);
  FlowBlockIdent c = block(m.make_flow_block_cif("c", c1, std::nullopt), [&] { body("b0", 2); });
  FlowBlockIdent e1 = block(m.make_flow_block_cselif("e1", c2, std::nullopt), [&] { body("b1", 2); });
  FlowBlockIdent e2 = block(m.make_flow_block_cselse("e2"), [&] { body("b2", 2); });
  m.finalize_flow_block(s, false);
  NodeWrap sw = build_root(s);
  const uint64_t id = c.ident_base.global_id;
  const FlowBlockCond& cond = get(m.fb_cond_ifs, c);
  ASSERT_TRUE(cond.summary);
  const NodeWrap& w = *cond.summary;
  const NcpIdent decision = cond.base.gen_nodes_i[0];
  EXPECT_EQ(name_of(decision), cat("cif_cond_", id));
  EXPECT_EQ(decision.node_type, NodeType::Pseudo);
  // Each branch's body is its first sub-block, a sequence; its first generated node is the
  // branch's first state.
  const NcpIdent b0 = get(m.fb_seqs, cond.base.sub_blocks_i[0]).base.gen_nodes_i[0];
  const NcpIdent b1 = get(m.fb_seqs, get(m.fb_cond_elifs, e1).base.sub_blocks_i[0]).base.gen_nodes_i[0];
  const NcpIdent b2 = get(m.fb_seqs, get(m.fb_cond_elifs, e2).base.sub_blocks_i[0]).base.gen_nodes_i[0];
  // The head's first state runs on the pseudo decision node with c1.
  EXPECT_EQ(deps(b0), std::vector<std::string>{cat(name_of(decision), " ? c1")});
  // The elif's guard ANDs its own condition with the negation of the head's.
  const HcpIdent elif_cond = *triggers_of(b1).depends.at(0).cond;
  EXPECT_EQ(name_of(elif_cond), "node_logic_expr");
  EXPECT_EQ(expr(elif_cond).a, c2);
  EXPECT_EQ(name_of(*expr(elif_cond).b), cat("cif_not_cond_", id));
  const HcpIdent else_cond = *triggers_of(b2).depends.at(0).cond;
  // The else is guarded by the negations of the head and of elif 0.
  EXPECT_EQ(name_of(*expr(else_cond).a), cat("cif_not_cond_", id));
  EXPECT_EQ(name_of(*expr(else_cond).b), cat("cif_not_elif_", id, "_0"));
  // With an else some branch always runs: the exit waits for the branches only.
  EXPECT_EQ(name_of(*w.exit_node_i), cat("cif_exit_", id));
  EXPECT_EQ(triggers_of(*w.exit_node_i).depends.size(), 3u);
  EXPECT_EQ(w.cycle_used, 2);
  EXPECT_FALSE(w.zero_cycle);
  // The pseudo decision takes no cycle, so the enclosing sequence also counts 2.
  EXPECT_EQ(sw.cycle_used, 2);
}

TEST_F(BlockFixture, ChainCycleCounts) {
  struct Row {
    bool sif;
    size_t body_len;
    size_t else_len;  // 0: no else
    int32_t cycles;
    bool zero_cycle;
  };
  // Equal branch lengths give a known count; unequal ones or a missing else give -1; a sif's
  // decision is a State node, so 2 + 1 = 3.
  const Row rows[] = {
      {false, 2, 2, 2, false}, {false, 2, 3, -1, false},
      {false, 2, 0, -1, true},  // nothing runs when the condition fails
      {true, 2, 2, 3, false},   // sif spends its decision state
      {true, 2, 0, -1, false},
  };
  for (const Row& row : rows) {
    FlowBlockIdent c = row.sif ? m.make_flow_block_sif("c", c1, std::nullopt) : m.make_flow_block_cif("c", c1, std::nullopt);
    block(c, [&] { body("b", row.body_len); });
    if (row.else_len) block(m.make_flow_block_cselse("e"), [&] { body("eb", row.else_len); });
    // finalize_flow_procedure runs before build_root, after the chain's blocks are made.
    m.finalize_flow_procedure();
    NodeWrap w = build_root(c);
    EXPECT_EQ(w.cycle_used, row.cycles) << row.sif << row.body_len << row.else_len;
    EXPECT_EQ(w.zero_cycle, row.zero_cycle);
    const FlowBlockCond& cond = get(m.fb_cond_ifs, c);
    const NcpIdent decision = cond.base.gen_nodes_i[0];
    EXPECT_EQ(name_of(decision), cat(row.sif ? "sif_cond_" : "cif_cond_", c.ident_base.global_id));
    EXPECT_EQ(decision.node_type, row.sif ? NodeType::State : NodeType::Pseudo);
    EXPECT_EQ(name_of(*w.exit_node_i), cat("cif_exit_", c.ident_base.global_id));
    // Without an else the exit also depends on the decision node with the head's negated
    // condition, the path on which no branch runs.
    if (!row.else_len) {
      EXPECT_EQ(deps(*w.exit_node_i).back(), cat(name_of(decision), " ? cif_not_cond_", c.ident_base.global_id));
    }
  }
}

TEST_F(BlockFixture, NoBranchMayFollowAnElse) {
  FlowBlockIdent c = block(m.make_flow_block_cif("c", c1, std::nullopt), [&] { body("b", 1); });
  block(m.make_flow_block_cselse("e"), [&] { body("eb", 1); });
  // An elif opened after the else has closed the chain aborts when finalised.
  FlowBlockIdent late = m.make_flow_block_cselif("late", c2, std::nullopt);
  m.initialize_flow_block(late);
  body("lb", 1);
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(late, false); }), "no elif/else branch may follow an else branch");
  // The rejected elif is not added; the chain still holds one continuation, the else.
  EXPECT_EQ(get(m.fb_cond_ifs, c).base.con_blocks_i.size(), 1u);

  // The zero-cycle chain keeps the same rule: a second zelse after a zelse is refused.
  FlowBlockIdent z = block(m.make_flow_block_zif("z", c1, std::nullopt),
                           [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
  (void)z;
  block(m.make_flow_block_zelse("ze"), [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
  FlowBlockIdent zlate = m.make_flow_block_zelse("zlate");
  m.initialize_flow_block(zlate);
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(zlate, false); }),
            "no elif/else branch may follow an else branch");
}

// ---- Zero-cycle chains and switches ----

TEST_F(BlockFixture, ZeroCycleChainIsOneAssignmentNode) {
  // A zif and zelse inside a sequence fold into one assignment node zcif_result_<id> with one meta
  // per branch: the first guarded by c1, the second by the negated head condition.
  HcpIdent b = m.make_reg(true, "b", 4);
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.initialize_flow_block(s);
  FlowBlockIdent z =
      block(m.make_flow_block_zif("z", c1, std::nullopt), [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
  block(m.make_flow_block_zelse("ze"), [&] { m.gen_basic_assign(b, src, std::nullopt, -1, -1); });
  m.finalize_flow_block(s, false);
  {
    // The inner scope ends blk, which holds the edited hold source, before build_root builds the
    // block.
    FlowBlockObj blk = m.take_flow_block(s);
    blk.get_base_mut().hold_srcs = {m.make_wire(true, "hold", 1)};
  }
  build_root(s);
  const FlowBlockZeroCondIf& zif = get(m.fb_zero_cond_ifs, z);
  ASSERT_TRUE(zif.result);
  EXPECT_EQ(name_of(*zif.result), cat("zcif_result_", z.ident_base.global_id));
  const AsmNode& node = asm_node(*zif.result);
  ASSERT_EQ(node.asm_metas.size(), 2u);
  const UeCond& ra = m.ue_conds.get(node.asm_metas[0].base_ue->ident_base.arena_handle,
                                    node.asm_metas[0].base_ue->ident_base.global_id);
  const UeCond& rb = m.ue_conds.get(node.asm_metas[1].base_ue->ident_base.arena_handle,
                                    node.asm_metas[1].base_ue->ident_base.global_id);
  EXPECT_EQ(ra.cond_rel_vecs.at(0), c1);
  EXPECT_EQ(name_of(*rb.cond_rel_vecs.at(0)), cat("zcif_not_cond_", z.ident_base.global_id));
  // In a sequence the node takes the sequence's triggers, so a hold reaches it.
  const FlowBlockSeq& seq = seq_of(m, s);
  EXPECT_EQ(node.triggers.ext().hold_node, seq.base.node_triggers.ext().hold_node);
  EXPECT_EQ(node.triggers.ext().clk_node, seq.base.node_triggers.ext().clk_node);
  // The result node depends on the sequence's first generated node.
  EXPECT_EQ(depends_of(*zif.result), std::vector<NcpIdent>{seq.base.gen_nodes_i[0]});
}

TEST_F(BlockFixture, ZeroSwitchGroupsItsCases) {
  HcpIdent sel = m.make_wire(true, "sel", 2);
  FlowBlockIdent s = m.make_flow_block_seq("s");
  m.initialize_flow_block(s);
  // Two zcase blocks with values 0 and 3 inside a zstate on sel make one switch event, with the
  // values in case order.
  FlowBlockIdent z = block(m.make_flow_block_zstate("z", sel), [&] {
    for (int32_t v : {0, 3})
      block(m.make_flow_block_zcase("k", v), [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
  });
  m.finalize_flow_block(s, false);
  build_root(s);
  const FlowBlockZeroSwitch& zs = get(m.fb_zero_switches, z);
  EXPECT_EQ(name_of(*zs.result), cat("zsw_result_", z.ident_base.global_id));
  const AsmNode& node = asm_node(*zs.result);
  ASSERT_EQ(node.asm_metas.size(), 1u);
  const UeSwitch& sw = m.ue_switches.get(node.asm_metas[0].base_ue->ident_base.arena_handle,
                                         node.asm_metas[0].base_ue->ident_base.global_id);
  EXPECT_EQ(sw.selector, sel);
  EXPECT_EQ(sw.match_vals, (std::vector<int32_t>{0, 3}));

  // A switch with nothing to assign has nothing to summarise into.
  FlowBlockIdent empty = m.make_flow_block_seq("empty");
  m.initialize_flow_block(empty);
  block(m.make_flow_block_zstate("ez", sel), [] {});
  m.finalize_flow_block(empty, false);
  EXPECT_EQ(abort_message([&] { build_root(empty); }), "assertion failed: !metas.is_empty()");
}

// ---- Pick ----

TEST_F(BlockFixture, PickStartsEveryHoldingBranch) {
  // A pick with two pif branches, with and without a pidef between them, always warns that its
  // exit is not synchronised.
  for (bool with_default : {false, true}) {
    FlowBlockIdent p = block(m.make_flow_block_pick("p"), [&] {
      block(m.make_flow_block_pif("i0", c1, std::nullopt), [&] { body("b0", 1); });
      if (with_default) block(m.make_flow_block_pidef("d"), [&] { body("bd", 1); });
      block(m.make_flow_block_pif("i1", c2, std::nullopt), [&] { body("b1", 1); });
    });
    testing::internal::CaptureStderr();
    NodeWrap w = build_root(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[velquin][warn] pick block 'p': exit is NOT auto-synchronized; the matching branch drives the exit "
              "signal\n");
    const uint64_t id = p.ident_base.global_id;
    const FlowBlockPick& pick = get(m.fb_picks, p);
    const NcpIdent entry = pick.base.gen_nodes_i[0];
    EXPECT_EQ(name_of(entry), cat("pick_entry_", id));
    EXPECT_EQ(name_of(*w.exit_node_i), cat("pick_exit_", id));
    // first_state gets a branch's first state; with the default in the middle, i1 is sub-block 2.
    auto first_state = [&](size_t k) {
      return get(m.fb_seqs, get(m.fb_pick_ifs, pick.base.sub_blocks_i[k]).base.sub_blocks_i[0]).base.gen_nodes_i[0];
    };
    EXPECT_EQ(deps(first_state(0)), std::vector<std::string>{cat(name_of(entry), " ? c1")});
    EXPECT_EQ(deps(first_state(with_default ? 2 : 1)), std::vector<std::string>{cat(name_of(entry), " ? c2")});
    // "None taken" folds the negated pif conditions, counted over pif branches only.
    const std::vector<NodeDepend>& exit_deps = triggers_of(*w.exit_node_i).depends;
    // The exit has three dependencies either way: three branches with a default, or two branches
    // plus the none-taken path without one.
    ASSERT_EQ(exit_deps.size(), 3u);
    // With a default, the none-taken guard is on the default's first state; without, it is the
    // exit's third dependency. Its terms are numbered 0 and 1 over the pif branches only.
    const HcpIdent none = with_default ? *triggers_of(first_state(1)).depends.at(0).cond : *exit_deps[2].cond;
    EXPECT_EQ(name_of(*expr(none).a), cat("pick_not_", id, "_0"));
    EXPECT_EQ(name_of(*expr(none).b), cat("pick_not_", id, "_1"));
    // With a default every path takes its 1-cycle body; without one the pick may exit at once,
    // hence -1 and zero_cycle.
    EXPECT_EQ(w.cycle_used, with_default ? 1 : -1);
    EXPECT_EQ(w.zero_cycle, !with_default);
  }
}

TEST_F(BlockFixture, PickAcceptsOneDefault) {
  FlowBlockIdent p = block(m.make_flow_block_pick("p"), [&] {
    block(m.make_flow_block_pidef("d0"), [&] { body("b0", 1); });
    block(m.make_flow_block_pidef("d1"), [&] { body("b1", 1); });
  });
  // Stderr is captured only to keep the pick warning out of the output.
  testing::internal::CaptureStderr();
  EXPECT_EQ(abort_message([&] { build_root(p); }), "pick block accepts at most one pidef default branch");
  testing::internal::GetCapturedStderr();
}

// ---- Shared rules ----

TEST_F(BlockFixture, EveryMadeNodeTakesTheBlockTriggers) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  HcpIdent hold = m.make_wire(true, "hold", 1), rst = m.make_wire(true, "rst", 1), go = m.make_wire(true, "go", 1);
  // Each block in the list is built to completion when it is made; finalize_flow_procedure then
  // closes the procedure before building.
  std::vector<FlowBlockIdent> blocks = {
      block(m.make_flow_block_par_auto("pa"), [&] {
        m.gen_basic_assign(r, src, std::nullopt, -1, -1);
        zync_on(arb, "z0");
        body("b", 1);
      }),
      zync_on(arb, "z1"),
      block(m.make_flow_block_sif("si", c1, std::nullopt), [&] { body("b", 1); }),
      block(m.make_flow_block_pick("pk"), [&] { block(m.make_flow_block_pif("i", c1, std::nullopt), [&] { body("b", 1); }); }),
  };
  m.finalize_flow_procedure();
  testing::internal::CaptureStderr();
  for (const FlowBlockIdent& b : blocks) {
    {
      // Hold, reset and start sources are set on each block before it is built.
      FlowBlockObj blk = m.take_flow_block(b);
      blk.get_base_mut().hold_srcs = {hold};
      blk.get_base_mut().rst_srcs = {rst};
      blk.get_base_mut().start_srcs = {go};
    }
    NodeWrap w = build_root(b);
    // The block is taken again after building to read the triggers it derived from those sources.
    FlowBlockObj blk = m.take_flow_block(b);
    const NodeTriggers& t = blk.get_base().node_triggers;
    ASSERT_FALSE(blk.get_base().gen_nodes_i.empty());
    // Every generated node shares the block's hold, internal reset and clock nodes but never gets
    // an internal start of its own.
    for (const NcpIdent& n : blk.get_base().gen_nodes_i) {
      const NodeTriggers& nt = triggers_of(n);
      EXPECT_EQ(nt.ext().hold_node, t.ext().hold_node) << name_of(n);
      EXPECT_EQ(nt.ext().int_reset_node, t.ext().int_reset_node) << name_of(n);
      EXPECT_EQ(nt.ext().clk_node, t.ext().clk_node) << name_of(n);
      EXPECT_FALSE(nt.ext().int_start_node.has_value()) << name_of(n);
    }
    // The internal start starts every entry and opens the count.
    for (const NcpIdent& e : w.entry_nodes_i) EXPECT_EQ(depends_of(e).back(), *t.ext().int_start_node) << name_of(e);
    EXPECT_EQ(w.cycle_used, -1);
  }
  testing::internal::GetCapturedStderr();
}

// Whether a block may exit in the cycle it starts, per kind and shape.
TEST_F(BlockFixture, ZeroCyclePathPerKind) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  // A cif without else: exits at once when its condition fails.
  // It joins its parent when the next step opens or the parent closes.
  auto skippable = [&] { block(m.make_flow_block_cif("c", c1, std::nullopt), [&] { body("b", 1); }); };
  struct Row {
    const char* what;
    std::function<FlowBlockIdent()> make;
    bool zero_cycle;
  };
  // Rows: a sequence of skippable steps may exit at once, an assignment spends a cycle, a par_auto
  // needs every branch skippable, a par_no_sync only one, a zync always waits, and a pick's
  // skippable default lets it exit at once.
  const Row rows[] = {
      {"seq of skippable steps", [&] { return block(m.make_flow_block_seq("s"), [&] { skippable(); skippable(); }); },
       true},
      {"seq with an assignment", [&] {
         return block(m.make_flow_block_seq("s"), [&] {
           skippable();
           m.gen_basic_assign(r, src, std::nullopt, -1, -1);
         });
       }, false},
      {"par_auto of skippable branches",
       [&] { return block(m.make_flow_block_par_auto("p"), [&] { skippable(); skippable(); }); }, true},
      {"par_auto with a fixed branch",
       [&] { return block(m.make_flow_block_par_auto("p"), [&] { skippable(); body("b", 2); }); }, false},
      {"par_no_sync with one skippable branch",
       [&] { return block(m.make_flow_block_par_no_sync("p"), [&] { skippable(); zync_on(arb, "z"); }); }, true},
      {"par with assignments", [&] {
         return block(m.make_flow_block_par_auto("p"), [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
       }, false},
      {"zync", [&] { return zync_on(arb, "z"); }, false},
      {"pick with a skippable default", [&] {
         return block(m.make_flow_block_pick("pk"), [&] {
           block(m.make_flow_block_pidef("d"), [&] { skippable(); });
         });
       }, true},
  };
  // Stderr is captured to swallow the pick row's warning.
  testing::internal::CaptureStderr();
  for (const Row& row : rows) EXPECT_EQ(build_root(row.make()).zero_cycle, row.zero_cycle) << row.what;
  testing::internal::GetCapturedStderr();
}

TEST_F(BlockFixture, ContinuationsNeedTheirHead) {
  struct Row {
    std::function<FlowBlockIdent()> make;
    bool in_seq;
  };
  // Continuations opened with no head before them; pif and zcase are opened inside a sequence, the
  // others at top level.
  const Row rows[] = {
      {[&] { return m.make_flow_block_cselse("e"); }, false},
      {[&] { return m.make_flow_block_cselif("e", c1, std::nullopt); }, false},
      {[&] { return m.make_flow_block_zelse("e"); }, false},
      {[&] { return m.make_flow_block_pidef("e"); }, false},
      {[&] { return m.make_flow_block_pif("e", c1, std::nullopt); }, true},
      {[&] { return m.make_flow_block_zcase("e", 1); }, true},
  };
  for (const Row& row : rows) {
    // Clearing the block stack keeps each row from seeing the previous row's blocks.
    m.flow_block_stack.clear();
    if (row.in_seq) m.initialize_flow_block(m.make_flow_block_seq("s"));
    const FlowBlockIdent e = row.make();
    m.initialize_flow_block(e);
    EXPECT_EQ(abort_message([&] { m.finalize_flow_block(e, false); }),
              cat("flow block '", e.ident_base.get_abs_name(), "' continues no chain"));
    // The refused block stays on top of the stack.
    EXPECT_EQ(m.flow_block_stack.back().block, e);  // nothing changed
  }
  // A parent that refuses such a child keeps its own message.
  m.flow_block_stack.clear();
  m.initialize_flow_block(m.make_flow_block_seq("s"));
  const FlowBlockIdent e = m.make_flow_block_cselse("e");
  m.initialize_flow_block(e);
  // A cselse inside a sequence reaches the sequence's own refusal, while pif and zcase inside a
  // sequence still report that they continue no chain.
  EXPECT_EQ(abort_message([&] { m.finalize_flow_block(e, false); }), "add_con_flow_block: not supported by this block type");
}

TEST_F(BlockFixture, AcceptanceAndPrefinalize) {
  // One bare assignment node is offered to every block kind.
  const NcpIdent a = make_bare_asm_node(m, "a");
  struct Row {
    FlowBlockIdent block;
    const char* element_abort;  // nullptr: accepts an assignment node
    const char* prefinalize;    // nullptr: complete when empty
  };
  const Row rows[] = {
      {m.make_flow_block_par_auto("p"), nullptr, "parallel flow block has no element"},
      {m.make_flow_block_zync("z", m.make_arb(true, "arb", ArbSamePriPolicy::AckOne), 1, false), nullptr,
       "zync block must hold at least one basic node or basic-flow sub-block"},
      {m.make_flow_block_cif("c", c1, std::nullopt), "cond block does not accept direct asm nodes; use a sub-block",
       "cond block must have at least one body block"},
      {m.make_flow_block_cselse("e"), "cond elif/else block does not accept direct asm nodes; use a sub-block",
       "cond elif/else block has no body sub-block"},
      {m.make_flow_block_zif("zi", c1, std::nullopt), nullptr, nullptr},
      {m.make_flow_block_zelse("ze"), nullptr, nullptr},
      {m.make_flow_block_zstate("zs", c1), "FlowBlockZeroSwitch add_element_in_flow_block shouldn't be called!", nullptr},
      {m.make_flow_block_zcase("zc", 0), nullptr, nullptr},
      {m.make_flow_block_pick("pk"), "pick block does not accept direct asm nodes; use a pif/pidef branch",
       "pick block must have at least one pif branch"},
      {m.make_flow_block_pidef("pd"), "pick branch (pif/pidef) does not accept direct asm nodes; use a sub-block",
       "pick branch (pif/pidef) has no body sub-block"},
  };
  for (const Row& row : rows) {
    FlowBlockObj blk = m.take_flow_block(row.block);
    // check_prefinalize on the still-empty block gives nullopt when complete or the missing part's
    // message.
    const std::optional<std::string> missing = blk.check_prefinalize();
    EXPECT_EQ(missing.value_or("<complete>"), row.prefinalize ? row.prefinalize : "<complete>");
    // Rows with an element message refuse the node with that abort; the rest accept it.
    if (row.element_abort)
      EXPECT_EQ(abort_message([&] { blk.add_element_in_flow_block(a); }), row.element_abort);
    else
      blk.add_element_in_flow_block(a);
  }
}

}  // namespace
}  // namespace velquin
