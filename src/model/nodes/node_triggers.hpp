#pragma once
// The trigger set of a control node or a flow block: its predecessors and the
// five control triggers, each a node whose exit is the control signal.

#include <optional>
#include <string_view>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/common/opt_ident.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

class ModelArena;

struct NodeDepend {
  NcpIdent node;
  std::optional<HcpIdent> cond;
};

// The five control triggers, each a node whose exit is the control signal.
struct TriggerSet {
  OptNcpIdent hold_node;
  OptNcpIdent int_reset_node;
  OptNcpIdent int_start_node;
  OptNcpIdent mrst_node;
  OptNcpIdent clk_node;
  bool operator==(const TriggerSet& o) const {
    return same_slot(hold_node, o.hold_node) && same_slot(int_reset_node, o.int_reset_node) &&
           same_slot(int_start_node, o.int_start_node) && same_slot(mrst_node, o.mrst_node) &&
           same_slot(clk_node, o.clk_node);
  }
};

// Process-wide, append-only table of trigger sets. The nodes of a block
// share their block's set, so a node keeps a 4-byte entry id instead of five
// identifiers (120 bytes): a module-level assignment is a node with none, and
// a design has one per register. Entry 0 has none.
uint32_t trigger_set_intern(const TriggerSet& set);
const TriggerSet& trigger_set_get(uint32_t id);

struct NodeTriggers {
  std::vector<NodeDepend> depends;
  uint32_t set_id = 0;

  const TriggerSet& ext() const { return trigger_set_get(set_id); }
  void set_ext(const TriggerSet& set) { set_id = trigger_set_intern(set); }

  void add_depend_node(const NcpIdent& node, const std::optional<HcpIdent>& cond) { depends.push_back({node, cond}); }

  // Copies hold, int_reset, mrst and clk (present or absent) from `ext`, and
  // int_start too when `with_start` is set; `depends` is kept.
  void fill_ext_node(const NodeTriggers& from, bool with_start) {
    TriggerSet set = from.ext();
    if (!with_start) set.int_start_node = ext().int_start_node;
    set_ext(set);
  }
};

// What a node knows of itself while it is out of its store: a trigger or a
// dependency naming the node itself resolves to its own exit operator, and
// to the kind's "not set" abort before that is known.
struct NodeSelf {
  NcpIdent ident;
  std::optional<HcpIdent> exit_opr;
  std::string_view not_set_msg;
};

// The signal, or an abort with `not_set` before a build step has made it.
const HcpIdent& known_or_abort(const std::optional<HcpIdent>& sig, std::string_view not_set);

// Exit operator of `node`: the own one when `node` is `self`, else read
// through the arena.
HcpIdent resolve_node_exit_opr(ModelArena& arena, const NodeSelf& self, const NcpIdent& node);

// Hold, internal reset, master reset and clock signals into `sig`.
void init_ctrl_sigs(ModelArena& arena, const NodeSelf& self, const NodeTriggers& triggers, TriggerSig& sig);
void init_int_start_sig(ModelArena& arena, const NodeSelf& self, const NodeTriggers& triggers, TriggerSig& sig);
// The complete signal-level form: control signals, then one entry per dependency.
TriggerSig to_trigger_sig(ModelArena& arena, const NodeSelf& self, const NodeTriggers& triggers);

// `sig` AND NOT internal reset ("node_int_inv", "node_bind_rst"), when there is one.
HcpIdent bind_with_rst_output_if_reset(ModelArena& arena, const NodeTriggers& triggers, const HcpIdent& sig);
// `sig` AND NOT hold ("node_hold_inv", "node_bind_hold"), when there is one.
HcpIdent bind_with_hold_if_hold(ModelArena& arena, const NodeTriggers& triggers, const HcpIdent& sig);
// Reset masking, then hold masking: what a state-holding node exposes as its exit.
HcpIdent mask_by_reset_and_hold(ModelArena& arena, const NodeTriggers& triggers, const HcpIdent& sig);

// `cycles`, or -1 when a hold, internal reset or internal start can stretch
// or cut the node's time.
int32_t cycles_unless_controlled(const NodeTriggers& triggers, int32_t cycles);

}  // namespace velquin
