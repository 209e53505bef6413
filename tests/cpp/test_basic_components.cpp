/*
 * Checks the arena's component makers and setters: the kind, sensitivity, naming and listing of
 * each component, how values are masked to their width, the order of argument checks for memories,
 * the result width each operator gives in each expression constructor, and the register reset and
 * wire default setters and builders. Components are made through the arena, read back with hcp<T>,
 * and refusals are caught by abort_text, which returns the abort message or "<no abort>". The
 * builder tests also follow GLOBAL_MODEL_ID to show how many identifiers an implied event draws,
 * and where a built reset stands among sorted events.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hw_test_util.hpp"
#include "model/common/logic_op.hpp"

namespace velquin::test {
namespace {

using Basic = HwTest;

// Picks the module's user-made list for one component kind, indexing user_hcps by the kind's
// numeric value.
const std::vector<HcpIdent>& user_list(ModelArena& m, const ModuleIdent& mod, HwComponentType t) {
  return m.get_module(mod).user_hcps[static_cast<size_t>(t)];
}

TEST_F(Basic, IdentityOfEachKind) {
  // The block and the index wire are made first because the indexer row needs both; idx is made
  // with false and so is not a user component.
  HcpIdent blk = m.make_mem_blk(true, "blk", 8, 4);
  HcpIdent idx = m.make_wire(false, "idx", 4);
  struct Row {
    HcpIdent id;
    HwComponentType kind;
    SensitiveType sens;
    const char* text;
  } rows[] = {
      {m.make_reg(true, "acc", 8), HwComponentType::Reg, SensitiveType::Clocked, "REG_acc_"},
      {m.make_wire(true, "w", 8), HwComponentType::Wire, SensitiveType::Combinational, "WIRE_w_"},
      {m.make_val(true, "v", 8, 1), HwComponentType::Val, SensitiveType::ReadOnly, "VAL_v_"},
      {m.make_val_vv(true, "vv", 8, VaryVal::from_limbs(std::vector<uint64_t>{1}, 8)), HwComponentType::Val,
       SensitiveType::ReadOnly, "VAL_vv_"},
      {blk, HwComponentType::MemBlock, SensitiveType::Clocked, "MEM_BLOCK_blk_"},
      {m.make_mem_ele(true, "e", blk, idx, 8, true), HwComponentType::MemBlockIndexer, SensitiveType::Clocked,
       "MEM_BLOCK_INDEXER_e_"},
      {m.make_expression_empty(true, "x", 3), HwComponentType::Expression, SensitiveType::ReadOnly, "EXPR_x_"},
  };
  // Each row checks kind and sensitivity, an absolute name of the kind prefix plus the global id,
  // the top module as parent, the stored identifier, and presence in the module's user list for
  // that kind.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.id.hw_type, r.kind);
    EXPECT_EQ(r.id.sensitive_type, r.sens);
    EXPECT_EQ(r.id.ident_base.get_abs_name(), cat(r.text, r.id.ident_base.global_id));
    EXPECT_EQ(r.id.parent_module(), top);
    EXPECT_EQ(m.get_hcp_assign(r.id).get_ident(), r.id) << "the stored identifier carries the module";
    const auto& listed = user_list(m, top, r.kind);
    EXPECT_NE(std::find(listed.begin(), listed.end(), r.id), listed.end());
  }
  // The index wire, made with false, is the only wire listed as internal; all wires made with true
  // go to the user lists.
  EXPECT_EQ(m.get_module(top).internal_hcps[static_cast<size_t>(HwComponentType::Wire)],
            (std::vector<HcpIdent>{idx}));
}

// A fresh register has no reset value or reset clock; a fresh wire has its default enabled but no
// default value, and a zero-width wire gives the empty destination slice {0, 0}.
TEST_F(Basic, RecordsStartEmpty) {
  HcpIdent r = m.make_reg(true, "r", 8);
  EXPECT_FALSE(hcp<Reg>(r).reset_val.has_value());
  EXPECT_FALSE(hcp<Reg>(r).reset_clk_mode.has_value());
  EXPECT_EQ(hcp<Reg>(r).bit_width, 8);
  HcpIdent w = m.make_wire(true, "w", 0);
  EXPECT_TRUE(hcp<Wire>(w).default_enabled);
  EXPECT_FALSE(hcp<Wire>(w).default_val.has_value());
  EXPECT_EQ(m.get_hcp_assign(w).get_des_slice(), (Slice{0, 0}));
}

TEST(BasicNoModule, ComponentNeedsATrackedModule) {
  ModelArena m;
  // With nothing on the module trace stack make_reg aborts, yet the register already sits in
  // m.regs when it does.
  EXPECT_EQ(abort_text([&] { m.make_reg(true, "r", 8); }), "module trace stack is empty");
  EXPECT_EQ(m.regs.size(), 1u) << "inserted before the module is looked up";
}

// A Val's value is masked to its width: 0x1F at 4 bits keeps 0xF, 64 bits keep all ones, 100 bits
// take two limbs with the high one zero, and a zero or negative width stores no limbs while
// bit_width keeps the given number.
TEST_F(Basic, ValLimbs) {
  struct Row {
    int32_t width;
    uint64_t value;
    std::vector<uint64_t> limbs;
  } rows[] = {
      {4, 0x1F, {0xF}},
      {64, UINT64_MAX, {UINT64_MAX}},
      {100, 5, {5, 0}},
      {0, 7, {}},
      {-3, 7, {}},
  };
  for (const Row& r : rows) {
    const Val& v = hcp<Val>(m.make_val(true, "v", r.width, r.value));
    EXPECT_EQ(std::vector<uint64_t>(v.value.limbs.begin(), v.value.limbs.end()), r.limbs) << r.width;
    EXPECT_EQ(v.bit_width, r.width);
  }
  // Three limbs given for 70 bits are cut to the two that 70 bits need.
  const Val& vv = hcp<Val>(m.make_val_vv(true, "vv", 70, VaryVal::from_limbs(std::vector<uint64_t>{1, 2, 3}, 70)));
  EXPECT_EQ(vv.value.limbs, (InlineFirstVec<uint64_t>{1, 2}));
  EXPECT_EQ(vv.bit_width, 70);
}

// make_const_val masks two's-complement words to the width: 300 at 8 bits keeps 300 - 256 = 44;
// all ones at 100 bits keeps a full low limb and 36 bits above it; a width of 0 or less stores no
// limbs. Each result is a user component named "k_c".
TEST_F(Basic, ConstValFromTwosComplementWords) {
  struct Row {
    std::vector<uint64_t> words;  // the value's two's-complement words
    int32_t width;
    std::vector<uint64_t> limbs;
  } rows[] = {
      {{UINT64_MAX}, 4, {15}},                              // -1
      {{300}, 8, {44}},                                     // 300
      {{5, 64}, 72, {5, 64}},                               // 2^70 + 5
      {{UINT64_MAX, UINT64_MAX}, 100, {UINT64_MAX, 0xFFFFFFFFFull}},  // -1
      {{UINT64_MAX}, 1, {1}},                               // -1
      {{0, 0}, 128, {0, 0}},                                // 0
      {{9}, 0, {}},
      {{9}, -2, {}},
  };
  for (const Row& r : rows) {
    HcpIdent id = m.make_const_val("k", r.words, r.width);
    const Val& v = hcp<Val>(id);
    EXPECT_EQ(std::vector<uint64_t>(v.value.limbs.begin(), v.value.limbs.end()), r.limbs) << r.width;
    EXPECT_EQ(v.bit_width, r.width);
    EXPECT_EQ(id.ident_base.get_rel_name(), "k_c");
    EXPECT_TRUE(id.ident_base.is_user_com);
  }
}

// The memory makers check bit_width before index_width, so {-1, -1} reports the bit width.
// make_mem_ele checks bit_width before the master's kind, then the master kind, then that the
// index is a signal, then the word width; only the last applies to the call with false as its
// final argument.
TEST_F(Basic, MemoryChecks) {
  HcpIdent blk = m.make_mem_blk(true, "blk", 8, 4);
  HcpIdent idx = m.make_wire(true, "idx", 4);
  EXPECT_EQ(abort_text([&] { m.make_mem_blk(true, "b", 0, 4); }), "bit_width must be positive, got 0");
  EXPECT_EQ(abort_text([&] { m.make_mem_blk(true, "b", 8, 0); }), "index_width must be positive, got 0");
  EXPECT_EQ(abort_text([&] { m.make_mem_blk(true, "b", -1, -1); }), "bit_width must be positive, got -1");
  EXPECT_EQ(abort_text([&] { m.make_mem_ele(true, "e", blk, idx, 0, true); }), "bit_width must be positive, got 0");
  EXPECT_EQ(abort_text([&] { m.make_mem_ele(true, "e", idx, idx, 0, true); }), "bit_width must be positive, got 0");
  EXPECT_EQ(abort_text([&] { m.make_mem_ele(true, "e", idx, idx, 8, true); }),
            "make_mem_ele: expected MEM_BLOCK, got WIRE");
  EXPECT_EQ(abort_text([&] { m.make_mem_ele(true, "e", blk, blk, 8, true); }),
            "make_mem_ele: the index must be a signal, got MEM_BLOCK");
  EXPECT_EQ(abort_text([&] { m.make_mem_ele(true, "e", blk, idx, 9, false); }),
            cat("make_mem_ele: bit_width 9 exceeds the word width 8 of memory \"", blk.ident_base.get_abs_name(),
                "\""));
  // None of the refused calls left a component behind: only the first block is stored and no
  // element is.
  EXPECT_EQ(m.mem_blks.size(), 1u);
  EXPECT_EQ(m.mem_eles.size(), 0u);
  // The same element width with false as the last argument is accepted and stored with is_read
  // false.
  HcpIdent e = m.make_mem_ele(true, "e", blk, idx, 8, false);
  EXPECT_EQ(hcp<MemEle>(e).master_mem_blk, blk);
  EXPECT_EQ(hcp<MemEle>(e).index_ident, idx);
  EXPECT_FALSE(hcp<MemEle>(e).is_read);
  EXPECT_EQ(hcp<MemBlk>(blk).index_width, 4);
  // A narrower element reads or writes the low bits of a word.
  EXPECT_EQ(hcp<MemEle>(m.make_mem_ele(true, "low", blk, idx, 3, true)).bit_width, 3);
}

// Result width of each operator in each constructor: 'A' = width of A's range,
// a number = that width, 0 = refused.
struct OpRow {
  LogicOp op;
  // Result width from make_expression_single, the one-operand constructor.
  int binary;
  int single;
  // Result width from make_expression_constant; for ExtendBit it is the constant 12 passed in.
  int extend;
};

TEST_F(Basic, ExpressionWidthsAndOperators) {
  // A marks "width of A's range"; with a as 8 bits and b as 12, binary arithmetic and bitwise ops
  // take a's 8 bits, not the wider operand's.
  constexpr int A = -1;
  const OpRow rows[] = {
      {LogicOp::BitwiseAnd, A, 0, 0},  {LogicOp::BitwiseOr, A, 0, 0},   {LogicOp::BitwiseXor, A, 0, 0},
      {LogicOp::BitwiseInvr, 0, A, 0}, {LogicOp::BitwiseShl, A, 0, 0},  {LogicOp::BitwiseShr, A, 0, 0},
      {LogicOp::LogicalAnd, 1, 0, 0},  {LogicOp::LogicalOr, 1, 0, 0},   {LogicOp::LogicalNot, 0, 1, 0},
      {LogicOp::RelationEq, 1, 0, 0},  {LogicOp::RelationNeq, 1, 0, 0}, {LogicOp::RelationLe, 1, 0, 0},
      {LogicOp::RelationLeq, 1, 0, 0}, {LogicOp::RelationGe, 1, 0, 0},  {LogicOp::RelationGeq, 1, 0, 0},
      {LogicOp::RelationSlt, 1, 0, 0}, {LogicOp::RelationSgt, 1, 0, 0}, {LogicOp::ArithPlus, A, 0, 0},
      {LogicOp::ArithMinus, A, 0, 0},  {LogicOp::ArithMul, A, 0, 0},    {LogicOp::ArithDiv, A, 0, 0},
      {LogicOp::ArithDivr, A, 0, 0},   {LogicOp::ExtendBit, 0, 0, 12},  {LogicOp::SliceBit, 0, A, 0},
      {LogicOp::Assign, 0, 0, 0},      {LogicOp::Dummy, 0, 0, 0},
  };
  // The table must cover every operator, so a new LogicOp without a row fails here.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(kLogicOpCount));
  HcpIdent a = m.make_wire(true, "a", 8);
  HcpIdent b = m.make_wire(true, "b", 12);
  // check expects the refusal message for a 0 entry; otherwise it expects no abort and the stated
  // width, 8 for A.
  auto check = [&](int expect, auto make, const std::string& refusal) {
    if (expect == 0) {
      EXPECT_EQ(abort_text(make), refusal);
      return;
    }
    HcpIdent x;
    EXPECT_EQ(abort_text([&] { x = make(); }), "<no abort>");
    EXPECT_EQ(hcp<Expression>(x).bit_width, expect == A ? 8 : expect);
  };
  for (const OpRow& r : rows) {
    const std::string name(variant_name(r.op));
    SCOPED_TRACE(name);
    // Each constructor's refusal names itself and the operator's variant name.
    check(r.binary, [&] { return m.make_expression(true, "x", r.op, a, b, std::nullopt, std::nullopt); },
          "Expression::new — unsupported op " + name + " for this constructor");
    check(r.single, [&] { return m.make_expression_single(true, "x", r.op, a, std::nullopt); },
          "Expression::new_single_operand — unsupported op " + name + " for this constructor");
    check(r.extend, [&] { return m.make_expression_constant(true, "x", r.op, a, 12, std::nullopt); },
          "Expression::new_with_const — unsupported op " + name + " for this constructor");
  }
}

// Stored ranges are resolved: a {2, 6} slice of a gives 4 bits for ArithPlus and keeps a_slice {2,
// 6}, while a missing slice on b becomes its whole range {0, 12}. SliceBit stores no second
// operand, ExtendBit stores the constant as c and as bit_width, and an empty expression has no
// operator or operands, only its width.
TEST_F(Basic, ExpressionStoresResolvedOperandRanges) {
  HcpIdent a = m.make_wire(true, "a", 16);
  HcpIdent b = m.make_wire(true, "b", 12);
  const Expression& plus =
      hcp<Expression>(m.make_expression(true, "p", LogicOp::ArithPlus, a, b, Slice{2, 6}, std::nullopt));
  EXPECT_EQ(plus.bit_width, 4);
  EXPECT_EQ(plus.a, a);
  EXPECT_EQ(plus.b, b);
  EXPECT_EQ(plus.a_slice, (Slice{2, 6}));
  EXPECT_EQ(plus.b_slice, (Slice{0, 12}));
  EXPECT_EQ(plus.op, LogicOp::ArithPlus);
  EXPECT_FALSE(plus.c.has_value());

  const Expression& sl = hcp<Expression>(m.make_expression_single(true, "s", LogicOp::SliceBit, a, Slice{2, 6}));
  EXPECT_EQ(sl.bit_width, 4);
  EXPECT_FALSE(sl.b.has_value());
  EXPECT_FALSE(sl.b_slice.has_value());

  const Expression& ext =
      hcp<Expression>(m.make_expression_constant(true, "e", LogicOp::ExtendBit, b, 20, Slice{0, 1}));
  EXPECT_EQ(ext.bit_width, 20);
  EXPECT_EQ(ext.c, 20);
  EXPECT_EQ(ext.a_slice, (Slice{0, 1}));
  EXPECT_FALSE(ext.b.has_value());

  const Expression& empty = hcp<Expression>(m.make_expression_empty(false, "pseudo", 5));
  EXPECT_FALSE(empty.op.has_value());
  EXPECT_FALSE(empty.a.has_value());
  EXPECT_FALSE(empty.b.has_value());
  EXPECT_FALSE(empty.a_slice.has_value());
  EXPECT_EQ(empty.bit_width, 5);
}

TEST_F(Basic, InvalidOperandSliceMeansTheWholeOperand) {
  HcpIdent a = m.make_wire(true, "a", 16);
  // A default slice, a reversed one, an empty one and one with a negative start are each treated
  // as the whole 16-bit operand by all three constructors.
  for (Slice s : {Slice{}, Slice{6, 2}, Slice{3, 3}, Slice{-1, 4}}) {
    SCOPED_TRACE(s.debug_text());
    const Expression& two = hcp<Expression>(m.make_expression(true, "x", LogicOp::BitwiseXor, a, a, s, s));
    EXPECT_EQ(two.bit_width, 16);
    EXPECT_EQ(two.a_slice, (Slice{0, 16}));
    EXPECT_EQ(two.b_slice, (Slice{0, 16}));
    EXPECT_EQ(hcp<Expression>(m.make_expression_single(true, "x", LogicOp::BitwiseInvr, a, s)).bit_width, 16);
    EXPECT_EQ(hcp<Expression>(m.make_expression_constant(true, "x", LogicOp::ExtendBit, a, 20, s)).a_slice,
              (Slice{0, 16}));
  }
}

TEST_F(Basic, RegisterReset) {
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent v = m.make_val(true, "v", 8, 3);
  HcpIdent w = m.make_wire(true, "w", 8);
  // The kind check comes first, so a wrong kind aborts without changing the value passed in.
  EXPECT_EQ(abort_text([&] { m.set_reg_reset(w, v); }), "set_reg_reset: expected REG, got WIRE");
  EXPECT_FALSE(hcp<Wire>(w).default_val.has_value()) << "an unrelated component is never changed";
  m.set_reg_reset(r, v);
  EXPECT_EQ(hcp<Reg>(r).reset_val, v);
  EXPECT_EQ(hcp<Reg>(r).reset_clk_mode, ClockMode::PosEdge);
  // A reset value can be set once; the second call aborts and the first value stays.
  EXPECT_EQ(abort_text([&] { m.set_reg_reset(r, w); }), "reset_val is set already");
  EXPECT_EQ(hcp<Reg>(r).reset_val, v);
}

// set_wire_default refuses a non-wire and a second value; disable_wire_default refuses a wire that
// already has a value and leaves it enabled, and a disabled wire refuses later values.
TEST_F(Basic, WireDefault) {
  HcpIdent w = m.make_wire(true, "w", 8);
  HcpIdent v = m.make_val(true, "v", 8, 3);
  HcpIdent r = m.make_reg(true, "r", 8);
  EXPECT_EQ(abort_text([&] { m.set_wire_default(r, v); }), "set_wire_default: expected WIRE, got REG");
  EXPECT_FALSE(hcp<Reg>(r).reset_val.has_value());
  m.set_wire_default(w, v);
  EXPECT_EQ(hcp<Wire>(w).default_val, v);
  EXPECT_EQ(abort_text([&] { m.set_wire_default(w, v); }), "default_val is set already");
  EXPECT_EQ(abort_text([&] { m.disable_wire_default(w); }), "cannot disable default on a wire with a default_val");
  EXPECT_TRUE(hcp<Wire>(w).default_enabled);

  HcpIdent clk = m.make_wire(false, "clk", 1);
  m.disable_wire_default(clk);
  EXPECT_FALSE(hcp<Wire>(clk).default_enabled);
  EXPECT_EQ(abort_text([&] { m.set_wire_default(clk, v); }), "cannot set default_val on a no-default wire");
  EXPECT_EQ(abort_text([&] { m.disable_wire_default(r); }), "disable_wire_default: expected WIRE, got REG");
}

TEST_F(Basic, ResetBuilder) {
  HcpIdent clk = m.make_wire(false, "clk", 1);
  HcpIdent rst = m.make_wire(false, "mrst", 1);
  HcpIdent r = m.make_reg(true, "r", 8);
  // Without a reset value try_build_reset builds nothing, so has_built_reset stays false.
  m.take_hcp(r).as<Reg>().try_build_reset(clk, rst, m);
  EXPECT_FALSE(hcp<Reg>(r).has_built_reset());
  HcpIdent v = m.make_val(true, "v", 6, 3);
  m.set_reg_reset(r, v);
  // The reset is implied, not stored, but draws the numbers of its two events.
  const uint64_t before = GLOBAL_MODEL_ID.load();
  m.take_hcp(r).as<Reg>().try_build_reset(clk, rst, m);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before + 2);
  EXPECT_TRUE(pool(r).empty());
  const Reg& reg = hcp<Reg>(r);
  ASSERT_TRUE(reg.has_built_reset());
  EXPECT_EQ(reg.reset_rst(), rst);
  EXPECT_EQ(reg.reset_at, 0u);
  // The leaf event is made on request: reset priority, posedge on clk, source v over its own 6
  // bits into all 8 destination bits, as the existing note says no width check is made.
  const UeBasic leaf = reg.reset_leaf(m);
  EXPECT_EQ(leaf.common.priority, DEFAULT_UE_PRI_RST);
  EXPECT_EQ(leaf.common.clk_mode, ClockMode::PosEdge);
  EXPECT_EQ(leaf.common.clk_src_i, clk);
  EXPECT_EQ(leaf.src, v);
  EXPECT_EQ(leaf.des_slice, (Slice{0, 8}));
  EXPECT_EQ(leaf.src_slice, (Slice{0, 6})) << "no width comparison";
  HcpList deps;
  m.get_hcp_assign(r).gather_dep_hcps(m, deps);
  // Dependencies come out in the order reset signal, reset value, clock.
  EXPECT_EQ(deps, (HcpList{rst, v, clk}));
  // Routing rewrites what the reset reads.
  HcpIdent rst2 = m.make_wire(false, "mrst2", 1);
  HcpIdent v2 = m.make_val(true, "v2", 6, 3);
  // The map renames the reset signal and value; clk is not in it, so the leaf still uses clk as
  // its clock source.
  remap_hcp_dep_hcps(m, r, HcpMap{{rst, rst2}, {v, v2}});
  EXPECT_EQ(hcp<Reg>(r).reset_rst(), rst2);
  EXPECT_EQ(hcp<Reg>(r).reset_val, v2);
  EXPECT_EQ(hcp<Reg>(r).reset_leaf(m).common.clk_src_i, clk);
}

// reset_at is the built reset's place in the event order: two events come before the build, so it
// is first 2.
TEST_F(Basic, ResetStandsWhereItsEventWouldBeSorted) {
  HcpIdent clk = m.make_wire(false, "clk", 1);
  HcpIdent rst = m.make_wire(false, "mrst", 1);
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent v = m.make_val(true, "v", 8, 3);
  m.set_reg_reset(r, v);
  // Each event reads v over all 8 bits at the given priority on the posedge of clk.
  auto event = [&](int32_t priority) {
    m.take_hcp(r).add_update_event(m.make_ue_basic(v, 0, 8, 0, 8, priority, ClockMode::PosEdge, false, clk));
  };
  // Appended before the reset: one of its own priority and one below; after it: one of each again.
  event(DEFAULT_UE_PRI_RST);
  event(20);
  m.take_hcp(r).as<Reg>().try_build_reset(clk, rst, m);
  EXPECT_EQ(hcp<Reg>(r).reset_at, 2u);
  event(DEFAULT_UE_PRI_RST);
  event(30);
  sort_hcp_events(m, r);
  // Sorted: 20, 30, RST (before the reset), reset, RST (after it).
  EXPECT_EQ(hcp<Reg>(r).reset_at, 3u);
  sort_hcp_events(m, r);
  EXPECT_EQ(hcp<Reg>(r).reset_at, 3u) << "sorting again keeps the place";
}

// With no default value, try_build_default installs one event from a new 8-bit zero Val named from
// the wire plus "_DEFAULT_ZERO", at the minimum priority and clock-free. A set value is used at
// the fallback priority instead, a disabled wire gets no event, and a value wider than the wire
// aborts on the size assertion.
TEST_F(Basic, DefaultBuilder) {
  HcpIdent w = m.make_wire(true, "w", 8);
  m.take_hcp(w).as<Wire>().try_build_default(m);
  ASSERT_EQ(pool(w).size(), 1u);
  const UeBasic& zero = ue<UeBasic>(pool(w)[0]);
  EXPECT_EQ(zero.common.priority, DEFAULT_UE_PRI_MIN);
  EXPECT_EQ(zero.common.clk_mode, ClockMode::ClkFree);
  EXPECT_EQ(zero.src.ident_base.get_rel_name(), cat(w.ident_base.get_abs_name(), "_DEFAULT_ZERO"));
  EXPECT_FALSE(zero.src.ident_base.is_user_com);
  EXPECT_EQ(hcp<Val>(zero.src).bit_width, 8);
  EXPECT_EQ(hcp<Val>(zero.src).value.limbs, (InlineFirstVec<uint64_t>{0}));
  EXPECT_EQ(zero.des_slice, (Slice{0, 8}));

  HcpIdent d = m.make_wire(true, "d", 8);
  HcpIdent v = m.make_val(true, "v", 8, 3);
  m.set_wire_default(d, v);
  m.take_hcp(d).as<Wire>().try_build_default(m);
  EXPECT_EQ(ue<UeBasic>(pool(d)[0]).src, v);
  EXPECT_EQ(ue<UeBasic>(pool(d)[0]).common.priority, DEFAULT_UE_PRI_FALLBACK);

  HcpIdent off = m.make_wire(true, "off", 1);
  m.disable_wire_default(off);
  m.take_hcp(off).as<Wire>().try_build_default(m);
  EXPECT_TRUE(pool(off).empty());

  HcpIdent narrow = m.make_wire(true, "narrow", 4);
  m.set_wire_default(narrow, v);
  EXPECT_EQ(abort_text([&] { m.take_hcp(narrow).as<Wire>().try_build_default(m); }),
            "assertion failed: self.is_size_in_range_rel(b.get_size())");
}

// An IoWire made with an agent source draws two identifiers and builds its driver event on
// request; without one it draws one.
TEST_F(Basic, IoWireImpliesTheEventOfItsAgentSource) {
  HcpIdent agent = m.make_reg(true, "agent", 6);
  // The implied event still draws its number, as a stored one did.
  const uint64_t before = GLOBAL_MODEL_ID.load();
  IoWire w = IoWire::new_opt_src(false, "io", false, 6, agent, agent, m);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before + 2);
  EXPECT_EQ(w.ident.hw_type, HwComponentType::IoWire);
  EXPECT_EQ(w.ident.sensitive_type, SensitiveType::Combinational);
  EXPECT_FALSE(w.has_port_name());
  ASSERT_TRUE(w.has_driver());
  // The driver event copies the agent over all 6 bits at the internal minimum priority, clock-free
  // and with no clock source.
  const UeBasic e = w.driver_event();
  EXPECT_EQ(e.src, agent);
  EXPECT_EQ(e.des_slice, (Slice{0, 6}));
  EXPECT_EQ(e.src_slice, (Slice{0, 6}));
  EXPECT_EQ(e.common.priority, DEFAULT_UE_PRI_INTERNAL_MIN);
  EXPECT_EQ(e.common.clk_mode, ClockMode::ClkFree);
  EXPECT_FALSE(e.common.clk_src_i.has_value());
  const uint64_t unbound = GLOBAL_MODEL_ID.load();
  // With the last source argument absent the wire has no driver and driver_event aborts.
  const IoWire in = IoWire::new_opt_src(false, "in", true, 6, agent, std::nullopt, m);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), unbound + 1);
  EXPECT_FALSE(in.has_driver());
  EXPECT_EQ(abort_text([&] { in.driver_event(); }), "IoWire: agent_src_signal_i is None");
  // An 8-bit wire with a 6-bit agent is refused when constructed.
  EXPECT_EQ(abort_text([&] { IoWire::new_opt_src(false, "wide", false, 8, agent, agent, m); }),
            "IoWire: the agent source must be as wide as the wire");
}

}  // namespace
}  // namespace velquin::test
