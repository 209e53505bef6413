#include "util/math/vary_val.hpp"

namespace velquin {

VaryVal VaryVal::from_limbs(std::vector<uint64_t> limbs, uint32_t bit_width) {
  std::size_t n = (static_cast<std::size_t>(bit_width) + 63) / 64;
  limbs.resize(n, 0);
  if (bit_width % 64 != 0 && n > 0) limbs[n - 1] &= (uint64_t{1} << (bit_width % 64)) - 1;
  return VaryVal{std::move(limbs), bit_width};
}

}  // namespace velquin
