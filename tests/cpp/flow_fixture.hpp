#pragma once
// Fixtures of the flow-block tests: a module at its flow stage, and blocks
// built as the module build builds a root block.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "model/flow_block/common/flow_block.hpp"
#include "test_support.hpp"

namespace velquin {

// A test-only block kind: a sequence record carrying the nesting flags of
// another kind (a chain head, a continuation or a zero-cycle block), so the
// protocol can be driven without the kinds that own those flags.
inline FlowBlockIdent make_flagged_seq(ModelArena& m, std::string_view name, FlowBlockJoinPolicy policy, bool chain_master) {
  FlowBlockSeq seq;
  seq.ident = FlowBlockIdent::make(FlowBlockType::Sequential, policy, name, chain_master);
  FlowBlockIdent id = seq.ident;
  id.ident_base.arena_handle = m.fb_seqs.insert(std::move(seq));
  return id;
}

inline NcpIdent make_bare_asm_node(ModelArena& m, std::string_view name) {
  AsmNode n;
  n.ident = NcpIdent::make(NodeType::Asm, false, name);
  NcpIdent id = n.ident;
  id.ident_base.arena_handle = m.asm_nodes.insert(std::move(n));
  return id;
}

inline const FlowBlockSeq& seq_of(ModelArena& m, const FlowBlockIdent& id) {
  return m.fb_seqs.get(id.ident_base.arena_handle, id.ident_base.global_id);
}

struct FlowFixture : ::testing::Test {
  ModelArena m;
  ModuleIdent top = m.mk_module("top");
  FlowFixture() { m.track_module_at_flow_init(top); }

  // Opens a sequence and, inside it, a chain head that is finalized once.
  std::pair<FlowBlockIdent, FlowBlockIdent> open_pending_head() {
    FlowBlockIdent s = m.make_flow_block_seq("s");
    FlowBlockIdent h = make_flagged_seq(m, "head", FlowBlockJoinPolicy::SubFlow, true);
    m.initialize_flow_block(s);
    m.initialize_flow_block(h);
    m.finalize_flow_block(h, false);
    return {s, h};
  }
};

// Building blocks: the shared trigger nodes and the sequence schematic.
struct BuildFixture : FlowFixture {
  HcpIdent clk = m.make_wire(true, "clk", 1);
  HcpIdent mrst = m.make_wire(true, "mrst", 1);
  HcpIdent src = m.make_wire(true, "src", 4);

  BuildFixture() { m.set_top_module(top); }

  // Opens a sequence and makes one assignment per destination in it.
  FlowBlockIdent seq_of_assignments(std::string_view name, const std::vector<HcpIdent>& dests) {
    FlowBlockIdent s = m.make_flow_block_seq(name);
    m.initialize_flow_block(s);
    for (const HcpIdent& d : dests) m.gen_basic_assign(d, src, std::nullopt, -1, -1);
    return s;
  }
  // Builds a root block as the module build does.
  NodeWrap build_root(const FlowBlockIdent& b) {
    FlowBlockObj blk = m.take_flow_block(b);
    blk.get_base_mut().clk_srcs.push_back(clk);
    blk.get_base_mut().mrst_srcs.push_back(mrst);
    blk.build_hw_master();
    return blk.summarize_as_block();
  }
  const NodeTriggers& triggers_of(const NcpIdent& n) { return m.get_ncp_node(n).get_node_triggers(); }
  std::vector<NcpIdent> depends_of(const NcpIdent& n) {
    std::vector<NcpIdent> out;
    for (const NodeDepend& d : triggers_of(n).depends) out.push_back(d.node);
    return out;
  }
  size_t events_of(const HcpIdent& h) { return m.get_hcp_assign(h).get_update_pool().size(); }
  HcpIdent reg_of_state(const NcpIdent& n) {
    return m.state_nodes.get(n.ident_base.arena_handle, n.ident_base.global_id).reg;
  }
};

// Blocks of every kind built as root blocks, with the readers their tests share.
struct BlockFixture : BuildFixture {
  HcpIdent r = m.make_reg(true, "r", 4);
  HcpIdent c1 = m.make_wire(true, "c1", 1);
  HcpIdent c2 = m.make_wire(true, "c2", 1);

  // A finished sequence of `n` assignments to r, joined to the open block.
  FlowBlockIdent body(std::string_view name, size_t n) {
    FlowBlockIdent s = seq_of_assignments(name, std::vector<HcpIdent>(n, r));
    m.finalize_flow_block(s, false);
    return s;
  }
  // A block that is open, holds what `fill` adds, and is closed again.
  template <class F>
  FlowBlockIdent block(FlowBlockIdent b, F&& fill) {
    m.initialize_flow_block(b);
    fill();
    m.finalize_flow_block(b, false);
    return b;
  }
  FlowBlockIdent zync_on(const CcpIdent& arb, std::string_view name) {
    return block(m.make_flow_block_zync(name, arb, 10, false), [&] { m.gen_basic_assign(r, src, std::nullopt, -1, -1); });
  }
  const Expression& expr(const HcpIdent& e) {
    return m.expressions.get(e.ident_base.arena_handle, e.ident_base.global_id);
  }
  std::string name_of(const NcpIdent& n) { return std::string(n.ident_base.get_rel_name()); }
  std::string name_of(const HcpIdent& h) { return std::string(h.ident_base.get_rel_name()); }
  // Each dependency of `n` as "predecessor name" or "predecessor name ? condition name".
  std::vector<std::string> deps(const NcpIdent& n) {
    std::vector<std::string> out;
    for (const NodeDepend& d : triggers_of(n).depends)
      out.push_back(d.cond ? cat(name_of(d.node), " ? ", name_of(*d.cond)) : name_of(d.node));
    return out;
  }
  template <class Block>
  const Block& get(const ArenaGroup<Block>& store, const FlowBlockIdent& id) {
    return store.get(id.ident_base.arena_handle, id.ident_base.global_id);
  }
  const AsmNode& asm_node(const NcpIdent& n) {
    return m.asm_nodes.get(n.ident_base.arena_handle, n.ident_base.global_id);
  }
};

}  // namespace velquin
