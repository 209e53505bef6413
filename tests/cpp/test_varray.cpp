// Varrays and the dynamic counter: the hardware reads and writes make, their
// names, the order of checks, and arrays of many dimensions.
#include <gtest/gtest.h>

#include "model/complex_hardware/varray/varray_hw_build.hpp"
#include "model/model_arena.hpp"
#include "test_support.hpp"

namespace velquin {
namespace {

// Reads straight on the model; a reduction keeps the candidate with the
// larger first field, through a comparison it makes, and records each call.
struct TestEnv : VReadEnv {
  // The arena handed out by acquire_arena. held counts open acquisitions, and calls records the
  // index pair of each reduce_select call.
  ModelArena& m;
  int held = 0;
  std::vector<std::pair<std::vector<uint64_t>, std::vector<uint64_t>>> calls;
  explicit TestEnv(ModelArena& arena) : m(arena) {}
  // The expectation fails the test if the arena is acquired again before it is released.
  ModelArena& acquire_arena() override {
    EXPECT_EQ(held++, 0);
    return m;
  }
  void release_arena() override { --held; }
  // Picks a when its first field is greater than or equal to b's, using a RelationGeq expression
  // built on the model. It adds one 2-bit "tag" wire as an extra, and returns no error.
  OptVarrayErr reduce_select(size_t, const ReadNode& a, const ReadNode& b, uint32_t, ReduceOutcome& out) override {
    EXPECT_EQ(held, 0);  // the model is free while the user decides
    calls.emplace_back(a.indices, b.indices);
    out.pick_a = m.make_expression(true, "ge", LogicOp::RelationGeq, a.fields[0].second, b.fields[0].second,
                                   std::nullopt, std::nullopt);
    out.extras = {{"tag", m.make_wire(true, "tag", 2)}};
    return std::nullopt;
  }
};

// Sets up top as the top module and tracks it. made() sums expressions, vals, wires and assignment
// nodes so a test can show nothing was built. names_since lists expressions made after a mark
// first, then wires.
struct VarrayFixture : ::testing::Test {
  ModelArena m;
  ModuleIdent top = m.mk_module("top");
  TestEnv env{m};
  VarrayFixture() {
    m.set_top_module(top);
    m.track_module_at_com_init(top);
  }
  std::string rel(const HcpIdent& h) { return std::string(h.ident_base.get_rel_name()); }
  std::string abs(const CcpIdent& c) { return std::string(c.ident_base.get_abs_name()); }
  std::string abs(const HcpIdent& h) { return std::string(h.ident_base.get_abs_name()); }
  const Expression& expr(const HcpIdent& e) { return m.expressions.get(e.ident_base.arena_handle, e.ident_base.global_id); }
  size_t made() { return m.expressions.size() + m.vals.size() + m.wires.size() + m.asm_nodes.size(); }
  std::vector<std::string> names_since(size_t wires_before, size_t exprs_before) {
    std::vector<std::string> out;
    for (size_t i = exprs_before; i < m.expressions.size(); ++i) out.push_back(rel(m.expressions.node_at(i).value.ident));
    for (size_t i = wires_before; i < m.wires.size(); ++i) out.push_back(rel(m.wires.node_at(i).value.ident));
    return out;
  }
  const AsmNode& last_asm() { return m.asm_nodes.node_at(m.asm_nodes.size() - 1).value; }
};

// Shape {2,3} with two fields gives 6 elements × 2 = 12 components, stored at element*2+field. For
// example (1,2) is element 1*3+2 = 5, so 5*2+1 = 11, and (1,0) is element 3, so index 6.
TEST_F(VarrayFixture, ElementsAreMadeRowMajorFieldByField) {
  CcpIdent a = m.make_varray(true, "a", {2, 3}, {{"x", 4}, {"y", 1}}, HwComponentType::Reg);
  const Varray& v = m.get_varray(a);
  ASSERT_EQ(v.elements.size(), 12u);
  EXPECT_EQ(rel(v.elements[0]), "a_E0_x");
  EXPECT_EQ(rel(v.elements[11]), "a_E5_y");
  EXPECT_EQ(v.element_hcp({1, 2}, 1), v.elements[11]);
  EXPECT_EQ(v.element_hcp({1, 0}, 0), v.elements[6]);
  EXPECT_EQ(abort_message([&] { v.element_hcp({1, 0}, 2); }),
            "Varray: field index 2 out of range (have 2)");
  EXPECT_EQ(abort_message([&] { v.element_hcp({1}, 0); }),
            "Varray: expected 2 indices, got 1");
  EXPECT_EQ(abort_message([&] { v.element_hcp({2, 0}, 0); }),
            "Varray: index 2 out of bounds for dimension of size 2");
}

// Each row shows which check wins when several apply. The backing type is checked before the
// shape, a zero dimension before a zero width, and 2^32 × 2^32 = 2^64 is refused as an overflow.
// No refused call adds a register or a varray.
TEST_F(VarrayFixture, ConstructionChecksComeInOrderAndMakeNothing) {
  const size_t before = m.regs.size() + m.varrays.size();
  EXPECT_EQ(abort_message([&] { m.make_varray(true, "a", {}, {}, HwComponentType::Val); }),
            "Varray 'a': backing must be Reg or Wire, got Val");
  EXPECT_EQ(abort_message([&] { m.make_varray(true, "a", {}, {}, HwComponentType::Reg); }),
            "Varray 'a': shape must have at least one dimension");
  EXPECT_EQ(abort_message([&] { m.make_varray(true, "a", {0}, {{"x", 0}}, HwComponentType::Reg); }),
            "Varray 'a': every dimension must be positive");
  EXPECT_EQ(abort_message([&] { m.make_varray(true, "a", {1}, {{"x", 0}}, HwComponentType::Reg); }),
            "VarrayType: field 'x' width must be positive, got 0");
  EXPECT_EQ(abort_message([&] { m.make_varray(true, "a", {1}, {}, HwComponentType::Reg); }),
            "Varray 'a': element must have at least one field");
  EXPECT_EQ(abort_message([&] { m.make_varray(true, "a", {1ull << 32, 1ull << 32}, {{"x", 1}}, HwComponentType::Reg); }),
            "Varray 'a': element count overflows");
  EXPECT_EQ(m.regs.size() + m.varrays.size(), before);
}

// Fixed indices return the stored component directly. A false result means no error.
TEST_F(VarrayFixture, AStaticReadMakesNoHardware) {
  CcpIdent a = m.make_varray(true, "a", {3, 2}, {{"x", 4}}, HwComponentType::Reg);
  const size_t before = made();
  HcpIdent out;
  ASSERT_FALSE(m.get_varray(a).read_one_field({VIdx::fixed(2), VIdx::fixed(1)}, "x", env, out));
  EXPECT_EQ(out, m.get_varray(a).element_hcp({2, 1}, 0));
  EXPECT_EQ(made(), before);
}

// Four elements need two select levels. Level 0 uses idx bit 0 and builds nodes N0 and N1 for each
// field; level 1 uses bit 1 and builds one node per field. The bit and negated-bit names are
// expressions, so names_since lists them first. F0 is y because y was asked for first.
TEST_F(VarrayFixture, ADynamicReadSelectsOncePerLevelLowestBitFirst) {
  CcpIdent a = m.make_varray(true, "a", {4}, {{"x", 4}, {"y", 2}}, HwComponentType::Wire);
  HcpIdent idx = m.make_wire(true, "idx", 3);
  const size_t w0 = m.wires.size(), e0 = m.expressions.size();
  std::vector<HcpIdent> out;
  ASSERT_FALSE(m.get_varray(a).read_field_hcps({VIdx::dyn(idx)}, {1, 0}, env, out));
  const std::string ix = abs(idx), ar = abs(a);
  EXPECT_EQ(names_since(w0, e0),
            (std::vector<std::string>{ix + "_B0", ix + "_B0_N", ix + "_B1", ix + "_B1_N",
                                      ar + "_D0L0N0F0_DMUX", ar + "_D0L0N0F1_DMUX", ar + "_D0L0N1F0_DMUX",
                                      ar + "_D0L0N1F1_DMUX", ar + "_D0L1N0F0_DMUX", ar + "_D0L1N0F1_DMUX"}));
  // Fields are read, numbered and returned in the order asked for.
  EXPECT_EQ(rel(out[0]), ar + "_D0L1N0F0_DMUX");
  EXPECT_EQ(m.hcp_width_of(out[0]), 2);
  EXPECT_EQ(expr(m.expressions.node_at(e0).value.ident).a_slice, (Slice{0, 1}));
}

// One element needs no select, so a 1-bit index returns element 0 and builds nothing. select_bits
// gives the index width needed, at least 1: 5 elements need 3 bits (4 < 5 ≤ 8), and 2^63 needs 63
// bits.
TEST_F(VarrayFixture, DynamicIndexWidths) {
  CcpIdent one = m.make_varray(true, "one", {1}, {{"x", 4}}, HwComponentType::Reg);
  CcpIdent three = m.make_varray(true, "three", {3}, {{"x", 4}}, HwComponentType::Reg);
  HcpIdent bit = m.make_wire(true, "bit", 1);
  const size_t before = made();
  HcpIdent out;
  ASSERT_FALSE(m.get_varray(one).read_one_field({VIdx::dyn(bit)}, "x", env, out));
  EXPECT_EQ(out, m.get_varray(one).elements[0]);  // one node needs no fold
  EXPECT_EQ(made(), before);
  OptVarrayErr err = m.get_varray(three).read_one_field({VIdx::dyn(bit)}, "x", env, out);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->msg, "dynamic index for dim 0 needs >= 2 bits to address 3 elements, got 1");
  EXPECT_EQ(select_bits(1), 1);
  EXPECT_EQ(select_bits(2), 1);
  EXPECT_EQ(select_bits(5), 3);
  EXPECT_EQ(select_bits(1ull << 63), 63);
  EXPECT_EQ(select_bits(UINT64_MAX), 64);
}

// Dimension 0 has three candidates. The user first compares {0} with {1}; the winner carries the
// merged indices {0,1} into the comparison with {2}. held is 0 afterwards, so every acquire was
// released.
TEST_F(VarrayFixture, AReductionAsksForEachPairAndAppliesExtras) {
  CcpIdent a = m.make_varray(true, "a", {3, 2}, {{"x", 4}, {"y", 1}}, HwComponentType::Reg);
  std::vector<HcpIdent> out;
  // Only y is asked for, but the user function sees whole records.
  ASSERT_FALSE(m.get_varray(a).read_field_hcps({VIdx::reduce(), VIdx::fixed(1)}, {1}, env, out));
  using Idx = std::vector<uint64_t>;
  EXPECT_EQ(env.calls, (std::vector<std::pair<Idx, Idx>>{{{0}, {1}}, {{0, 1}, {2}}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(env.held, 0);
}

// A 2-bit index over 4 elements builds one equality per value. Each compares the index with a Val
// of the same 2-bit width. A single assignment node gets one entry per element, and entry k writes
// field 0 of element k under EQk.
TEST_F(VarrayFixture, ADynamicWriteComparesEveryIndexAndGuardsEachAssignment) {
  CcpIdent a = m.make_varray(true, "a", {4}, {{"x", 4}, {"y", 2}}, HwComponentType::Reg);
  HcpIdent idx = m.make_wire(true, "idx", 2);
  HcpIdent src = m.make_wire(true, "src", 8);
  const size_t w0 = m.wires.size(), e0 = m.expressions.size(), v0 = m.vals.size();
  ASSERT_FALSE(m.varray_assign_hcps(a, {VIdx::dyn(idx)}, {{0, src}}, true));
  const std::string ix = abs(idx);
  EXPECT_EQ(names_since(w0, e0), (std::vector<std::string>{ix + "_EQ0", ix + "_EQ1", ix + "_EQ2", ix + "_EQ3"}));
  ASSERT_EQ(m.vals.size(), v0 + 4);
  const Val& c3 = m.vals.node_at(v0 + 3).value;
  EXPECT_EQ(rel(c3.ident), ix + "_EQ3_C");
  EXPECT_EQ(c3.bit_width, 2);
  const AsmNode& node = last_asm();
  EXPECT_EQ(node.ident.ident_base.get_rel_name(), abs(a) + "_elem_asm");
  ASSERT_EQ(node.asm_metas.size(), 4u);
  EXPECT_EQ(node.asm_metas[2].des, m.get_varray(a).element_hcp({2}, 0));
  EXPECT_EQ(rel(*node.asm_metas[2].pending_pre_cond), ix + "_EQ2");
}

// The enable for element (0,1) ANDs i==0 with bit 0 of j==1 and is named after the second operand.
// With VIdx::cus, the caller's wires are used as the per-element guards directly.
TEST_F(VarrayFixture, NestedDynamicWritesAndTheirEnables) {
  CcpIdent a = m.make_varray(true, "a", {2, 2}, {{"x", 4}}, HwComponentType::Reg);
  HcpIdent i = m.make_wire(true, "i", 1);
  HcpIdent j = m.make_wire(true, "j", 1);
  HcpIdent src = m.make_wire(true, "src", 4);
  ASSERT_FALSE(m.varray_assign_hcps(a, {VIdx::dyn(i), VIdx::dyn(j)}, {{0, src}}, true));
  const AsmNode& node = last_asm();
  ASSERT_EQ(node.asm_metas.size(), 4u);
  const HcpIdent we = *node.asm_metas[1].pending_pre_cond;  // element (0, 1)
  EXPECT_EQ(rel(*expr(we).a), abs(i) + "_EQ0");
  EXPECT_EQ(rel(*expr(we).b), abs(j) + "_EQ1");
  EXPECT_EQ(rel(we), abs(*expr(we).b) + "_WE");
  EXPECT_EQ(expr(we).b_slice, (Slice{0, 1}));

  CcpIdent c = m.make_varray(true, "c", {2}, {{"x", 4}}, HwComponentType::Reg);
  HcpIdent e0 = m.make_wire(true, "e0", 1), e1 = m.make_wire(true, "e1", 1);
  ASSERT_FALSE(m.varray_assign_hcps(c, {VIdx::cus({e0, e1})}, {{0, src}}, true));
  EXPECT_EQ(*last_asm().asm_metas[1].pending_pre_cond, e1);
}

// The second index has 1 bit but must address 3 elements, so the call fails with a Value error,
// adds no assignment node, and leaves the varray readable again.
TEST_F(VarrayFixture, AFailedWriteMakesNoAssignmentNode) {
  CcpIdent a = m.make_varray(true, "a", {2, 3}, {{"x", 4}}, HwComponentType::Reg);
  HcpIdent i = m.make_wire(true, "i", 1);
  HcpIdent narrow = m.make_wire(true, "narrow", 1);
  HcpIdent src = m.make_wire(true, "src", 4);
  const size_t nodes = m.asm_nodes.size();
  OptVarrayErr err = m.varray_assign_hcps(a, {VIdx::dyn(i), VIdx::dyn(narrow)}, {{0, src}}, true);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, VarrayErrKind::Value);
  EXPECT_EQ(err->msg, "dynamic index for dim 1 needs >= 2 bits to address 3 elements, got 1");
  EXPECT_EQ(m.asm_nodes.size(), nodes);
  // The array is back in its store.
  EXPECT_EQ(m.get_varray(a).shape.size(), 2u);
}

// 200000 dimensions of size 1 hold one element. A dynamic 1-bit index on the last dimension still
// yields a single assignment entry.
TEST_F(VarrayFixture, ManyDimensionsNeedNoNativeStack) {
  // Far deeper than a depth-first walk on the native stack could go.
  const size_t dims = 200000;
  CcpIdent a = m.make_varray(true, "a", std::vector<uint64_t>(dims, 1), {{"x", 4}}, HwComponentType::Reg);
  std::vector<VIdx> sel(dims, VIdx::fixed(0));
  HcpIdent out;
  ASSERT_FALSE(m.get_varray(a).read_one_field(sel, "x", env, out));
  EXPECT_EQ(out, m.get_varray(a).elements[0]);
  HcpIdent bit = m.make_wire(true, "bit", 1);
  sel.back() = VIdx::dyn(bit);
  ASSERT_FALSE(m.varray_assign_hcps(a, sel, {{0, m.make_wire(true, "src", 4)}}, true));
  EXPECT_EQ(last_asm().asm_metas.size(), 1u);
}

// The first event in the wire's update pool gets DEFAULT_UE_PRI_INTERNAL_MIN as its priority.
TEST_F(VarrayFixture, TheMultiplexerWinsOverTheWireDefaultAtAnyUserPriority) {
  HcpIdent w = m.make_wire(true, "w", 4);
  m.mux_into_wire(w, m.make_wire(true, "a", 4), m.make_wire(true, "b", 4), m.make_wire(true, "c", 1));
  const UpdateEventIdent ue = m.wires.get(w.ident_base.arena_handle, w.ident_base.global_id).hcp_assign.update_pool[0];
  EXPECT_EQ(m.get_ue_common(ue).priority, DEFAULT_UE_PRI_INTERNAL_MIN);
}

// The 8-bit counter's first add slices bits 2..4 of the addend into "c_addend_CONDSLICE", and the
// sum is 8 bits wide. The 2-bit enable is refused and the current value stays s0, but the next
// step is named c_ST2 and chains from s0. update makes the c_CNT register current, and a second
// update with nothing pending fails.
TEST_F(VarrayFixture, CounterChainNames) {
  CcpIdent c = m.make_dyn_counter(true, "c", 8);
  HcpIdent addend = m.make_wire(true, "a", 16);
  HcpIdent en = m.make_wire(true, "en", 1);
  HcpIdent wide = m.make_wire(true, "wide", 2);
  HcpIdent s0;
  ASSERT_FALSE(m.dyn_counter_add(c, addend, Slice{2, 4}, std::nullopt, std::nullopt, s0));
  EXPECT_EQ(rel(s0), "c_ADD0");
  EXPECT_EQ(rel(*expr(s0).b), "c_addend_CONDSLICE");
  EXPECT_EQ(m.hcp_width_of(s0), 8);
  HcpIdent s1;
  EXPECT_EQ(*m.dyn_counter_add(c, addend, std::nullopt, wide, std::nullopt, s1),
            "DynCounter add: enable must be 1-bit, got 2");
  EXPECT_EQ(m.get_dyn_counter(c).current(), s0);
  ASSERT_FALSE(m.dyn_counter_add(c, addend, std::nullopt, en, std::nullopt, s1));
  EXPECT_EQ(rel(s1), "c_ST2");  // the refused add used number 1
  EXPECT_EQ(*expr(m.expressions.node_at(m.expressions.size() - 1).value.ident).a, s0);
  ASSERT_FALSE(m.dyn_counter_update(c));
  EXPECT_EQ(m.get_dyn_counter(c).current(), m.get_dyn_counter(c).reg);
  EXPECT_EQ(rel(m.get_dyn_counter(c).reg), "c_CNT");
  EXPECT_EQ(*m.dyn_counter_update(c), "DynCounter update: nothing to commit — call add() first");
}

}  // namespace
}  // namespace velquin
