// Bit slices, logic operators and clock modes.
#include <gtest/gtest.h>

#include <ostream>

#include "model/common/logic_op.hpp"
#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"

namespace velquin {
namespace {

// One slice with its expected validity and size. size is stop minus start even for an invalid
// slice, so {5,2} gives -3.
struct SliceCase {
  Slice slice;
  bool valid;
  int32_t size;
};
// Lets gtest name a failing parameter by the slice's debug text instead of its raw bytes.
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.slice.debug_text(); }

class SliceValidity : public testing::TestWithParam<SliceCase> {};

TEST_P(SliceValidity, ValidWhenStartIsNonNegativeAndBelowStop) {
  const SliceCase& c = GetParam();
  EXPECT_EQ(c.slice.is_valid(), c.valid);
  EXPECT_EQ(c.slice.size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliceValidity,
                         testing::Values(SliceCase{Slice{0, 1}, true, 1}, SliceCase{Slice{2, 5}, true, 3},
                                         SliceCase{Slice{3, 3}, false, 0}, SliceCase{Slice{-1, 4}, false, 5},
                                         SliceCase{Slice{5, 2}, false, -3}, SliceCase{Slice{}, false, 0}));

TEST(Slice, DefaultIsTheWholeSignal) {
  Slice s;
  EXPECT_EQ(s.start, -1);
  EXPECT_EQ(s.stop, -1);
  // or_whole keeps a valid slice and replaces any invalid one, such as the empty {3,3}, with
  // 0..width.
  EXPECT_EQ(s.or_whole(8), (Slice{0, 8}));
  EXPECT_EQ((Slice{3, 3}).or_whole(8), (Slice{0, 8}));
  EXPECT_EQ((Slice{2, 5}).or_whole(8), (Slice{2, 5}));
}

TEST(Slice, FitsWhenStopIsWithinTheWidth) {
  EXPECT_TRUE((Slice{0, 8}).fits(8));
  EXPECT_FALSE((Slice{0, 9}).fits(8));
  // An empty slice never fits, even though its stop is within the width.
  EXPECT_FALSE((Slice{4, 4}).fits(8));
}

TEST(Slice, DiagnosticForm) { EXPECT_EQ((Slice{2, 5}).debug_text(), "Slice { start: 2, stop: 5 }"); }

TEST(LogicOp, ConstructorsAcceptTwentyBinaryAndTwoUnaryOperators) {
  int binary = 0;
  int unary = 0;
  // Walks every value below kLogicOpCount. No operator may be both binary and unary.
  for (int i = 0; i < kLogicOpCount; ++i) {
    LogicOp op = static_cast<LogicOp>(i);
    binary += is_binary_op(op);
    unary += is_unary_op(op);
    EXPECT_FALSE(is_binary_op(op) && is_unary_op(op)) << variant_name(op);
  }
  EXPECT_EQ(binary, 20);
  EXPECT_EQ(unary, 2);
  EXPECT_TRUE(is_unary_op(LogicOp::BitwiseInvr));
  EXPECT_TRUE(is_unary_op(LogicOp::LogicalNot));
  // These four operators belong to neither group.
  for (LogicOp op : {LogicOp::ExtendBit, LogicOp::SliceBit, LogicOp::Assign, LogicOp::Dummy})
    EXPECT_FALSE(is_binary_op(op) || is_unary_op(op)) << variant_name(op);
}

TEST(LogicOp, ValuesAndNames) {
  EXPECT_EQ(static_cast<int>(LogicOp::RelationLe), 11);
  EXPECT_EQ(variant_name(LogicOp::RelationLe), "RelationLe");
  EXPECT_EQ(static_cast<int>(LogicOp::Dummy), 25);
  EXPECT_EQ(variant_name(LogicOp::Dummy), "Dummy");
  EXPECT_EQ(variant_name(LogicOp::BitwiseAnd), "BitwiseAnd");
}

TEST(ClockMode, EdgeModesAndNames) {
  EXPECT_TRUE(is_edge(ClockMode::PosEdge));
  EXPECT_TRUE(is_edge(ClockMode::NegEdge));
  EXPECT_FALSE(is_edge(ClockMode::ClkFree));
  EXPECT_FALSE(is_edge(ClockMode::Amt));
  EXPECT_EQ(static_cast<int>(ClockMode::Amt), 4);
  EXPECT_EQ(variant_name(ClockMode::ClkUnused), "ClkUnused");
}

}  // namespace
}  // namespace velquin
