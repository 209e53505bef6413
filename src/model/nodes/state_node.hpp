#pragma once
// One step of a sequence: a state flag that rises after a predecessor exits.

#include <string_view>

#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct StateNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent reg;  // StateReg "{}_ST"
  std::optional<HcpIdent> state_operating;
  std::optional<HcpIdent> exit_opr;
  NodeTriggers triggers;

  static StateNode make(ModelArena& arena, bool is_user_com, std::string_view name);
  ClockMode get_clock_mode() const { return ClockMode::PosEdge; }
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const { return cycles_unless_controlled(triggers, 1); }
  bool is_state_full_node() const { return true; }
  void assign_prelim(ModelArena& arena);
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
