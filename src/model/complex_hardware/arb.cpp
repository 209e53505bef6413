/*
 * Builds and configures a fixed-priority arbiter, together with the ModelArena calls that reach
 * it. Creation makes the master request wire, and each leaf gets its own request and acknowledge
 * signals. The hold, reset and master-acknowledge setters each accept one 1-bit signal, once.
 * build ORs every request into the master request and drives each unlocked leaf's acknowledge from
 * its request. That request is masked by the master acknowledge when one is set, and by the
 * requests that block it.
 */
#include "model/complex_hardware/arb.hpp"

#include "model/model_arena.hpp"

namespace velquin {
namespace {

std::string_view rel_name(const CcpIdent& id) { return id.ident_base.get_rel_name(); }

// Left-to-right OR of 1-bit signals; absent for an empty list.
std::optional<HcpIdent> or_fold(ModelArena& arena, const std::vector<HcpIdent>& sigs) {
  if (sigs.empty()) return std::nullopt;
  // Folds into a chain of two-input ORs: {a, b, c} gives (a | b) | c, one expression per extra
  // signal. A single signal comes back as itself, with no expression made.
  HcpIdent acc = sigs.front();
  for (size_t i = 1; i < sigs.size(); ++i)
    acc = arena.make_expression(false, "node_logic_expr", LogicOp::BitwiseOr, acc, sigs[i], std::nullopt, std::nullopt);
  return acc;
}

// One ClkFree event at priority 50 driving the 1-bit wire `des` from `src`.
void drive_wire(ModelArena& arena, const HcpIdent& des, const HcpIdent& src) {
  UpdateEventIdent ue = arena.make_ue_basic(src, 0, 1, 0, 1, DEFAULT_UE_PRI_INTERNAL_MIN, ClockMode::ClkFree, false,
                                            std::nullopt);
  arena.take_hcp(des).add_update_event(ue);
}

// Inverted OR of `blockers` ANDed onto `t`, when there are blockers.
HcpIdent and_not(ModelArena& arena, const HcpIdent& t, const std::vector<HcpIdent>& blockers, std::string_view inv_name,
                 std::string_view and_name) {
  std::optional<HcpIdent> any = or_fold(arena, blockers);
  // With no blockers nothing is built, and t passes through unchanged.
  if (!any) return t;
  HcpIdent inv = arena.make_expression_single(false, inv_name, LogicOp::BitwiseInvr, *any, std::nullopt);
  return arena.make_expression(false, and_name, LogicOp::BitwiseAnd, t, inv, std::nullopt, std::nullopt);
}

}  // namespace

void require_arb(const CcpIdent& ccp, std::string_view method) {
  if (ccp.ccp_type != CcpType::Arb) abort_model(cat(method, ": ccp must be an Arb"));
}

Arb Arb::make(ModelArena& arena, bool is_user, std::string_view name, ArbSamePriPolicy policy) {
  Arb arb;
  arb.master_req = arena.make_wire(false, cat(name, "_MREQ"), 1);
  arb.ident = CcpIdent::make(CcpType::Arb, is_user, name);
  arb.policy = policy;
  return arb;
}

uint32_t Arb::add_leaf(ModelArena& arena, int32_t priority) {
  // The new leaf's index is its position in leaves, and it also numbers the leaf's wires: the
  // third leaf of arbiter A gets A_REQ2 and A_ACK2.
  uint32_t idx = static_cast<uint32_t>(leaves.size());
  std::string_view name = rel_name(ident);
  HcpIdent req = arena.make_wire(false, cat(name, "_REQ", idx), 1);
  HcpIdent ack = arena.make_wire(false, cat(name, "_ACK", idx), 1);
  leaves.push_back(ArbLeaf{req, ack, priority, false});
  return idx;
}

uint32_t Arb::add_leaf_locked(ModelArena& arena, int32_t priority, ArbLockedChannel channel) {
  uint32_t idx = static_cast<uint32_t>(leaves.size());
  std::string_view name = rel_name(ident);
  ArbLeaf leaf;
  leaf.priority = priority;
  // The locked channel is made as a value instead of a wire. Only a locked acknowledge sets
  // ack_locked, which keeps build from driving it.
  if (channel == ArbLockedChannel::Req) {
    leaf.req = arena.make_val(false, cat(name, "_REQ", idx), 1, 1);
    leaf.ack = arena.make_wire(false, cat(name, "_ACK", idx), 1);
  } else {
    leaf.req = arena.make_wire(false, cat(name, "_REQ", idx), 1);
    leaf.ack = arena.make_val(false, cat(name, "_ACK", idx), 1, 1);
    leaf.ack_locked = true;
  }
  leaves.push_back(leaf);
  return idx;
}

void Arb::set_user_hold(const HcpIdent& cond, int32_t width) {
  // Each setter accepts its signal once and only at 1 bit; a second call or a wider signal aborts.
  if (hold) abort_model("Arb::set_user_hold: user hold already set");
  if (width != 1) abort_model("Arb::set_user_hold: hold signal must be 1 bit");
  hold = cond;
}

void Arb::set_user_reset(const HcpIdent& cond, int32_t width) {
  if (reset) abort_model("Arb::set_user_reset: user reset already set");
  if (width != 1) abort_model("Arb::set_user_reset: reset signal must be 1 bit");
  reset = cond;
}

void Arb::set_master_ack_src(const HcpIdent& src, int32_t width) {
  if (master_ack) abort_model("Arb::set_master_ack_src: master ack already set");
  if (width != 1) abort_model("Arb::set_master_ack_src: master ack source must be 1 bit");
  master_ack = src;
}

void Arb::set_master_ack_locked(ModelArena& arena) {
  if (master_ack) abort_model("Arb::set_master_ack_locked: master ack already set");
  // Fills the same slot as set_master_ack_src, so at most one of the two calls can succeed.
  master_ack = arena.make_val(false, cat(rel_name(ident), "_MACK"), 1, 1);
}

const ArbLeaf& Arb::leaf(uint32_t idx) const {
  if (idx >= leaves.size())
    abort_model(cat("Arb: leaf index ", idx, " out of range (", leaves.size(), " leaves)"));
  return leaves[idx];
}

void Arb::build(ModelArena& arena) {
  // Marked built before the empty check. An arbiter with no leaves therefore counts as built but
  // gets no hardware, not even a driver for its master request.
  built = true;
  if (leaves.empty()) return;
  std::vector<HcpIdent> all;
  all.reserve(leaves.size());
  for (const ArbLeaf& l : leaves) all.push_back(l.req);
  // The dereference holds because leaves is non-empty here, so the fold returns a signal.
  drive_wire(arena, master_req, *or_fold(arena, all));

  std::vector<HcpIdent> higher;
  std::vector<HcpIdent> same;
  for (size_t i = 0; i < leaves.size(); ++i) {
    const ArbLeaf& me = leaves[i];
    if (me.ack_locked) continue;
    HcpIdent t = me.req;
    if (master_ack)
      t = arena.make_expression(false, "arb_ack_mack", LogicOp::BitwiseAnd, t, *master_ack, std::nullopt, std::nullopt);
    higher.clear();
    same.clear();
    for (size_t j = 0; j < leaves.size(); ++j) {
      const ArbLeaf& other = leaves[j];
      if (other.priority > me.priority) higher.push_back(other.req);
      if (other.priority != me.priority || j == i) continue;
      // A leaf never blocks itself. Among equal priorities, NotAck lets every other requester
      // block, so a tie acknowledges none. AckOne lets only lower-indexed leaves block, so the
      // lowest index wins. AckAll lets none block.
      bool blocks = policy == ArbSamePriPolicy::NotAck || (policy == ArbSamePriPolicy::AckOne && j < i);
      if (blocks) same.push_back(other.req);
    }
    // Example with AckOne and priorities {1, 1, 2}: leaf 0 gets req0 & ~req2, leaf 1 gets req1 &
    // ~req2 & ~req0, and leaf 2 gets req2 alone, each first ANDed with any master acknowledge.
    t = and_not(arena, t, higher, "arb_hi_inv", "arb_ack_hi");
    t = and_not(arena, t, same, "arb_same_inv", "arb_ack_same");
    drive_wire(arena, me.ack, t);
  }
}

}  // namespace velquin

namespace velquin {
namespace {
Taken<Arb> take_arb(ModelArena& m, const CcpIdent& id) {
  return Taken<Arb>(m.arbs, id.ident_base.arena_handle, id.ident_base.global_id);
}
}  // namespace

// The arbiter is inserted first, so its identifier carries the store handle before it is stamped
// to the module.
CcpIdent ModelArena::make_arb(bool is_user, std::string_view name, ArbSamePriPolicy policy) {
  Arb arb = Arb::make(*this, is_user, name, policy);
  CcpIdent id = arb.ident;
  id.ident_base.arena_handle = arbs.insert(std::move(arb));
  return stamp_ccp_to_parent_module(id);
}

uint32_t ModelArena::arb_add_leaf(const CcpIdent& arb, int32_t priority) {
  return take_arb(*this, arb)->add_leaf(*this, priority);
}

uint32_t ModelArena::arb_add_leaf_locked(const CcpIdent& arb, int32_t priority, ArbLockedChannel channel) {
  return take_arb(*this, arb)->add_leaf_locked(*this, priority, channel);
}

void ModelArena::arb_set_user_hold(const CcpIdent& arb, const HcpIdent& cond, std::optional<Slice> cond_slice) {
  // The name and the resolved signal are made before the take, so the arbiter is out of its store
  // only for the setter. The setter checks the resolved signal's width.
  std::string name = cat(get_arb(arb).ident.ident_base.get_rel_name(), "_hold");
  HcpIdent sig = resolve_cond_slice(name, cond, cond_slice);
  take_arb(*this, arb)->set_user_hold(sig, hcp_width_of(sig));
}

void ModelArena::arb_set_user_reset(const CcpIdent& arb, const HcpIdent& cond, std::optional<Slice> cond_slice) {
  std::string name = cat(get_arb(arb).ident.ident_base.get_rel_name(), "_reset");
  HcpIdent sig = resolve_cond_slice(name, cond, cond_slice);
  take_arb(*this, arb)->set_user_reset(sig, hcp_width_of(sig));
}

void ModelArena::arb_set_master_ack(const CcpIdent& arb, const HcpIdent& src, std::optional<Slice> src_slice) {
  std::string name = cat(get_arb(arb).ident.ident_base.get_rel_name(), "_mack");
  HcpIdent sig = resolve_cond_slice(name, src, src_slice);
  take_arb(*this, arb)->set_master_ack_src(sig, hcp_width_of(sig));
}

// Unlike arb_set_master_ack, this uses the source whole, with no slice resolution.
void ModelArena::arb_set_master_ack_src(const CcpIdent& arb, const HcpIdent& src) {
  take_arb(*this, arb)->set_master_ack_src(src, hcp_width_of(src));
}

void ModelArena::arb_set_master_ack_locked(const CcpIdent& arb) { take_arb(*this, arb)->set_master_ack_locked(*this); }

}  // namespace velquin
