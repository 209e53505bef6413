// Loops, waits and the pipeline: the nodes each schematic makes, their
// wiring and counts, and the bodies a loop refuses.
#include <gtest/gtest.h>

#include <climits>

#include "flow_fixture.hpp"

namespace velquin {
namespace {

// Both while kinds are built the same way and differ only in the decision node. The swhile form
// gets a State node and the cwhile form gets a Pseudo node. Each kind has a single entry, the
// decision, and the summary flags zero_cycle only for the cwhile form.
TEST_F(BlockFixture, WhileLoopsTestBeforeEveryPass) {
  for (bool swhile : {false, true}) {
    // A fresh block is made on each pass. Names are checked through its global_id, so reusing the
    // name "w" does not make the two passes collide.
    FlowBlockIdent w = swhile ? m.make_flow_block_swhile("w", c1, std::nullopt)
                              : m.make_flow_block_cwhile("w", c1, std::nullopt);
    FlowBlockIdent b;
    // The lambda fills the loop with a single sequential body and keeps its identifier in b, so
    // the body's summary can be read after the build.
    block(w, [&] { b = body("b", 2); });
    NodeWrap s = build_root(w);
    const uint64_t id = w.ident_base.global_id;
    const FlowBlockWhile& loop = get(m.fb_while_loops, w);
    // The first generated node of a while loop is its decision node, which the rest of the wiring
    // hangs from.
    const NcpIdent decision = loop.base.gen_nodes_i[0];
    const NodeWrap bw = *seq_of(m, b).summary;
    EXPECT_EQ(name_of(decision), cat(swhile ? "swhile_cond_" : "cwhile_cond_", id));
    EXPECT_EQ(decision.node_type, swhile ? NodeType::State : NodeType::Pseudo);
    // These two checks close the cycle. The decision waits on the body's exit, and the body's
    // first entry waits on the decision under c1.
    EXPECT_EQ(deps(decision), std::vector<std::string>{name_of(bw.exit_node())});
    EXPECT_EQ(deps(bw.entry_nodes_i[0]), std::vector<std::string>{cat(name_of(decision), " ? c1")});
    // Both kinds share the cwhile_ prefix for the exit and the not-condition name. Only the
    // decision node's prefix follows the kind.
    EXPECT_EQ(name_of(*s.exit_node_i), cat("cwhile_exit_", id));
    EXPECT_EQ(deps(*s.exit_node_i), std::vector<std::string>{cat(name_of(decision), " ? cwhile_not_cond_", id)});
    EXPECT_EQ(s.entry_nodes_i, std::vector<NcpIdent>{decision});
    // A loop whose pass count depends on a condition reports -1 rather than a fixed number of
    // cycles.
    EXPECT_EQ(s.cycle_used, -1);
    EXPECT_EQ(s.zero_cycle, !swhile);
  }
}

// A do-while loop has no decision node in front of its body. The body's entries are the loop's
// entries, and the body's own exit decides, under c1, whether to run the body again.
TEST_F(BlockFixture, DoWhileRepeatsFromItsBodyExit) {
  FlowBlockIdent d = m.make_flow_block_do_while("d", c1, std::nullopt);
  FlowBlockIdent b;
  block(d, [&] { b = body("b", 2); });
  NodeWrap s = build_root(d);
  const uint64_t id = d.ident_base.global_id;
  const NodeWrap bw = *seq_of(m, b).summary;
  EXPECT_EQ(s.entry_nodes_i, bw.entry_nodes_i);
  // The repeat edge goes from the body's exit back to its entry, so the first pass runs without
  // testing c1.
  EXPECT_EQ(deps(bw.entry_nodes_i[0]), std::vector<std::string>{cat(name_of(bw.exit_node()), " ? c1")});
  EXPECT_EQ(name_of(*s.exit_node_i), cat("dowhile_exit_", id));
  // The loop leaves from the same body exit, under the negated condition named after the block's
  // id.
  EXPECT_EQ(deps(*s.exit_node_i), std::vector<std::string>{cat(name_of(bw.exit_node()), " ? dowhile_not_cond_", id)});
  EXPECT_EQ(s.cycle_used, -1);
}

TEST_F(BlockFixture, CounterLoopCountsItsPasses) {
  // A count of zero is refused when the block is made, before any body can be attached.
  EXPECT_EQ(abort_message([&] { m.make_flow_block_counter_loop("z", 0); }), "counter loop count must be positive");
  FlowBlockIdent c = m.make_flow_block_counter_loop("c", 4);
  FlowBlockIdent b;
  block(c, [&] { b = body("b", 3); });
  // The loop id expression exists only after the build, so reading it from a block that is filled
  // but not built aborts.
  EXPECT_EQ(abort_message([&] { m.take_flow_block(c).get_loop_id_expr_i(); }), "counter loop has not been built yet");
  NodeWrap s = build_root(c);
  const uint64_t id = c.ident_base.global_id;
  const FlowBlockCounterLoop& loop = get(m.fb_counter_loops, c);
  // A counter loop generates the counter node first and the loop entry node second.
  const NcpIdent counter = loop.base.gen_nodes_i[0];
  const NcpIdent entry = loop.base.gen_nodes_i[1];
  const NodeWrap bw = *seq_of(m, b).summary;
  EXPECT_EQ(name_of(counter), cat("cloop_cnt_", id));
  // After the build, the loop id expression is the counter node's own register, read straight from
  // the counter store.
  EXPECT_EQ(m.take_flow_block(c).get_loop_id_expr_i(),
            m.counter_nodes.get(counter.ident_base.arena_handle, counter.ident_base.global_id).reg);
  EXPECT_EQ(name_of(entry), cat("cloop_loop_", id));
  // The entry node repeats from the body's exit while the counter reports that this is not yet the
  // last pass.
  EXPECT_EQ(deps(entry), std::vector<std::string>{cat(name_of(bw.exit_node()), " ? cloop_not_last_", id)});
  EXPECT_EQ(deps(bw.entry_nodes_i[0]), std::vector<std::string>{name_of(entry)});
  EXPECT_EQ(name_of(*s.exit_node_i), cat("cloop_exit_", id));
  EXPECT_EQ(s.entry_nodes_i, std::vector<NcpIdent>{entry});
  // The expected 12 is the count of 4 times the 3 passed to body, which makes this the only loop
  // here with a fixed cycle count.
  EXPECT_EQ(s.cycle_used, 12);
}

// Each wait block is built empty, and it summarizes as a single node that is both its entry and
// its exit. A cycle wait reports its count, including INT32_MAX unchanged, and a condition wait
// reports -1.
TEST_F(BlockFixture, WaitsHoldTheFlow) {
  HcpIdent wide = m.make_wire(true, "wide", 8);
  struct Row {
    FlowBlockIdent block;
    NodeType node_type;
    const char* prefix;
    int32_t cycles;
  };
  const Row rows[] = {
      {m.make_flow_block_sywait("s5", 5), NodeType::WaitCycle, "sywait_", 5},
      {m.make_flow_block_sywait("smax", INT32_MAX), NodeType::WaitCycle, "sywait_", INT32_MAX},
      {m.make_flow_block_scwait("c", c1, std::nullopt), NodeType::WaitCond, "scwait_", -1},
      {m.make_flow_block_scwait("cs", wide, Slice{3, 4}), NodeType::WaitCond, "scwait_", -1},
  };
  for (const Row& row : rows) {
    // Each wait needs initialization and finalization, with no sub-block in between, before
    // build_root accepts it.
    m.initialize_flow_block(row.block);
    m.finalize_flow_block(row.block, false);
    NodeWrap s = build_root(row.block);
    ASSERT_EQ(s.entry_nodes_i.size(), 1u);
    // A single node serves as both the entry and the exit, so the exit must equal the only entry.
    EXPECT_EQ(s.exit_node_i, s.entry_nodes_i[0]);
    EXPECT_EQ(s.exit_node_i->node_type, row.node_type);
    EXPECT_EQ(name_of(*s.exit_node_i), cat(row.prefix, row.block.ident_base.global_id));
    EXPECT_EQ(s.cycle_used, row.cycles);
  }
  // A sliced condition becomes a 1-bit signal of its own; its bit 0 is awaited.
  const FlowBlockWait& sliced = get(m.fb_waits, rows[3].block);
  // The sliced signal is named after the block with a _CONDSLICE suffix, and the wait keeps a
  // slice of just bit 0 of it.
  EXPECT_EQ(name_of(*sliced.cond_i), "cs_CONDSLICE");
  EXPECT_EQ(sliced.cond_slice, (Slice{0, 1}));
  // A hold makes the count open.
  FlowBlockIdent held = m.make_flow_block_sywait("h", 5);
  m.initialize_flow_block(held);
  m.finalize_flow_block(held, false);
  // The hold source is set directly on the block after it is finalized, so build_root is the first
  // step that sees it.
  m.take_flow_block(held).get_base_mut().hold_srcs = {c2};
  EXPECT_EQ(build_root(held).cycle_used, -1);
}

// Every loop kind is crossed with every body kind. Only a cwhile body is refused as able to finish
// in zero cycles. An swhile body, a plain sequence and a cycle wait all build.
TEST_F(BlockFixture, LoopsRefuseBodiesThatTakeNoTime) {
  using Maker = std::function<FlowBlockIdent()>;
  // Each entry makes a new loop per use, so every pairing below gets its own block.
  const std::pair<const char*, Maker> loops[] = {
      {"cwhile", [&] { return m.make_flow_block_cwhile("l", c1, std::nullopt); }},
      {"do_while", [&] { return m.make_flow_block_do_while("l", c1, std::nullopt); }},
      {"counter_loop", [&] { return m.make_flow_block_counter_loop("l", 3); }},
      // A pipeline acknowledges its own arbiter.
      {"pip", [&] { return m.make_flow_block_pip("l", m.make_arb(true, "arb", ArbSamePriPolicy::AckOne), 1, false, false); }},
  };
  // Each body maker adds its block to whichever loop is open when it runs, so one list serves all
  // four loops.
  const std::pair<const char*, std::function<void()>> bodies[] = {
      {"cwhile", [&] { block(m.make_flow_block_cwhile("w", c2, std::nullopt), [&] { body("b", 1); }); }},
      {"swhile", [&] { block(m.make_flow_block_swhile("w", c2, std::nullopt), [&] { body("b", 1); }); }},
      {"seq", [&] { body("b", 1); }},
      {"sywait", [&] { block(m.make_flow_block_sywait("w", 1), [] {}); }},
  };
  for (const auto& [loop_name, make_loop] : loops) {
    for (const auto& [body_name, make_body] : bodies) {
      // The block helper returns the loop identifier that it filled, and build_root then takes
      // that identifier.
      const FlowBlockIdent l = block(make_loop(), make_body);
      // The refusal names the loop by its absolute name, which is only known once the loop exists,
      // so the expected text is built per pass.
      if (std::string(body_name) == "cwhile") {
        EXPECT_EQ(abort_message([&] { build_root(l); }),
                  cat("loop body of '", l.ident_base.get_abs_name(), "' can finish in zero cycles (combinational loop)"))
            << loop_name;
      } else {
        // Any other body must build without aborting. A thrown abort would fail the test here.
        build_root(l);
      }
    }
  }
}

// A pipeline registers itself on the arbiter as soon as it is made. It then wires a wait node and
// an entrance in a ring with the body, and drives the arbiter's master ack from the entrance.
TEST_F(BlockFixture, PipelineServesItsArbiterForEver) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  FlowBlockIdent p = m.make_flow_block_pip("p", arb, 7, true, false);
  // The priority argument 7 becomes the priority of leaf 0, and the true flag makes that leaf's
  // request a Val.
  EXPECT_EQ(m.get_arb(arb).leaves.at(0).priority, 7);
  EXPECT_EQ(m.get_arb(arb).leaves.at(0).req.hw_type, HwComponentType::Val);  // auto_req
  FlowBlockIdent b;
  block(p, [&] { b = body("b", 2); });
  NodeWrap s = build_root(p);
  const uint64_t id = p.ident_base.global_id;
  const FlowBlockPip& pip = get(m.fb_pipelines, p);
  // A pipeline generates three nodes: the wait node comes first and the entrance second.
  ASSERT_EQ(pip.base.gen_nodes_i.size(), 3u);
  const NcpIdent wait = pip.base.gen_nodes_i[0];
  const NcpIdent entrance = pip.base.gen_nodes_i[1];
  const NodeWrap bw = *seq_of(m, b).summary;
  EXPECT_EQ(name_of(wait), cat("pip_wait4syn_", id));
  EXPECT_EQ(name_of(entrance), cat("pip_entrance_", id));
  // The exit is a dummy Opr node, because the ring never leaves by itself.
  EXPECT_EQ(name_of(*s.exit_node_i), cat("pip_dummy_exit_", id));
  EXPECT_EQ(s.exit_node_i->node_type, NodeType::Opr);
  // The wait node is entered from the entrance when there is no master request.
  EXPECT_EQ(deps(wait), std::vector<std::string>{cat(name_of(entrance), " ? pip_no_mreq_", id)});
  // The body is entered from the entrance when arb_MREQ is present.
  EXPECT_EQ(deps(bw.entry_nodes_i[0]), std::vector<std::string>{cat(name_of(entrance), " ? arb_MREQ")});
  // The entrance has two dependencies, the body's exit and the wait node, so it is reached again
  // after either path.
  EXPECT_EQ(deps(entrance), (std::vector<std::string>{name_of(bw.exit_node()), name_of(wait)}));
  // The arbiter's master ack is the entrance's exit signal, so each entry into the entrance
  // acknowledges the arbiter.
  EXPECT_EQ(m.get_arb(arb).master_ack, m.get_ncp_node(entrance).get_exit_opr());
  EXPECT_EQ(s.entry_nodes_i, std::vector<NcpIdent>{entrance});
  // A pipeline that serves its arbiter without end has no fixed cycle count.
  EXPECT_EQ(s.cycle_used, -1);
}

// The hold and reset wires set on the arbiter become the pipeline's hold and reset sources, with
// trigger nodes named after the block. A start trigger is added only when auto_restart is set.
TEST_F(BlockFixture, PipelineTakesTheArbiterHoldAndReset) {
  HcpIdent hold = m.make_wire(true, "hold", 1), rst = m.make_wire(true, "rst", 1);
  for (bool auto_restart : {false, true}) {
    // A new arbiter is made on each pass, so each pipeline takes a fresh arbiter.
    CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
    m.arb_set_user_hold(arb, hold, std::nullopt);
    m.arb_set_user_reset(arb, rst, std::nullopt);
    FlowBlockIdent p = block(m.make_flow_block_pip("p", arb, 1, false, auto_restart), [&] { body("b", 1); });
    build_root(p);
    const FlowBlockPip& pip = get(m.fb_pipelines, p);
    const uint64_t id = p.ident_base.global_id;
    EXPECT_EQ(pip.base.hold_srcs, std::vector<HcpIdent>{hold});
    EXPECT_EQ(pip.base.rst_srcs, std::vector<HcpIdent>{rst});
    EXPECT_EQ(name_of(*pip.base.node_triggers.ext().hold_node), cat("flow_hold_", id));
    EXPECT_EQ(name_of(*pip.base.node_triggers.ext().int_reset_node), cat("flow_rst_", id));
    EXPECT_EQ(pip.base.node_triggers.ext().int_start_node.has_value(), auto_restart);
    // Waiting is never frozen by the hold.
    EXPECT_FALSE(triggers_of(pip.base.gen_nodes_i[0]).ext().hold_node.has_value());
  }
  // An arbiter without hold or reset gives the pipeline no trigger of its own.
  CcpIdent plain = m.make_arb(true, "plain", ArbSamePriPolicy::AckOne);
  // This pipeline has auto_restart set but still gets no hold or reset trigger, because its
  // arbiter has neither.
  FlowBlockIdent p = block(m.make_flow_block_pip("p", plain, 1, false, true), [&] { body("b", 1); });
  build_root(p);
  EXPECT_FALSE(get(m.fb_pipelines, p).base.node_triggers.ext().hold_node.has_value());
  EXPECT_FALSE(get(m.fb_pipelines, p).base.node_triggers.ext().int_reset_node.has_value());
}

TEST_F(BlockFixture, PipelineNeedsAnArbiterNotYetBuilt) {
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  CcpIdent not_arb = arb;
  // The copy keeps the arbiter's identity and changes only its type, so the check rests on
  // ccp_type alone.
  not_arb.ccp_type = CcpType::Varray;
  EXPECT_EQ(abort_message([&] { m.make_flow_block_pip("p", not_arb, 1, false, false); }),
            "PipSchematic::new: ccp must be an Arb");
  FlowBlockIdent p = block(m.make_flow_block_pip("p", arb, 1, false, false), [&] { body("b", 1); });
  // Building the arbiter before the pipeline that feeds it makes the pipeline's own build abort.
  m.build_ccp(arb);
  EXPECT_EQ(abort_message([&] { build_root(p); }), cat("pipeline '", p.ident_base.get_abs_name(), "': arbiter '",
                                                       arb.ident_base.get_abs_name(), "' is already built"));
}

// For each loop-like block taken straight from the store, this checks what prefinalize reports
// when empty, and the refusal of direct asm nodes. It also checks the refusal of a second body, of
// a con block and of summarizing as a node.
TEST_F(BlockFixture, LoopAcceptanceAndPrefinalize) {
  const NcpIdent a = make_bare_asm_node(m, "a");
  CcpIdent arb = m.make_arb(true, "arb", ArbSamePriPolicy::AckOne);
  struct Row {
    FlowBlockIdent block;
    const char* element_abort;
    const char* prefinalize;  // nullptr: complete when empty
    const char* second_body;  // nullptr: no body at all
  };
  const Row rows[] = {
      {m.make_flow_block_cwhile("w", c1, std::nullopt), "while block does not accept direct asm nodes; use a sub-block",
       "while block must have one body block", "while block already has a body sub-block"},
      {m.make_flow_block_do_while("d", c1, std::nullopt),
       "do-while block does not accept direct asm nodes; use a sub-block",
       "do-while block must have exactly one body block", "do-while block already has a body sub-block"},
      {m.make_flow_block_counter_loop("c", 2), "counter loop does not accept direct asm nodes; use a sub-block",
       "counter loop must have exactly one body block", "counter loop already has a body sub-block"},
      {m.make_flow_block_sywait("s", 2), "wait block accepts no direct nodes", nullptr, "wait block accepts no sub-blocks"},
      {m.make_flow_block_pip("p", arb, 1, false, false),
       "pipeline block does not accept direct asm nodes; use a sub-block",
       "pipeline block must have exactly one body sub-block", "pipeline block already has a body sub-block"},
  };
  const FlowBlockIdent b1 = m.make_flow_block_seq("b1"), b2 = m.make_flow_block_seq("b2");
  for (const Row& row : rows) {
    // The block is taken out of its store so its methods can be called directly, without going
    // through build_root.
    FlowBlockObj blk = m.take_flow_block(row.block);
    // An empty optional means the block is complete, and it is mapped to "<complete>" so one
    // comparison covers both cases.
    EXPECT_EQ(blk.check_prefinalize().value_or("<complete>"), row.prefinalize ? row.prefinalize : "<complete>");
    EXPECT_EQ(abort_message([&] { blk.add_element_in_flow_block(a); }), row.element_abort);
    // The wait row expects no body at all, so no b1 is added and b2 is its first sub-block, which
    // is still refused.
    if (row.prefinalize) blk.add_sub_flow_block(b1);
    // b2 is offered after b1, so for the loop rows this checks the refusal of a second body.
    EXPECT_EQ(abort_message([&] { blk.add_sub_flow_block(b2); }), row.second_body);
    EXPECT_EQ(abort_message([&] { blk.add_con_flow_block(b2); }), "add_con_flow_block: not supported by this block type");
    EXPECT_EQ(abort_message([&] { blk.summarize_as_node(); }), "summarize_as_node: not supported by this block type");
  }
}

}  // namespace
}  // namespace velquin
