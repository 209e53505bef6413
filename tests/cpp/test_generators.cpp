// The combinational generators: what each makes, its names and widths, and
// the mistakes it refuses before making anything.
#include <gtest/gtest.h>

#include "model/model_arena.hpp"
#include "test_support.hpp"

namespace velquin {
namespace {

// The constructor sets and tracks top at com init, so every generator call in these tests makes
// its components in top.
struct GenFixture : ::testing::Test {
  ModelArena m;
  // `m` is declared before `top`, so it is already constructed when `top`'s initializer calls
  // `mk_module`.
  ModuleIdent top = m.mk_module("top");
  GenFixture() {
    m.set_top_module(top);
    m.track_module_at_com_init(top);
  }
  // These accessors read a component straight from its store by arena handle and global id.
  const Expression& expr(const HcpIdent& e) {
    return m.expressions.get(e.ident_base.arena_handle, e.ident_base.global_id);
  }
  const Val& val(const HcpIdent& v) { return m.vals.get(v.ident_base.arena_handle, v.ident_base.global_id); }
  std::string name_of(const HcpIdent& h) { return std::string(h.ident_base.get_rel_name()); }
  // Components and blocks made so far.
  size_t made() { return m.expressions.size() + m.vals.size() + m.wires.size() + m.fb_zero_cond_ifs.size(); }
};

// Five 4-bit terms folded with XOR. Pairs form from the front, (t0,t1) and (t2,t3), and those two
// pairs then combine. The odd t4 is left over and becomes the root's right operand.
TEST_F(GenFixture, BalancedFoldPairsFromTheFront) {
  std::vector<SliceTerm> t;
  for (int i = 0; i < 5; ++i) t.push_back({m.make_wire(true, cat("t", i), 4), std::nullopt});
  const HcpIdent root = m.fold_balanced("f", t, LogicOp::BitwiseXor);
  // ((t0 t1) (t2 t3)) t4
  const Expression& r = expr(root);
  // The root's name is the prefix plus `_t`.
  EXPECT_EQ(name_of(root), "f_t");
  EXPECT_EQ(*r.b, t[4].sig);
  const Expression& left = expr(*r.a);
  // `left.a` is the (t0,t1) node, whose left operand is t0. `left.b` is the (t2,t3) node, whose
  // right operand is t3.
  EXPECT_EQ(expr(*left.a).a, t[0].sig);
  EXPECT_EQ(expr(*left.b).b, t[3].sig);
  EXPECT_EQ(r.bit_width, 4);
}

TEST_F(GenFixture, AnyOf) {
  const HcpIdent a = m.make_wire(true, "a", 1), b = m.make_wire(true, "b", 8);
  // A single term yields no signal at all.
  EXPECT_FALSE(m.gen_any_of("one", {{a, std::nullopt}}).sig.has_value());
  // An empty term list yields a constant that carries the given name unchanged.
  const HcpIdent none = *m.gen_any_of("none", {}).sig;
  EXPECT_EQ(none.hw_type, HwComponentType::Val);
  EXPECT_EQ(name_of(none), "none");
  // An empty slice reads the whole term, not a reversed part-select.
  const HcpIdent any = *m.gen_any_of("any", {{a, std::nullopt}, {b, Slice{5, 5}}}).sig;
  // Two terms are joined by a logical OR, which is 1 bit wide whatever the term widths.
  EXPECT_EQ(expr(any).op, LogicOp::LogicalOr);
  EXPECT_EQ(expr(any).b_slice, (Slice{0, 8}));
  EXPECT_EQ(expr(any).bit_width, 1);
}

// The sum width is the bits needed for the largest possible sum. Three 1-bit terms give at most 3,
// so 2 bits. Four 1-bit terms give 4, so 3 bits. Two 3-bit terms give 14, so 4 bits. An explicit
// width overrides all of this.
TEST_F(GenFixture, SumCountWidths) {
  auto terms = [&](size_t n, int32_t width) {
    std::vector<SliceTerm> t;
    for (size_t i = 0; i < n; ++i) t.push_back({m.make_wire(true, "b", width), std::nullopt});
    return t;
  };
  struct Row {
    size_t n;
    int32_t term_width;
    std::optional<int32_t> width;
    int32_t expected;
  };
  const Row rows[] = {
      {3, 1, std::nullopt, 2}, {4, 1, std::nullopt, 3}, {2, 3, std::nullopt, 4}, {1, 1, std::nullopt, 1},
      {5, 100, std::nullopt, 103}, {5, 101, std::nullopt, 104},  // wide terms: f + ceil(log2 n)
      {4, 1, 9, 9},
  };
  // Each row makes fresh terms, so the rows do not share signals.
  for (const Row& row : rows) {
    const HcpIdent s = *m.gen_sum_cnt("s", terms(row.n, row.term_width), row.width).sig;
    EXPECT_EQ(m.hcp_width_of(s), row.expected) << row.n << "x" << row.term_width;
    // With one term there is nothing to add, so the result is that term extended to the width.
    if (row.n == 1) {
      EXPECT_EQ(expr(s).op, LogicOp::ExtendBit);  // the single term's extension
      EXPECT_EQ(name_of(s), "s_ext");
    }
  }
}

// A rotate of h bits is built as (x << k) | (x >> (h - k)), where k is the left amount reduced mod
// h. A right rotation becomes a left one by h minus that amount. An amount that reduces to 0 makes
// nothing.
TEST_F(GenFixture, RotateConstantsAndRange) {
  const HcpIdent x = m.make_wire(true, "x", 8);
  struct Row {
    RotateDir dir;
    int64_t amount;
    std::optional<int32_t> width;
    int64_t k;  // 0: nothing made
  };
  const Row rows[] = {
      {RotateDir::Left, 10, std::nullopt, 2},      {RotateDir::Right, 1, std::nullopt, 7},
      {RotateDir::Left, -1, std::nullopt, 7},      {RotateDir::Left, 8, std::nullopt, 0},
      {RotateDir::Right, INT64_MIN, std::nullopt, 0},  // 2^63 is a multiple of 8
      {RotateDir::Right, INT64_MIN, 3, 1},             // a right rotation by the most negative amount
      {RotateDir::Left, 5, 4, 1},
  };
  for (const Row& row : rows) {
    // No slice is given, so the rotate works on the low h bits of x. h is the requested width, or
    // x's 8 bits.
    GenOutcome out = m.gen_rotate(row.dir, "r", x, std::nullopt, row.amount, row.width);
    ASSERT_FALSE(out.error);
    // The loop recomputes k below. `row.k` only marks the rows where nothing is expected.
    if (row.k == 0) {
      EXPECT_FALSE(out.sig.has_value());
      continue;
    }
    const Expression& orr = expr(*out.sig);
    const Expression& shl = expr(*orr.a);
    const Expression& shr = expr(*orr.b);
    const int32_t h = row.width.value_or(8);
    // C++ `%` keeps the sign of the dividend, so it is wrapped back into [0, h). For Left -1 on 8
    // bits this gives ((-1 % 8) + 8) % 8 = 7.
    const int64_t left = ((row.amount % h) + h) % h;
    // For Right 1 on 8 bits, left is 1 and k is (8 - 1) % 8 = 7. The outer `% h` maps left 0 to k
    // 0, not h.
    const int64_t k = row.dir == RotateDir::Left ? left : (h - left) % h;
    // The shift amount is a constant; its low limb holds the value.
    EXPECT_EQ(static_cast<int64_t>(val(*shl.b).value.limbs[0]), k);
    EXPECT_EQ(static_cast<int64_t>(val(*shr.b).value.limbs[0]), h - k);
    EXPECT_EQ(name_of(*orr.a), "r_shl");
    EXPECT_EQ(name_of(*orr.b), "r_shr");
    // Both shifts read the low h bits; the result is h bits wide.
    EXPECT_EQ(shl.a_slice, (Slice{0, h}));
    EXPECT_EQ(shr.a_slice, (Slice{0, h}));
    EXPECT_EQ(orr.bit_width, h);
  }
}

// Every row but one is refused. The refusal's text must match exactly, and the row must make no
// component or block.
TEST_F(GenFixture, MistakesMakeNothing) {
  const HcpIdent x = m.make_wire(true, "x", 8), c = m.make_wire(true, "c", 4), zero = m.make_wire(true, "z", 0);
  const size_t before = made();
  struct Row {
    // Each row's call returns only the error part of the generator's outcome.
    std::function<std::optional<std::string>()> run;
    const char* msg;
  };
  const Row rows[] = {
      {[&] { return m.gen_sum_cnt("s", {}, std::nullopt).error; }, "sum_cnt of no signals has no width — pass at least one"},
      {[&] { return m.gen_sum_cnt("s", {{x, std::nullopt}}, 0).error; }, "sum_cnt needs a width >= 1, got 0"},
      {[&] { return m.gen_sum_cnt("s", {{x, Slice{4, 9}}}, std::nullopt).error; },
       "slice Slice { start: 4, stop: 9 } does not fit signal of width 8"},
      {[&] { return m.gen_any_of("a", {{x, std::nullopt}, {x, Slice{8, 9}}}).error; },
       "slice Slice { start: 8, stop: 9 } does not fit signal of width 8"},
      {[&] { return m.gen_rotate(RotateDir::Left, "r", x, std::nullopt, 1, 0).error; }, "rotate_left needs a width >= 1, got 0"},
      {[&] { return m.gen_rotate(RotateDir::Right, "r", x, Slice{2, 4}, 1, 3).error; },
       "rotate_right width 3 exceeds the signal's 2 bits — a rotate is only a rotate over bits that are there"},
      {[&] { return m.gen_rotate(RotateDir::Left, "r", zero, std::nullopt, 1, std::nullopt).error; },
       "rotate_left needs a signal of at least 1 bit, got 0"},
      {[&] { return m.gen_mux("m", c, std::nullopt, {x, std::nullopt}, {x, std::nullopt}, std::nullopt).error; },
       "cond must be 1-bit, got 4 (slice the cond variable down to one bit)"},
      {[&] { return m.gen_mux("m", c, Slice{3, 6}, {x, std::nullopt}, {x, std::nullopt}, std::nullopt).error; },
       "cond slice Slice { start: 3, stop: 6 } does not fit cond variable of width 4"},
      {[&] { return m.gen_mux("m", c, Slice{2, 3}, {x, Slice{0, 9}}, {x, std::nullopt}, std::nullopt).error; },
       "slice Slice { start: 0, stop: 9 } does not fit signal of width 8"},
      {[&] { return m.gen_mux("m", c, Slice{2, 3}, {x, Slice{}}, {x, std::nullopt}, std::nullopt).error; },
       nullptr},  // an invalid slice reads the whole signal
      {[&] { return m.gen_mux("m", c, Slice{2, 3}, {zero, std::nullopt}, {x, std::nullopt}, std::nullopt).error; },
       "mux needs a width >= 1, got 0"},
  };
  for (const Row& row : rows) {
    const size_t count = made();
    // The count is taken per row, so a refused row is compared only against the state right before
    // it.
    const std::optional<std::string> err = row.run();
    // The row with no message expects success. It is the one that makes components, which the
    // final check relies on.
    if (!row.msg) {
      EXPECT_FALSE(err.has_value());
      continue;
    }
    EXPECT_EQ(err.value_or("<none>"), row.msg);
    EXPECT_EQ(made(), count) << row.msg;
  }
  // The accepted mux row did make components, so the per-row counts are not trivially equal.
  EXPECT_GT(made(), before);
}

// The 1-bit condition is sliced from bit 2 of c. The result takes the wider branch's 8 bits, the
// exact-width true branch is `Exact`, and the 4-bit false branch is zero-extended.
TEST_F(GenFixture, MuxIsAZeroCycleIfElse) {
  const HcpIdent c = m.make_wire(true, "c", 4), t = m.make_wire(true, "t", 8), f = m.make_wire(true, "f", 4);
  // A mux is built from flow blocks, so top is also tracked at flow init before the call.
  m.track_module_at_flow_init(top);
  MuxOutcome out = m.gen_mux("m", c, Slice{2, 3}, {t, std::nullopt}, {f, std::nullopt}, std::nullopt);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(m.hcp_width_of(*out.wire), 8);
  EXPECT_EQ(out.true_report.resize, ResizeKind::Exact);
  EXPECT_EQ(out.false_report.resize, ResizeKind::ZeroExtended);
  // The if block waits, lazily closed, for more branches; its else joined it.
  ASSERT_EQ(m.flow_block_stack.size(), 1u);
  const FlowBlockIdent zif = m.flow_block_stack.back().block;
  EXPECT_EQ(zif.block_type, FlowBlockType::ZeroCondIf);
  EXPECT_EQ(zif.ident_base.get_rel_name(), "m_zif");
  const FlowBlockZeroCondIf& b = m.fb_zero_cond_ifs.get(zif.ident_base.arena_handle, zif.ident_base.global_id);
  EXPECT_EQ(name_of(b.cond_i), "m_zif_CONDSLICE");
  ASSERT_EQ(b.base.con_blocks_i.size(), 1u);
  EXPECT_EQ(b.base.con_blocks_i[0].ident_base.get_rel_name(), "m_zelse");
  // Finalizing the procedure closes the open if block, and it becomes the module's only flow
  // block.
  m.finalize_flow_procedure();
  EXPECT_EQ(m.get_module(top).flow_blocks_i, std::vector<FlowBlockIdent>{zif});
}

}  // namespace
}  // namespace velquin
