#pragma once
// Half-open bit range; an invalid range stands for the whole signal.

#include <cstdint>
#include <string>

namespace velquin {

struct Slice {
  int32_t start = -1;
  int32_t stop = -1;

  // Wraps instead of overflowing for bounds far apart (only invalid slices get there).
  int32_t size() const { return static_cast<int32_t>(static_cast<int64_t>(stop) - start); }
  bool is_valid() const { return start >= 0 && start < stop; }
  bool fits(int32_t width) const { return is_valid() && stop <= width; }
  // The slice itself when valid, else the whole signal of `width` bits.
  Slice or_whole(int32_t width) const { return is_valid() ? *this : Slice{0, width}; }
  // "Slice { start: 2, stop: 5 }", the form diagnostics print.
  std::string debug_text() const;
  bool operator==(const Slice&) const = default;
};

}  // namespace velquin
