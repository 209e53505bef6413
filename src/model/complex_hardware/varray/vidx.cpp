/*
 * Validates per-dimension selectors against an array's shape and sizes the index signals that
 * dynamic selectors need.
 */
#include "model/complex_hardware/varray/vidx.hpp"

#include <bit>

#include "common/abort.hpp"

namespace velquin {

OptVarrayErr check_vidx(const std::vector<uint64_t>& shape, const std::vector<VIdx>& sel) {
  if (sel.size() != shape.size())
    return value_err(cat("a Varray selection must index every dimension: got ", sel.size(), " indices for a ",
                         shape.size(), "-D Varray"));
  for (size_t d = 0; d < sel.size(); ++d) {
    const VIdx& s = sel[d];
    // Dyn and Reduce selectors carry no index to bound here; a Dyn signal's width is checked
    // separately by check_dyn_width.
    if (s.kind == VIdxKind::Static && s.index >= shape[d])
      return value_err(cat("index ", s.index, " out of bounds for dimension ", d, " of size ", shape[d]));
    // Exactly one enable per index is needed because a write takes signals[i] for each index i of
    // the dimension.
    if (s.kind == VIdxKind::Cus && s.signals.size() != shape[d])
      return value_err(cat("custom write index for dimension ", d, " needs one enable bit per index (", shape[d],
                           "), got ", s.signals.size()));
  }
  return std::nullopt;
}

int32_t select_bits(uint64_t n) {
  // bit_width(n - 1) bits hold the indices 0 .. n-1; never below 1.
  int32_t b = n <= 1 ? 0 : static_cast<int32_t>(std::bit_width(n - 1));
  return b < 1 ? 1 : b;
}

OptVarrayErr check_dyn_width(size_t dim, uint64_t n, int32_t width) {
  const int32_t b = select_bits(n);
  // A signal at least as wide as the select bits passes, e.g. a 4-bit index for 5 elements.
  if (width >= b) return std::nullopt;
  return value_err(cat("dynamic index for dim ", dim, " needs >= ", b, " bits to address ", n, " elements, got ", width));
}

}  // namespace velquin
