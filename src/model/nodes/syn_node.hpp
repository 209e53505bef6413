#pragma once
// Waits until every predecessor has exited, in any order; exits in the cycle
// the last one arrives.

#include <string_view>

#include "model/controller/clock_mode.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

struct SynNode {
  static constexpr bool kTakeDrawsId = true;
  NcpIdent ident;
  HcpIdent reg;  // SyncReg "{}_SY"
  std::optional<HcpIdent> raw_end;
  std::optional<HcpIdent> exit_opr;
  NodeTriggers triggers;
  int32_t syn_size = 0;

  static SynNode make(ModelArena& arena, bool is_user_com, std::string_view name, int32_t syn_size);
  ClockMode get_clock_mode() const { return ClockMode::PosEdge; }
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const { return 0; }
  bool is_state_full_node() const { return false; }
  void assign_prelim(ModelArena& arena);
  void assign_final(ModelArena& arena);
};

}  // namespace velquin
