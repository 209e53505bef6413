#pragma once
// The summary a built flow block hands to its parent, and cycle arithmetic.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

// A cycle count that is not fixed.
inline constexpr int32_t IN_CONSIST_CYCLE_USED = -1;

struct NodeWrap {
  std::vector<NcpIdent> entry_nodes_i;
  std::optional<NcpIdent> exit_node_i;
  int32_t cycle_used = IN_CONSIST_CYCLE_USED;
  // The block may exit in the cycle it starts (a path through it that takes
  // no state, such as a cif whose conditions all fail): a loop body must not.
  bool zero_cycle = false;

  // Aborts when `cycle_used` is below -1.
  static NodeWrap make(std::vector<NcpIdent> entry_nodes_i, std::optional<NcpIdent> exit_node_i, int32_t cycle_used,
                       bool zero_cycle);
  // The exit node; aborts with "NodeWrap exit node is not set" when absent.
  const NcpIdent& exit_node() const;
};

// A cycle count computed in 64 bits: one that does not fit 32 bits is not
// fixed either, so it becomes -1 rather than a wrapped value.
int32_t clamp_cycles(int64_t cycles);

// Sum of cycle counts; -1 when any of them is -1.
int32_t sum_cycles(const std::vector<int32_t>& counts);

// The value all counts share, else -1 (also for no count at all).
int32_t common_cycles(const std::vector<int32_t>& counts);

// The largest count; -1 when any of them is -1 (also for no count at all).
int32_t max_cycles(const std::vector<int32_t>& counts);

}  // namespace velquin
