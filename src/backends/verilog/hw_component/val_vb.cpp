/*
 * Formats a multi-limb constant as a Verilog literal. One-bit values print in binary; wider ones
 * print as hex digits read from the most significant 64-bit limb down, with leading zero digits
 * dropped.
 */
#include "backends/verilog/hw_component/val_vb.hpp"

#include "common/abort.hpp"

namespace velquin {

std::string vary_val_to_verilog(const VaryVal& v) {
  // Only the low bit of the first limb counts; an empty limb list prints 1'b0.
  if (v.bit_width == 1) return cat("1'b", v.limbs.empty() ? 0 : static_cast<int>(v.limbs.front() & 1));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  for (size_t i = v.limbs.size(); i-- > 0;) {
    // Sixteen nibbles per limb, highest first: limbs {0x1F} with width 8 give "8'h1f".
    for (int shift = 60; shift >= 0; shift -= 4) {
      const char d = kHex[(v.limbs[i] >> shift) & 0xF];
      // Only leading zeros are skipped; zeros after the first nonzero digit, including whole zero
      // limbs, are kept.
      if (digits.empty() && d == '0') continue;
      digits.push_back(d);
    }
  }
  // An all-zero value prints the single digit "0".
  return cat(v.bit_width, "'h", digits.empty() ? std::string_view("0") : std::string_view(digits));
}

}  // namespace velquin
