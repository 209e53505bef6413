#pragma once
// Counts how often its predecessors complete; exits on the last pass. Its
// register is the loop index.

#include <string_view>

#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct CounterNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent reg;  // CntReg "{}_CNT"
  std::optional<HcpIdent> at_last;
  NodeTriggers triggers;
  int32_t last_loop_cnt = 0;

  static CounterNode make(ModelArena& arena, bool is_user_com, std::string_view name, int32_t last_loop_cnt);
  ClockMode get_clock_mode() const { return ClockMode::PosEdge; }
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const;
  bool is_state_full_node() const { return true; }
  // Makes the counter's support signals; the at-last signal is the exit.
  void assign_prelim(ModelArena& arena);
  // Builds the counter's update events.
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
