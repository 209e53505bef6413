#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/controller/clock_mode.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

// The signals of a built reset: the master reset, and the clock of an
// edge-clocked one. A module's registers share them, so they are interned in
// a process-wide table and a register keeps the 4-byte entry id.
struct ResetSigs {
  OptHcpIdent rst;
  OptHcpIdent clk;
  bool operator==(const ResetSigs& o) const { return same_slot(rst, o.rst) && same_slot(clk, o.clk); }
};
// Entry 0 has neither: a register without a built reset.
uint32_t reset_sigs_intern(const ResetSigs& sigs);
const ResetSigs& reset_sigs_get(uint32_t id);

// A register's reset ("if (rst) begin r <= reset_val; end", the highest
// priority) is implied by the record once built, not stored as two events
// in the update pool: every register of a design with resets would carry
// them (a condition, a leaf and a pool grown to two entries, about 380 bytes).
struct Reg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  OptHcpIdent reset_val;
  HcpAssign hcp_assign;
  int32_t bit_width = 0;
  uint32_t reset_sigs = 0;  // entry of the built reset's signals; 0 = no reset built
  // Where the reset stands among the pool's events: those appended before it
  // was built, and once the pool is sorted, the events sorted before it.
  uint32_t reset_at = 0;
  std::optional<ClockMode> reset_clk_mode;

  // Builds the reset (load reset_val while `rst` is 1) when a reset value is set.
  void try_build_reset(const HcpIdent& clk, const HcpIdent& rst, ModelArena& arena);
  bool has_built_reset() const { return reset_sigs != 0; }
  // The implied events, as values with blank identifiers: the condition's
  // common part (its one branch is the leaf under `reset_rst`) and the leaf.
  UeCommon reset_common() const;
  HcpIdent reset_rst() const { return *reset_sigs_get(reset_sigs).rst; }
  UeBasic reset_leaf(const ModelArena& arena) const;
  // Adds what the reset reads: the master reset, the reset value and the clock.
  void gather_reset_deps(HcpList& out) const;
  void remap_reset_deps(const HcpMap& map);
  // Sorts the pool (see sort_events) and places the reset where a stored
  // reset event would be sorted: after every event of lower priority and
  // those of its priority appended before it.
  void sort_events(const ModelArena& arena);
};

}  // namespace velquin
