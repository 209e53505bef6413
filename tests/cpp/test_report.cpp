// The design summary's wide counts; the summary itself is tested from Python
// against emitted files.
#include <gtest/gtest.h>

#include <vector>

#include "backends/verilog/report.hpp"

namespace velquin::test {
namespace {

struct WideCase {
  std::vector<std::pair<uint64_t, uint32_t>> adds;  // value, shift
  std::vector<uint64_t> limbs;
};

TEST(WideCount, SumsShiftedValuesWithCarriesAcrossLimbs) {
  const uint64_t max31 = (uint64_t{1} << 31) - 1;
  const WideCase cases[] = {
      {{}, {}},
      {{{0, 5}}, {}},
      {{{8, 4}}, {128}},
      {{{3, 64}}, {0, 3}},
      {{{5, 62}}, {uint64_t{1} << 62, 1}},
      {{{8, 1024}, {8, 1024}}, [] {
         std::vector<uint64_t> l(17, 0);
         l[16] = 16;
         return l;
       }()},
      // (2^31 - 1) << 33 twice overflows the low limb.
      {{{max31, 33}, {max31, 33}}, {~uint64_t{0} << 34, 1}},
      // A carry that runs through full limbs into a new one.
      {{{~uint64_t{0}, 0}, {~uint64_t{0}, 64}, {1, 0}}, {0, 0, 1}},
  };
  for (const WideCase& c : cases) {
    WideCount w;
    for (const auto& [value, shift] : c.adds) w.add_shifted(value, shift);
    EXPECT_EQ(w.limbs, c.limbs);
  }
}

}  // namespace
}  // namespace velquin::test
