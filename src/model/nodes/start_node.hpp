#pragma once
// The design's start state: a flag set while the master reset is applied and
// for the first cycle after it, the root of the control graph.

#include <string_view>

#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct StartNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent reg;        // StateReg "{}_ST"
  HcpIdent start_src;  // the signal that starts the design
  HcpIdent start_expr;  // "startExpr": the flag is up
  NodeTriggers triggers;

  static StartNode make(ModelArena& arena, std::string_view name, const HcpIdent& start_src);
  ClockMode get_clock_mode() const { return ClockMode::PosEdge; }
  HcpIdent get_exit_opr() const { return start_expr; }
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const { return 1; }
  bool is_state_full_node() const { return true; }
  void assign_prelim(ModelArena&) {}
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
