/*
 * Interns trigger sets and turns a node's triggers into signals. Each set is hashed over the
 * global ids of its five slots and kept in a process-wide table, so a node stores only a set id.
 * Exit operators are read through the arena, except for a node that names itself: while it is out
 * of its store, it resolves to its own NodeSelf exit. The masking helpers build an inverse, then
 * an AND, with reset applied first and hold second.
 */
#include "model/nodes/node_triggers.hpp"

#include "common/intern_table.hpp"

#include "model/nodes/ncp_node.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

struct SetHash {
  size_t operator()(const TriggerSet& s) const noexcept {
    size_t h = 0;
    // The five slots are mixed in a fixed order. An absent slot adds 0 and a present one adds its
    // global id plus 1, so a node with id 0 hashes differently from an empty slot. Equality goes
    // through same_slot, while the hash sees only global ids.
    for (const OptNcpIdent* t : {&s.hold_node, &s.int_reset_node, &s.int_start_node, &s.mrst_node, &s.clk_node})
      h = h * 0x9E3779B97F4A7C15ull + (t->has_value() ? (*t)->ident_base.global_id + 1 : 0);
    return h;
  }
};

// Up to 2^28 sets: the table of chunk pointers stays small (2^16 of them).
using SetTable = InternTable<TriggerSet, SetHash, 12, 28>;

}  // namespace

uint32_t trigger_set_intern(const TriggerSet& set) { return SetTable::instance().intern(set); }

const TriggerSet& trigger_set_get(uint32_t id) { return SetTable::instance().get(id); }

const HcpIdent& known_or_abort(const std::optional<HcpIdent>& sig, std::string_view not_set) {
  if (!sig) abort_model(std::string(not_set));
  return *sig;
}

HcpIdent resolve_node_exit_opr(ModelArena& arena, const NodeSelf& self, const NcpIdent& node) {
  // The self check comes first, because the node is out of its store while it is being built. It
  // aborts with the kind's message when its own exit is not made yet.
  if (node == self.ident) return known_or_abort(self.exit_opr, self.not_set_msg);
  return arena.get_ncp_node(node).get_exit_opr();
}

namespace {
std::optional<HcpIdent> exit_of(ModelArena& arena, const NodeSelf& self, const std::optional<NcpIdent>& node) {
  // An absent trigger gives an absent signal, with no lookup.
  if (!node) return std::nullopt;
  return resolve_node_exit_opr(arena, self, *node);
}

// Masks `sig` with NOT the exit of `trigger`: "{inv}" then "{bind}".
HcpIdent bind_with_inverse(ModelArena& arena, const NcpIdent& trigger, const HcpIdent& sig, std::string_view inv,
                           std::string_view bind) {
  // Each call makes two new expressions: the inverse of the trigger's exit, named `inv`, and the
  // AND with `sig`, named `bind`.
  const HcpIdent t = arena.get_ncp_node(trigger).get_exit_opr();
  const HcpIdent not_t = arena.make_expression_single(false, inv, LogicOp::BitwiseInvr, t, std::nullopt);
  return arena.make_expression(false, bind, LogicOp::BitwiseAnd, sig, not_t, std::nullopt, std::nullopt);
}
}  // namespace

void init_ctrl_sigs(ModelArena& arena, const NodeSelf& self, const NodeTriggers& triggers, TriggerSig& sig) {
  sig.hold_sig_i = exit_of(arena, self, triggers.ext().hold_node);
  sig.int_reset_sig_i = exit_of(arena, self, triggers.ext().int_reset_node);
  sig.mrst_sig_i = exit_of(arena, self, triggers.ext().mrst_node);
  sig.clk_sig_i = exit_of(arena, self, triggers.ext().clk_node);
}

void init_int_start_sig(ModelArena& arena, const NodeSelf& self, const NodeTriggers& triggers, TriggerSig& sig) {
  sig.int_start_sig_i = exit_of(arena, self, triggers.ext().int_start_node);
}

TriggerSig to_trigger_sig(ModelArena& arena, const NodeSelf& self, const NodeTriggers& triggers) {
  TriggerSig sig;
  init_ctrl_sigs(arena, self, triggers, sig);
  init_int_start_sig(arena, self, triggers, sig);
  // Dependencies are pushed in stored order, each as its predecessor's exit with the condition it
  // was added with.
  for (const NodeDepend& d : triggers.depends) sig.push_depend_node(resolve_node_exit_opr(arena, self, d.node), d.cond);
  return sig;
}

HcpIdent bind_with_rst_output_if_reset(ModelArena& arena, const NodeTriggers& triggers, const HcpIdent& sig) {
  if (!triggers.ext().int_reset_node) return sig;
  return bind_with_inverse(arena, *triggers.ext().int_reset_node, sig, "node_int_inv", "node_bind_rst");
}

HcpIdent bind_with_hold_if_hold(ModelArena& arena, const NodeTriggers& triggers, const HcpIdent& sig) {
  if (!triggers.ext().hold_node) return sig;
  return bind_with_inverse(arena, *triggers.ext().hold_node, sig, "node_hold_inv", "node_bind_hold");
}

HcpIdent mask_by_reset_and_hold(ModelArena& arena, const NodeTriggers& triggers, const HcpIdent& sig) {
  // The result is (sig AND NOT reset) AND NOT hold. When the node has neither trigger, `sig` comes
  // back unchanged and no expression is made.
  return bind_with_hold_if_hold(arena, triggers, bind_with_rst_output_if_reset(arena, triggers, sig));
}

int32_t cycles_unless_controlled(const NodeTriggers& triggers, int32_t cycles) {
  // Only these three slots make the count -1; a master reset or clock trigger leaves `cycles` as
  // given.
  if (triggers.ext().hold_node || triggers.ext().int_reset_node || triggers.ext().int_start_node) return -1;
  return cycles;
}

}  // namespace velquin
