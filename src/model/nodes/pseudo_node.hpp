#pragma once
// No state: the OR (or AND) of its predecessors' exits, in the same cycle.

#include <string_view>

#include "model/common/logic_op.hpp"
#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct PseudoNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent expr;  // "pseudo_init_expr", a copy of the joined exits once final
  NodeTriggers triggers;
  LogicOp join_op = LogicOp::BitwiseOr;
  int32_t width = 1;

  ClockMode get_clock_mode() const { return ClockMode::ClkFree; }
  HcpIdent get_exit_opr() const { return expr; }
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const { return 0; }
  bool is_state_full_node() const { return false; }
  void assign_prelim(ModelArena&) {}
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
