// IO routing across the module hierarchy: tree walks, path searches, the
// wire chains of internal and global routing, and their Verilog.
#include "backends/common/glob_routing.hpp"
#include "backends/common/graph.hpp"
#include "backends/common/internal_routing.hpp"
#include "backends/common/io_op.hpp"
#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "vb_test_util.hpp"

namespace velquin::test {
namespace {

// One IO wire as routing left it, with names normalised.
struct WireView {
  // The names are normalised, so numbers show as #; a missing source or port is shown as "-".
  std::string name;
  bool is_input;
  std::string actual;
  std::string agent;
  std::string port;
  bool operator==(const WireView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const WireView& w) {
  return os << "{" << w.name << (w.is_input ? " in" : " out") << " actual=" << w.actual << " agent=" << w.agent
            << " port=" << w.port << "}";
}

struct RoutingTest : VbTest {
  std::vector<WireView> wires_of(const ModuleIdent& mod) {
    std::vector<WireView> out;
    const Module& md = m.get_module(mod);
    // Slot 11 of the internal list is read before slot 11 of the user list, and each entry is
    // looked up in m.io_wires, so this order is the order the expectations list.
    for (const auto* list : {&md.internal_hcps[11], &md.user_hcps[11]}) {
      for (const HcpIdent& id : *list) {
        const IoWire& w = m.io_wires.get(id.ident_base.arena_handle, id.ident_base.global_id);
        auto name_of = [](const std::optional<HcpIdent>& x) {
          return x ? norm(std::string(x->ident_base.get_abs_name())) : std::string("-");
        };
        out.push_back({norm(std::string(id.ident_base.get_abs_name())), w.is_input, name_of(w.actual_src_signal_i),
                       name_of(w.agent_src_signal_i), w.has_port_name() ? std::string(w.port_name()) : "-"});
      }
    }
    return out;
  }

  // The source the first leaf of a component's pool reads.
  std::string first_src(const HcpIdent& id) {
    // The first update event in x's pool is resolved to its basic record, whose src is the signal
    // it reads after remapping.
    const UpdateEventIdent ue = m.get_hcp_assign(id).get_update_pool().front();
    return norm(std::string(m.ue_basics.get(ue.ident_base.arena_handle, ue.ident_base.global_id)
                                .src.ident_base.get_abs_name()));
  }
};

// DfsModuleIter visits a parent before its children, in creation order. Each path runs from the
// given module up to top. find_common_ancestor_module_paths returns two paths that each end at the
// shared ancestor: top for A1 and B, A for A and A1, and B alone for B with itself.
TEST_F(RoutingTest, DepthFirstOrderAndPaths) {
  const ModuleIdent a = enter("A");
  const ModuleIdent a1 = enter("A1");
  HcpIdent deep = m.make_reg(true, "deep", 1);
  leave(a1);
  leave(a);
  const ModuleIdent b = enter("B");
  leave(b);
  finish();
  std::vector<std::string> order;
  DfsModuleIter it(top);
  while (std::optional<ModuleIdent> mod = it.next_module(m)) order.push_back(std::string(mod->ident_base.get_rel_name()));
  EXPECT_EQ(order, (std::vector<std::string>{"top", "A", "A1", "B"}));

  auto ids = [](const ModulePath& p) {
    std::vector<uint64_t> out;
    for (const ModuleIdent& x : p) out.push_back(x.ident_base.global_id);
    return out;
  };
  using Ids = std::vector<uint64_t>;
  const uint64_t t = top.ident_base.global_id, ia = a.ident_base.global_id, ia1 = a1.ident_base.global_id,
                 ib = b.ident_base.global_id;
  EXPECT_EQ(ids(find_module_path_to_top_from_hcp(m, deep)), (Ids{ia1, ia, t}));
  EXPECT_EQ(ids(find_module_path_to_top_from_hcp(m, clk)), (Ids{t}));
  auto [p1, p2] = find_common_ancestor_module_paths(m, a1, b);
  EXPECT_EQ(ids(p1), (Ids{ia1, ia, t}));
  EXPECT_EQ(ids(p2), (Ids{ib, t}));
  auto [q1, q2] = find_common_ancestor_module_paths(m, a, a1);
  EXPECT_EQ(ids(q1), (Ids{ia}));
  EXPECT_EQ(ids(q2), (Ids{ia1, ia}));
  auto [s1, s2] = find_common_ancestor_module_paths(m, b, b);
  EXPECT_EQ(ids(s1), (Ids{ib}));
  EXPECT_EQ(ids(s2), (Ids{ib}));

  // other is made without enter, so it lies outside top's tree; the search finds no shared
  // ancestor and aborts with both names and numbers.
  const ModuleIdent other = m.mk_module("other");
  EXPECT_EQ(abort_text([&] { find_common_ancestor_module_paths(m, a, other); }),
            cat("find_common_ancestor_module_paths: modules \"", a.ident_base.get_abs_name(), "\" (id ", ia,
                ") and \"", other.ident_base.get_abs_name(), "\" (id ", other.ident_base.global_id,
                ") share no common ancestor — they are in different module trees"));
}

// x in c reads p in top, so c gets input wires for p and for clk; their actual and agent sources
// are top's own signals. Top gains no wires, and x now reads c's input wire.
TEST_F(RoutingTest, ChildReadsItsParentsSignal) {
  HcpIdent p = m.make_reg(true, "p", 8);
  const ModuleIdent c = enter("c");
  HcpIdent x = m.make_reg(true, "x", 8);
  assign(x, p);
  leave(c);
  finish();
  route_and_remap_io_model(m);
  EXPECT_EQ(wires_of(top), std::vector<WireView>{});
  EXPECT_EQ(wires_of(c), (std::vector<WireView>{
                             {"IO_WIRE_IO_IN_WIRE_clk_#_#", true, "WIRE_clk_#", "WIRE_clk_#", "-"},
                             {"IO_WIRE_IO_IN_REG_p_#_#", true, "REG_p_#", "REG_p_#", "-"},
                         }));
  EXPECT_EQ(first_src(x), "IO_WIRE_IO_IN_REG_p_#_#");
}

// y in top reads x in c, so only c gets an output wire, sourced straight from x, and y is remapped
// to read it.
TEST_F(RoutingTest, ParentReadsItsChildsRegister) {
  const ModuleIdent c = enter("c");
  HcpIdent x = m.make_reg(true, "x", 8);
  leave(c);
  HcpIdent y = m.make_reg(true, "y", 8);
  assign(y, x);
  finish();
  route_and_remap_io_model(m);
  EXPECT_EQ(wires_of(top), std::vector<WireView>{});
  EXPECT_EQ(wires_of(c),
            (std::vector<WireView>{{"IO_WIRE_IO_OUT_REG_x_#_#", false, "REG_x_#", "REG_x_#", "-"}}));
  EXPECT_EQ(first_src(y), "IO_WIRE_IO_OUT_REG_x_#_#");
}

// The signal crosses from a to b through top without top getting a wire of its own: b's input
// names a's output wire as its agent, while the actual source stays s.
TEST_F(RoutingTest, SiblingsExchangeASignal) {
  const ModuleIdent a = enter("a");
  HcpIdent s = m.make_wire(true, "s", 4);
  leave(a);
  const ModuleIdent b = enter("b");
  HcpIdent t = m.make_wire(true, "t", 4);
  assign(t, s);
  leave(b);
  finish();
  route_and_remap_io_model(m);
  const std::vector<WireView> out_a = wires_of(a);
  ASSERT_EQ(out_a, (std::vector<WireView>{{"IO_WIRE_IO_OUT_WIRE_s_#_#", false, "WIRE_s_#", "WIRE_s_#", "-"}}));
  EXPECT_EQ(wires_of(b), (std::vector<WireView>{{"IO_WIRE_IO_IN_WIRE_s_#_#", true, "WIRE_s_#",
                                                 "IO_WIRE_IO_OUT_WIRE_s_#_#", "-"}}));
  EXPECT_EQ(wires_of(top), std::vector<WireView>{});

  BackendVerilog be(std::move(m));
  const std::filesystem::path dir = emit(be);
  const std::string text = norm(read_file(dir / "top.v"));
  // In the Verilog, top declares a's output wire and connects it to b's input port on the
  // instance.
  EXPECT_NE(text.find("    // ---- Phase 2.5 : sub-module output wire declarations ----\n"
                      "wire [3:0] IO_WIRE_IO_OUT_WIRE_s_#_#;\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("MODULE_b_#  MODULE_b_# (\n    .IO_WIRE_IO_IN_WIRE_s_#_#(IO_WIRE_IO_OUT_WIRE_s_#_#)\n);\n"),
            std::string::npos)
      << text;
}

// Both readers sit under a, so b exports s once and a imports it once. a1 and a2 each import from
// a's input wire (their agent) rather than from b directly.
TEST_F(RoutingTest, ReadersInOneSubtreeShareTheOutputChain) {
  const ModuleIdent b = enter("b");
  HcpIdent s = m.make_wire(true, "s", 2);
  leave(b);
  const ModuleIdent a = enter("a");
  const ModuleIdent a1 = enter("a1");
  HcpIdent r1 = m.make_wire(true, "r1", 2);
  assign(r1, s);
  leave(a1);
  const ModuleIdent a2 = enter("a2");
  HcpIdent r2 = m.make_wire(true, "r2", 2);
  assign(r2, s);
  leave(a2);
  leave(a);
  finish();
  route_and_remap_io_model(m);
  EXPECT_EQ(wires_of(b), (std::vector<WireView>{{"IO_WIRE_IO_OUT_WIRE_s_#_#", false, "WIRE_s_#", "WIRE_s_#", "-"}}));
  EXPECT_EQ(wires_of(a), (std::vector<WireView>{
                             {"IO_WIRE_IO_IN_WIRE_s_#_#", true, "WIRE_s_#", "IO_WIRE_IO_OUT_WIRE_s_#_#", "-"}}));
  const std::vector<WireView> in_a1{{"IO_WIRE_IO_IN_WIRE_s_#_#", true, "WIRE_s_#", "IO_WIRE_IO_IN_WIRE_s_#_#", "-"}};
  EXPECT_EQ(wires_of(a1), in_a1);
  EXPECT_EQ(wires_of(a2), in_a1);
  EXPECT_EQ(first_src(r1), "IO_WIRE_IO_IN_WIRE_s_#_#");
}

// Global routing carries marked components up to top as ports. The output chain runs a1, then a,
// then top. Inputs have no actual source, and each module's input takes the input of the level
// above as its agent. Top also gains the clk and mrst inputs.
TEST_F(RoutingTest, IoMarksDeepInTheTreeReachTheTop) {
  const ModuleIdent a = enter("a");
  const ModuleIdent a1 = enter("a1");
  HcpIdent o = m.make_reg(true, "o", 8);
  m.mark_as_io(o, false, "deep_out");
  HcpIdent i = m.make_wire(true, "i", 3);
  m.mark_as_io(i, true, "deep_in");
  leave(a1);
  leave(a);
  finish();
  route_glob_io_model(m, io_marked_components(m));
  EXPECT_EQ(wires_of(a1), (std::vector<WireView>{
                              {"IO_WIRE_IO_OUT_REG_o_#_#", false, "REG_o_#", "REG_o_#", "-"},
                              {"IO_WIRE_IO_IN_anon_#", true, "-", "IO_WIRE_IO_IN_anon_#", "-"},
                          }));
  EXPECT_EQ(wires_of(a), (std::vector<WireView>{
                             {"IO_WIRE_IO_OUT_REG_o_#_#", false, "REG_o_#", "IO_WIRE_IO_OUT_REG_o_#_#", "-"},
                             {"IO_WIRE_IO_IN_anon_#", true, "-", "IO_WIRE_IO_IN_anon_#", "-"},
                         }));
  EXPECT_EQ(wires_of(top), (std::vector<WireView>{
                               {"IO_WIRE_IO_IN_anon_#", true, "-", "-", "clk"},
                               {"IO_WIRE_IO_IN_anon_#", true, "-", "-", "mrst"},
                               {"IO_WIRE_IO_OUT_REG_o_#_#", false, "REG_o_#", "IO_WIRE_IO_OUT_REG_o_#_#", "deep_out"},
                               {"IO_WIRE_IO_IN_anon_#", true, "-", "-", "deep_in"},
                           }));
  // The input-marked wire is driven by the wire of its own module.
  EXPECT_EQ(first_src(i), "IO_WIRE_IO_IN_anon_#");
  // The update event that binds i to its input wire uses the lowest internal priority, runs
  // clock-free and has no clock source.
  const UpdateEventIdent bound = m.get_hcp_assign(i).get_update_pool().front();
  const UeCommon& common = m.get_ue_common(bound);
  EXPECT_EQ(common.priority, DEFAULT_UE_PRI_INTERNAL_MIN);
  EXPECT_EQ(common.clk_mode, ClockMode::ClkFree);
  EXPECT_FALSE(common.clk_src_i.has_value());
}

TEST_F(RoutingTest, IoMarkInTheTopMakesOnePort) {
  HcpIdent r = m.make_reg(true, "r", 8);
  m.mark_as_io(r, false, "result");
  finish();
  route_glob_io_model(m, io_marked_components(m));
  // Registers come before the clock and reset wires.
  EXPECT_EQ(wires_of(top), (std::vector<WireView>{
                               {"IO_WIRE_IO_OUT_REG_r_#_#", false, "REG_r_#", "REG_r_#", "result"},
                               {"IO_WIRE_IO_IN_anon_#", true, "-", "-", "clk"},
                               {"IO_WIRE_IO_IN_anon_#", true, "-", "-", "mrst"},
                           }));
  // For a marked top-level register the port name, not the generated wire name, becomes the
  // Verilog variable name.
  EXPECT_EQ(text_of(m.take_hcp_vb(m.get_module(top).internal_hcps[11][0]).gen_var_name_vb()), "result");
}

// The search returns the first wire in c whose actual source and direction match. The wire with no
// source is made last, so it is only reached, and aborts, when no earlier wire matches, as in the
// search for t.
TEST_F(RoutingTest, ReusableWireIsTheFirstMatchAndNeverAWireWithoutOrigin) {
  HcpIdent s = m.make_reg(true, "s", 8);
  HcpIdent t = m.make_reg(true, "t", 8);
  const ModuleIdent c = enter("c");
  leave(c);
  finish();
  IoWireIndex index;
  EXPECT_FALSE(index.find_reusable_io_wire(m, c, s, true).has_value());
  const HcpIdent first = make_routing_io_wire(m, c, true, "first", 8, s, s);
  make_routing_io_wire(m, c, true, "second", 8, s, s);
  const HcpIdent out = make_routing_io_wire(m, c, false, "out", 8, s, s);
  EXPECT_EQ(index.find_reusable_io_wire(m, c, s, true), first);
  EXPECT_EQ(index.find_reusable_io_wire(m, c, s, false), out);
  EXPECT_FALSE(index.find_reusable_io_wire(m, c, t, false).has_value());
  make_routing_io_wire(m, c, false, "anon", 8, std::nullopt, std::nullopt);
  EXPECT_EQ(index.find_reusable_io_wire(m, c, s, false), out);
  EXPECT_EQ(abort_text([&] { index.find_reusable_io_wire(m, c, t, false); }), "IoWire: actual_src_signal_i is None");
  // The index searches leave the module trace stack empty.
  EXPECT_TRUE(m.module_trace_stack.empty());
}

// Both passes abort at once on a model with no top module.
TEST_F(RoutingTest, PassesRefuseAModelWithoutTop) {
  ModelArena empty;
  EXPECT_EQ(abort_text([&] { route_and_remap_io_model(empty); }), "route_and_remap_io_model: no top module set");
  EXPECT_EQ(abort_text([&] { route_glob_io_model(empty, io_marked_components(empty)); }), "route_glob_io_model: no top module set");
}

}  // namespace
}  // namespace velquin::test
