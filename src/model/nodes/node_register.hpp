#pragma once
// The two steps a state-holding node takes its special register through.

#include <optional>
#include <utility>

#include "common/arena_base.hpp"
#include "model/nodes/node_triggers.hpp"

namespace velquin {

// First step of a node that exits on its register's end signal: makes the
// register's support signals, then the raw end signal and the exit, which is
// the raw end masked by reset and hold.
template <class Reg>
void build_register_end(ArenaGroup<Reg>& store, const HcpIdent& reg, const NodeTriggers& triggers, ModelArena& arena,
                        std::optional<HcpIdent>& raw_end, std::optional<HcpIdent>& exit_opr) {
  {
    Taken<Reg> r(store, reg.ident_base.arena_handle, reg.ident_base.global_id);
    r->build_support_signal(arena);
    raw_end = r->generate_end_expr();
  }
  exit_opr = mask_by_reset_and_hold(arena, triggers, *raw_end);
}

// Hands the register its trigger signals and has it install its events.
template <class Reg>
void install_trigger_sig(ArenaGroup<Reg>& store, const HcpIdent& reg, TriggerSig sig, ModelArena& arena) {
  Taken<Reg> r(store, reg.ident_base.arena_handle, reg.ident_base.global_id);
  r->trigger_sig = std::move(sig);
  r->build_update_event(arena);
}

// Second step: the register gets the node's own trigger signals.
template <class Reg>
void configure_register(ArenaGroup<Reg>& store, const HcpIdent& reg, const NodeSelf& self,
                        const NodeTriggers& triggers, ModelArena& arena) {
  install_trigger_sig(store, reg, to_trigger_sig(arena, self, triggers), arena);
}

}  // namespace velquin
