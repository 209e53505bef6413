#pragma once
// An existing 1-bit signal used as a node: the trigger nodes of flow blocks
// and the clock. It has no triggers.

#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct OprNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent sig;

  ClockMode get_clock_mode() const { return ClockMode::ClkFree; }
  HcpIdent get_exit_opr() const { return sig; }
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const { return 0; }
  bool is_state_full_node() const { return false; }
  void assign_prelim(ModelArena&) {}
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
