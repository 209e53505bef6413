// Wide constants: from_limbs cuts or extends the given words to the width.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "util/math/vary_val.hpp"

namespace velquin {
namespace {

// Each case gives the words handed to from_limbs, the width asked for and the words the value must
// hold afterwards; `what` is only a label.
struct FromLimbsCase {
  const char* what;
  std::vector<uint64_t> given;
  uint32_t width;
  std::vector<uint64_t> expected;
};
// gtest finds this overload by argument-dependent lookup and prints the label in test names and
// failure messages instead of a byte dump of the struct.
void PrintTo(const FromLimbsCase& c, std::ostream* os) { *os << c.what; }

class FromLimbs : public testing::TestWithParam<FromLimbsCase> {};

TEST_P(FromLimbs, KeepsExactlyTheWordsOfTheWidth) {
  const FromLimbsCase& c = GetParam();
  VaryVal v = VaryVal::from_limbs(c.given, c.width);
  // Copying the limbs into a std::vector lets them be compared with the expected list whatever
  // container type `limbs` is.
  EXPECT_EQ(std::vector<uint64_t>(v.limbs.begin(), v.limbs.end()), c.expected);
  EXPECT_EQ(v.bit_width, c.width);
}

// Every one of the 64 bits set, so any bit the width cuts off shows up as a changed word.
constexpr uint64_t kOnes = ~uint64_t{0};

// The number of words kept is the width rounded up to whole 64-bit words, and the top word is
// masked to the bits left over: 100 bits is one full word plus 36 bits, so the second word becomes
// 2^36 - 1, while widths 64 and 128 keep every bit of their words.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromLimbs,
    testing::Values(FromLimbsCase{"top word reduced to its one bit", {kOnes, kOnes}, 65, {kOnes, 1}},
                    FromLimbsCase{"missing words are zero", {}, 130, {0, 0, 0}},
                    FromLimbsCase{"extra words dropped", {1, 2, 3}, 64, {1}},
                    FromLimbsCase{"width 0 has no words", {7}, 0, {}},
                    FromLimbsCase{"bits above the width cleared", {0xff}, 4, {0xf}},
                    FromLimbsCase{"multiple of 64 keeps every bit", {kOnes, 3}, 128, {kOnes, 3}},
                    FromLimbsCase{"100 one-bits", {kOnes, kOnes}, 100, {kOnes, (uint64_t{1} << 36) - 1}},
                    FromLimbsCase{"72 bits from one word", {5}, 72, {5, 0}}));

TEST(VaryVal, EqualityComparesWordsAndWidth) {
  // 0x101 cut to 8 bits leaves 0x01, so the two values match; the same word at widths 8 and 9 must
  // differ, so the width is part of equality.
  EXPECT_EQ(VaryVal::from_limbs(std::vector<uint64_t>{1}, 8), VaryVal::from_limbs(std::vector<uint64_t>{0x101}, 8));
  EXPECT_NE(VaryVal::from_limbs(std::vector<uint64_t>{1}, 8), VaryVal::from_limbs(std::vector<uint64_t>{1}, 9));
}

}  // namespace
}  // namespace velquin
