/*
 * Declares the node that waits for a condition, with its CondWaitStateReg and the two signals its
 * first build step fills.
 */
#pragma once
// Waits, after a predecessor exits, until a condition holds.

#include <string_view>

#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct WaitCondNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent reg;  // CondWaitStateReg "{}_CW"
  // The register's unmasked end signal, returned as the operating signal; empty before
  // assign_prelim.
  std::optional<HcpIdent> raw_end;
  // raw_end masked by internal reset and hold; empty before assign_prelim.
  std::optional<HcpIdent> exit_opr;
  NodeTriggers triggers;

  static WaitCondNode make(ModelArena& arena, bool is_user_com, std::string_view name, const HcpIdent& cond,
                           Slice cond_slice);
  ClockMode get_clock_mode() const { return ClockMode::PosEdge; }
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  // -1, since the wait lasts as long as the condition takes and so has no fixed cycle count.
  int32_t get_cycle_used() const { return -1; }
  bool is_state_full_node() const { return true; }
  void assign_prelim(ModelArena& arena);
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
