// The control graph's DOT text, read off a built model.
#include <string>

#include "backends/dot/control_graph.hpp"
#include "flow_fixture.hpp"

namespace velquin {
namespace {

struct ControlGraph : FlowFixture {
  ControlGraph() { m.set_top_module(top); }

  // A root sequence assigning `src` to `des`, built.
  void build_one_assignment(const HcpIdent& des, const HcpIdent& src) {
    const FlowBlockIdent s = m.make_flow_block_seq("s");
    m.initialize_flow_block(s);
    m.gen_basic_assign(des, src, std::nullopt, -1, -1);
    m.finalize_flow_block(s, false);
    m.untrack_module_at_flow_init(top);
    m.build_flow();
  }
};

size_t count_of(const std::string& text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(ControlGraph, RefusedUntilBuildFlowHasFinished) {
  EXPECT_EQ(abort_message([&] { flow_graph_dot(m, std::nullopt); }),
            "flow_graph_dot: build_flow has not run on this model");
  build_one_assignment(m.make_reg(true, "r", 8), m.make_val(true, "v", 8, 1));
  EXPECT_EQ(flow_graph_dot(m, top).rfind("digraph control_graph {\n", 0), 0u);
}

// A nest deeper than the native stack allows a frame per level is walked, and
// reading the graph takes nothing out of a store (a take would draw an
// identifier number).
TEST_F(ControlGraph, ADeepNestIsDrawnAndTheModelIsOnlyRead) {
  constexpr int kBlocks = 30000;
  const HcpIdent r = m.make_reg(true, "r", 8);
  std::vector<FlowBlockIdent> nest;
  for (int i = 0; i < kBlocks; ++i) {
    nest.push_back(m.make_flow_block_seq("s"));
    m.initialize_flow_block(nest.back());
  }
  m.gen_basic_assign(r, m.make_val(true, "v", 8, 5), std::nullopt, -1, -1);
  for (auto it = nest.rbegin(); it != nest.rend(); ++it) m.finalize_flow_block(*it, false);
  m.untrack_module_at_flow_init(top);
  m.build_flow();
  const uint64_t ids_before = GLOBAL_MODEL_ID.load();
  const std::string whole = flow_graph_dot(m, std::nullopt);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), ids_before);
  EXPECT_EQ(whole, flow_graph_dot(m, top)) << "one module: the same graph";
  // The start node, the innermost sequence's one state and its assignment.
  EXPECT_EQ(count_of(whole, " [shape="), 3u);
  EXPECT_EQ(count_of(whole, " -> "), 2u);
  EXPECT_EQ(count_of(whole, "subgraph cluster_b"), 1u) << "a cluster per root block only";
}

// A write memory element assigns a memory word: the record shows it as the
// Verilog statement does.
TEST_F(ControlGraph, AMemoryWriteShowsTheMemoryWord) {
  const HcpIdent mem = m.make_mem_blk(true, "mem", 8, 2);
  const HcpIdent idx = m.make_reg(true, "idx", 2);
  const HcpIdent ele = m.make_mem_ele(true, "w", mem, idx, 8, false);
  const HcpIdent v = m.make_val(true, "v", 8, 3);
  build_one_assignment(ele, v);
  const std::string row = cat(mem.ident_base.get_abs_name(), "[", idx.ident_base.get_abs_name(), "][7:0] \\<= ",
                              v.ident_base.get_abs_name(), "[7:0]}");
  EXPECT_NE(flow_graph_dot(m, std::nullopt).find(row), std::string::npos) << flow_graph_dot(m, std::nullopt);
}

}  // namespace
}  // namespace velquin
