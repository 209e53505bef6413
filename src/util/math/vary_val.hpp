#pragma once
// Unsigned constant of any width in 64-bit limbs, least significant first.

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/inline_first_vec.hpp"

namespace velquin {

struct VaryVal {
  // Nearly every constant fits one limb: it stays inside the record.
  InlineFirstVec<uint64_t> limbs;
  uint32_t bit_width = 0;

  // Never fails: extra words are dropped, missing ones are zero, bits above
  // the width are cleared.
  static VaryVal from_limbs(std::span<const uint64_t> limbs, uint32_t bit_width);
  bool operator==(const VaryVal&) const = default;
};

}  // namespace velquin
