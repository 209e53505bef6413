// The node interface in place, and the node operations of the arena.
#include "model/nodes/ncp_node.hpp"

#include <cstdio>

#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Stores the node and returns the identifier of the stored copy. It is read back through the new
// handle and the global id of that slot's owner, so the caller gets the identifier as it sits in
// the store.
template <class T>
NcpIdent insert_node(ArenaGroup<T>& store, T node) {
  const ArenaHandle h = store.insert(std::move(node));
  return store.get(h, store.node_at(h.index).owner_global_id()).ident;
}

// Finds the node in the store of its kind and returns a reference to its triggers field. Each
// listed kind except Opr has triggers.
NodeTriggers& triggers_in_store(ModelArena& arena, const NcpIdent& id) {
  const ArenaHandle h = id.ident_base.arena_handle;
  const uint64_t g = id.ident_base.global_id;
  switch (id.node_type) {
    case NodeType::Asm: return arena.asm_nodes.get_mut(h, g).triggers;
    case NodeType::State: return arena.state_nodes.get_mut(h, g).triggers;
    case NodeType::Syn: return arena.syn_nodes.get_mut(h, g).triggers;
    case NodeType::Pseudo: return arena.pseudo_nodes.get_mut(h, g).triggers;
    case NodeType::WaitCond: return arena.wait_cond_nodes.get_mut(h, g).triggers;
    case NodeType::WaitCycle: return arena.wait_cycle_nodes.get_mut(h, g).triggers;
    case NodeType::Counter: return arena.counter_nodes.get_mut(h, g).triggers;
    case NodeType::Start: return arena.start_nodes.get_mut(h, g).triggers;
    case NodeType::Opr: break;
  }
  // Reached for an Opr node, and for any node_type value the switch does not list.
  abort_model("OprNode has no triggers");
}

// Runs `step` on the assignment node taken out of its store.
template <class F>
void with_taken_asm_node(ModelArena& arena, const NcpIdent& node, F&& step) {
  // The check comes before the take, because the handle is only meaningful in the asm_nodes store.
  if (node.node_type != NodeType::Asm)
    abort_eq("node type mismatch", variant_name(node.node_type), variant_name(NodeType::Asm));
  // The node stays taken until `n` leaves scope, after `step` returns.
  Taken<AsmNode> n(arena.asm_nodes, node.ident_base.arena_handle, node.ident_base.global_id);
  step(*n);
}

}  // namespace

ClockMode NcpNodeRef::get_clock_mode() const {
  // with_ncp_node hands the generic lambda the stored node of ident_'s kind, so each kind's own
  // method gives the answer. The same holds for the four getters below.
  return arena_->with_ncp_node(ident_, [](const auto& n) { return n.get_clock_mode(); });
}
HcpIdent NcpNodeRef::get_exit_opr() const {
  return arena_->with_ncp_node(ident_, [](const auto& n) { return n.get_exit_opr(); });
}
HcpIdent NcpNodeRef::get_state_operating() const {
  return arena_->with_ncp_node(ident_, [](const auto& n) { return n.get_state_operating(); });
}
int32_t NcpNodeRef::get_cycle_used() const {
  return arena_->with_ncp_node(ident_, [](const auto& n) { return n.get_cycle_used(); });
}
bool NcpNodeRef::is_state_full_node() const {
  return arena_->with_ncp_node(ident_, [](const auto& n) { return n.is_state_full_node(); });
}

std::string NcpNodeRef::get_md_ident_val() const {
  // Only the stored node's address is kept, as an untyped pointer for formatting.
  const void* where = arena_->with_ncp_node(ident_, [](const auto& n) { return static_cast<const void*>(&n); });
  // The address as printf's %p prints it; nothing reads this text.
  char addr[2 * sizeof(void*) + 3];
  // The buffer holds two hex digits per pointer byte plus a two-character prefix and the
  // terminator; snprintf truncates anything longer.
  std::snprintf(addr, sizeof addr, "%p", where);
  return cat(kind_text(ident_.node_type), " @ ", addr);
}

// The triggers are looked up in the store on every call, both const and mutable.
const NodeTriggers& NcpNodeRef::get_node_triggers() const { return triggers_in_store(*arena_, ident_); }
NodeTriggers& NcpNodeRef::get_node_triggers_mut() { return triggers_in_store(*arena_, ident_); }
void NcpNodeRef::add_depend_node(const NcpIdent& node, const std::optional<HcpIdent>& cond) {
  get_node_triggers_mut().add_depend_node(node, cond);
}
void NcpNodeRef::fill_ext_node(const NodeTriggers& ext, bool with_start) {
  get_node_triggers_mut().fill_ext_node(ext, with_start);
}
void NcpNodeRef::set_clk_node(const std::optional<NcpIdent>& clk) {
  // The trigger set is interned and shared, so the set is copied, its clock slot is replaced, and
  // the result is interned again. Only this node gets the new set id; nodes that shared the old
  // set keep it.
  NodeTriggers& t = get_node_triggers_mut();
  TriggerSet set = t.ext();
  set.clk_node = clk;
  t.set_ext(set);
}

// A step run twice is not refused here (a PseudoNode refuses a second final itself).
void ModelArena::assign_ncp_node(const NcpIdent& node, bool prelim, bool final) {
  // The node is taken out of its store while its steps run, so they may use the arena, including
  // its own store. When both flags are set, prelim runs before final.
  with_ncp_store(node.node_type, [&](auto& store) {
    Taken taken(store, node.ident_base.arena_handle, node.ident_base.global_id);
    if (prelim) taken->assign_prelim(*this);
    if (final) taken->assign_final(*this);
  });
}

NcpIdent ModelArena::make_asm_node(bool is_user_com, std::string_view name, AssignMeta meta) {
  AsmNode n;
  n.ident = NcpIdent::make(NodeType::Asm, is_user_com, name);
  n.asm_metas.push_back(std::move(meta));
  return insert_node(asm_nodes, std::move(n));
}

NcpIdent ModelArena::make_asm_node_many(std::string_view name, std::vector<AssignMeta> metas) {
  // Every meta is copied in order, and this node is never user-commanded.
  if (metas.empty()) abort_model("assertion failed: !metas.is_empty()");
  AsmNode n;
  n.ident = NcpIdent::make(NodeType::Asm, false, name);
  for (const AssignMeta& meta : metas) n.asm_metas.push_back(meta);
  return insert_node(asm_nodes, std::move(n));
}

NcpIdent ModelArena::make_opr_node(std::string_view name, const HcpIdent& sig) {
  OprNode n;
  n.ident = NcpIdent::make(NodeType::Opr, false, name);
  n.sig = sig;
  return insert_node(opr_nodes, std::move(n));
}

NcpIdent ModelArena::make_pseudo_node(std::string_view name, int32_t width, LogicOp join_op) {
  // Only AND or OR can join a pseudo node's predecessors.
  if (join_op != LogicOp::BitwiseAnd && join_op != LogicOp::BitwiseOr)
    abort_model("assertion failed: matches!(join_op, LogicOp::BitwiseAnd | LogicOp::BitwiseOr)");
  PseudoNode n;
  // The expression starts empty, with the given width; the node's assign_final later makes it an
  // Assign of the joined exits.
  n.expr = make_expression_empty(false, "pseudo_init_expr", width);
  n.ident = NcpIdent::make(NodeType::Pseudo, false, name);
  n.join_op = join_op;
  n.width = width;
  return insert_node(pseudo_nodes, std::move(n));
}

NcpIdent ModelArena::make_state_node(bool is_user_com, std::string_view name) {
  // Each kind's make builds the node and its register before the node is stored.
  return insert_node(state_nodes, StateNode::make(*this, is_user_com, name));
}
NcpIdent ModelArena::make_start_node(std::string_view name, const HcpIdent& start_src) {
  return insert_node(start_nodes, StartNode::make(*this, name, start_src));
}
NcpIdent ModelArena::make_syn_node(bool is_user_com, std::string_view name, int32_t syn_size) {
  return insert_node(syn_nodes, SynNode::make(*this, is_user_com, name, syn_size));
}
NcpIdent ModelArena::make_wait_cond_node(bool is_user_com, std::string_view name, const HcpIdent& cond,
                                         Slice cond_slice) {
  return insert_node(wait_cond_nodes, WaitCondNode::make(*this, is_user_com, name, cond, cond_slice));
}
NcpIdent ModelArena::make_wait_cycle_node(bool is_user_com, std::string_view name, int32_t cycle) {
  return insert_node(wait_cycle_nodes, WaitCycleNode::make(*this, is_user_com, name, cycle));
}
NcpIdent ModelArena::make_counter_node(bool is_user_com, std::string_view name, int32_t last_loop_cnt) {
  return insert_node(counter_nodes, CounterNode::make(*this, is_user_com, name, last_loop_cnt));
}

void ModelArena::dry_assign_asm_node(const NcpIdent& node) {
  with_taken_asm_node(*this, node, [&](AsmNode& n) { n.dry_assign(*this); });
}
void ModelArena::init_asm_node_clk_src(const NcpIdent& node) {
  with_taken_asm_node(*this, node, [&](AsmNode& n) { n.init_clk_src(*this); });
}
void ModelArena::assign_asm_from_state_node(const NcpIdent& node) {
  with_taken_asm_node(*this, node, [&](AsmNode& n) { n.assign_from_state_node(*this); });
}
void ModelArena::assign_module_level_asm_node(const NcpIdent& node, const HcpIdent& clk) {
  // One take for the three steps (a design has a module-level node per
  // assignment); a take of a node draws a number, so the numbers of the two
  // takes saved are drawn where those takes were.
  with_taken_asm_node(*this, node, [&](AsmNode& n) {
    // Clock source first, then the pending pre-condition, then the dry assignment: one take, in
    // the order of the calls it replaces.
    n.set_clk_src(*this, clk);
    draw_global_id();
    n.apply_pending_pre_cond(*this);
    draw_global_id();
    n.dry_assign(*this);
  });
}
void ModelArena::apply_asm_node_pending_pre_cond(const NcpIdent& node) {
  with_taken_asm_node(*this, node, [&](AsmNode& n) { n.apply_pending_pre_cond(*this); });
}

}  // namespace velquin
