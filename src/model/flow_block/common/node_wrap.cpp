/*
 * Builds block summaries and combines cycle counts, where IN_CONSIST_CYCLE_USED marks a count that
 * is not fixed; an empty input, any marked input or an out-of-range result gives that marker back.
 */
#include "model/flow_block/common/node_wrap.hpp"

#include <algorithm>

#include "common/abort.hpp"

namespace velquin {

NodeWrap NodeWrap::make(std::vector<NcpIdent> entry_nodes_i, std::optional<NcpIdent> exit_node_i, int32_t cycle_used,
                        bool zero_cycle) {
  // Any value below the marker is refused.
  if (cycle_used < IN_CONSIST_CYCLE_USED) abort_model(cat("NodeWrap cycle_used must be -1 or more, got ", cycle_used));
  return NodeWrap{std::move(entry_nodes_i), exit_node_i, cycle_used, zero_cycle};
}

const NcpIdent& NodeWrap::exit_node() const {
  if (!exit_node_i) abort_model("NodeWrap exit node is not set");
  return *exit_node_i;
}

int32_t clamp_cycles(int64_t cycles) {
  // For example, 2^31 or a negative sum becomes the marker.
  if (cycles < 0 || cycles > INT32_MAX) return IN_CONSIST_CYCLE_USED;
  return static_cast<int32_t>(cycles);
}

int32_t sum_cycles(const std::vector<int32_t>& counts) {
  int64_t sum = 0;
  for (int32_t c : counts) {
    // One marked part makes the whole sum marked.
    if (c == IN_CONSIST_CYCLE_USED) return IN_CONSIST_CYCLE_USED;
    sum += c;
  }
  return clamp_cycles(sum);
}

int32_t common_cycles(const std::vector<int32_t>& counts) {
  if (counts.empty()) return IN_CONSIST_CYCLE_USED;
  for (int32_t c : counts)
    if (c != counts.front()) return IN_CONSIST_CYCLE_USED;
  return counts.front();
}

int32_t max_cycles(const std::vector<int32_t>& counts) {
  if (counts.empty()) return IN_CONSIST_CYCLE_USED;
  // Starting at 0 is enough, since any marked value returns early; {2,5,1} gives 5.
  int32_t best = 0;
  for (int32_t c : counts) {
    if (c == IN_CONSIST_CYCLE_USED) return IN_CONSIST_CYCLE_USED;
    best = std::max(best, c);
  }
  return best;
}

}  // namespace velquin
