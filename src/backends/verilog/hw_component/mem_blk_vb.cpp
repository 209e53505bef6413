#include "backends/verilog/hw_component/mem_blk_vb.hpp"

#include <cstdio>
#include <vector>

namespace velquin {

std::string mem_depth_text(int32_t index_width) {
  if (index_width <= 0) return "0";
  if (index_width < 64) return std::to_string((uint64_t{1} << index_width) - 1);
  // 2^index_width in base-10^9 limbs, least significant first, doubled up to
  // 29 bits at a time (a limb times 2^29 stays below 2^64).
  constexpr uint64_t kBase = 1000000000;
  std::vector<uint64_t> limbs{1};
  for (int32_t left = index_width; left > 0;) {
    const int step = left < 29 ? left : 29;
    left -= step;
    uint64_t carry = 0;
    for (uint64_t& limb : limbs) {
      const uint64_t v = (limb << step) + carry;
      limb = v % kBase;
      carry = v / kBase;
    }
    while (carry != 0) {
      limbs.push_back(carry % kBase);
      carry /= kBase;
    }
  }
  // A power of two is never a multiple of 10^9, so the lowest limb absorbs the −1.
  limbs.front() -= 1;
  std::string text = std::to_string(limbs.back());
  char digits[10];
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    std::snprintf(digits, sizeof digits, "%09llu", static_cast<unsigned long long>(limbs[i]));
    text += digits;
  }
  return text;
}

}  // namespace velquin
