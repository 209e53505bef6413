/*
 * Builds a value of exactly the given width from any span.
 */
#include "util/math/vary_val.hpp"

namespace velquin {

VaryVal VaryVal::from_limbs(std::span<const uint64_t> limbs, uint32_t bit_width) {
  const std::size_t n = (static_cast<std::size_t>(bit_width) + 63) / 64;
  VaryVal v;
  v.bit_width = bit_width;
  for (std::size_t i = 0; i < n; ++i) v.limbs.push_back(i < limbs.size() ? limbs[i] : 0);
  // For width 70, n is 2 and the top limb keeps its low 6 bits.
  if (bit_width % 64 != 0 && n > 0) v.limbs[n - 1] &= (uint64_t{1} << (bit_width % 64)) - 1;
  return v;
}

}  // namespace velquin
