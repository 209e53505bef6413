/*
 * Holds one node kind: its identifier, a register, an optional raw end and exit operand, its
 * triggers and a stored cycle count. It always reports positive-edge clocking and being
 * state-full.
 */
#pragma once
// Waits a fixed number of cycles after a predecessor exits.

#include <string_view>

#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct WaitCycleNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent reg;  // CycleWaitStateReg "{}_CY"
  std::optional<HcpIdent> raw_end;
  std::optional<HcpIdent> exit_opr;
  NodeTriggers triggers;
  int32_t cycle = 0;

  static WaitCycleNode make(ModelArena& arena, bool is_user_com, std::string_view name, int32_t cycle);
  ClockMode get_clock_mode() const { return ClockMode::PosEdge; }
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  // The count comes from cycles_unless_controlled, given the triggers and the stored cycle.
  int32_t get_cycle_used() const { return cycles_unless_controlled(triggers, cycle); }
  bool is_state_full_node() const { return true; }
  void assign_prelim(ModelArena& arena);
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
