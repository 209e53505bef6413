/*
 * Builds update-event trees in a ModelArena, walks them to gather the components they read, and
 * rewrites those references in place. Both walks are preorder and use an explicit stack. Each
 * event handles its own references first. It then pushes its present children in reverse, so they
 * pop in order. TakenUe moves one event out of its typed store into a variant and returns it on
 * destruction or on an earlier replace_back_into_arena. The make_ue_* builders insert a leaf, a
 * one-branch condition or a two-branch mux, and return an identifier carrying the handle the
 * store's insert gave.
 */
#include "model/hw_component/common/update_event.hpp"

#include <type_traits>
#include <utility>
#include <vector>

#include "model/controller/asm_priority.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Shared by make_ue_basic and make_ue_add_dis, which both abort when a clock-free event is given a
// clock source.
const char* const kClkFreeWithSrc = "make_ue_*: clk_src must be None when clk_mode is ClkFree";

// The walks below visit an event before its children, and children in order,
// on an explicit stack: zero-cycle blocks nest conditions as deep as they nest.
using UeStack = std::vector<UpdateEventIdent>;

// Pushing in reverse makes the first child pop first; absent branches mean "leave unchanged" and
// have nothing to visit, so they are skipped.
void push_children(const std::vector<std::optional<UpdateEventIdent>>& children, UeStack& stack) {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (*it) stack.push_back(**it);
}
void push_children(const std::vector<UpdateEventIdent>& children, UeStack& stack) {
  stack.insert(stack.end(), children.rbegin(), children.rend());
}

// Only leaves add their clock source here; the clock sources of conditions, switches and groups
// are not gathered.
void gather_own(const UeBasic& e, HcpList& out, UeStack&) {
  out.push_back(e.src);
  if (e.common.clk_src_i) out.push_back(*e.common.clk_src_i);
}
// An absent condition is the final else and reads nothing, so it adds no entry.
void gather_own(const UeCond& e, HcpList& out, UeStack& stack) {
  for (const auto& c : e.cond_rel_vecs)
    if (c) out.push_back(*c);
  push_children(e.update_events, stack);
}
void gather_own(const UeSwitch& e, HcpList& out, UeStack& stack) {
  out.push_back(e.selector);
  push_children(e.update_events, stack);
}
void gather_own(const UeGrp& e, HcpList&, UeStack& stack) { push_children(e.update_events, stack); }

// with_ue_store picks the store from ue_type; the generic lambda then resolves the gather_own
// overload for that store's element type.
void gather_one(const ModelArena& arena, const UpdateEventIdent& id, HcpList& out, UeStack& stack) {
  arena.with_ue_store(id.ue_type, [&](const auto& store) {
    gather_own(store.get(id.ident_base.arena_handle, id.ident_base.global_id), out, stack);
  });
}

// Example: a condition with children A and B pushes B then A, so A and all of A's descendants are
// gathered before B.
void gather_stacked(const ModelArena& arena, UeStack& stack, HcpList& out) {
  while (!stack.empty()) {
    const UpdateEventIdent id = stack.back();
    stack.pop_back();
    gather_one(arena, id, out, stack);
  }
}

// The clock source is rewritten for every event kind in remap_in_place, not here, so only the
// source is remapped for a leaf.
void remap_own(UeBasic& e, const HcpMap& map, UeStack&) { remap_ident(e.src, map); }
void remap_own(UeCond& e, const HcpMap& map, UeStack& stack) {
  for (auto& c : e.cond_rel_vecs) remap_ident(c, map);
  push_children(e.update_events, stack);
}
void remap_own(UeSwitch& e, const HcpMap& map, UeStack& stack) {
  remap_ident(e.selector, map);
  push_children(e.update_events, stack);
}
void remap_own(UeGrp& e, const HcpMap&, UeStack& stack) { push_children(e.update_events, stack); }

void remap_in_place(ModelArena& arena, const UpdateEventIdent& id, const HcpMap& map, UeStack& stack) {
  arena.with_ue_store(id.ue_type, [&](auto& store) {
    auto& e = store.get_mut(id.ident_base.arena_handle, id.ident_base.global_id);
    remap_own(e, map, stack);
    remap_ident(e.common.clk_src_i, map);
  });
}

}  // namespace

void UeCond::add_branch(const std::optional<HcpIdent>& cond, const std::optional<UpdateEventIdent>& ue) {
  // An else branch must be the last one, so any branch appended after it aborts.
  if (is_last_occure) abort_model("assertion failed: !self.is_last_occure");
  cond_rel_vecs.push_back(cond);
  update_events.push_back(ue);
  if (!cond) is_last_occure = true;
}

void gather_ue_dep_hcps(const ModelArena& arena, const UpdateEventIdent& ident, HcpList& out) {
  // A leaf, the common case, pushes nothing, so the stack allocates nothing.
  UeStack stack;
  gather_one(arena, ident, out, stack);
  gather_stacked(arena, stack, out);
}

// arena_ being non-null marks the event as still owed back to its store.
TakenUe::TakenUe(ModelArena& arena, const UpdateEventIdent& ident) : arena_(&arena), ident_(ident) {
  arena.with_ue_store(ident.ue_type, [&](auto& store) {
    obj_ = store.take(ident.ident_base.arena_handle, ident.ident_base.global_id);
  });
}

void TakenUe::replace_back_into_arena() {
  // exchange clears arena_ before the put-back, so the destructor after an explicit call does
  // nothing.
  if (arena_ == nullptr) return;
  ModelArena* arena = std::exchange(arena_, nullptr);
  arena->with_ue_store(ident_.ue_type, [&](auto& store) {
    using T = std::decay_t<decltype(store.get(ArenaHandle{}, 0))>;
    // T is the store's element type; std::get throws std::bad_variant_access if obj_ holds a
    // different alternative.
    store.replace_back(ident_.ident_base.arena_handle, ident_.ident_base.global_id, std::move(std::get<T>(obj_)));
  });
}

const UeCommon& TakenUe::get_ue_common() const {
  return std::visit([](const auto& e) -> const UeCommon& { return e.common; }, obj_);
}
UeCommon& TakenUe::get_ue_common_mut() {
  return std::visit([](auto& e) -> UeCommon& { return e.common; }, obj_);
}

// The taken event's own references come from obj_, because it is out of its store; its children
// are still read from the arena.
void TakenUe::gather_dep_hcps(const ModelArena& arena, HcpList& out) const {
  UeStack stack;
  std::visit([&](const auto& e) { gather_own(e, out, stack); }, obj_);
  gather_stacked(arena, stack, out);
}

// References that are not keys of the map are left unchanged.
void remap_ident(HcpIdent& ref, const HcpMap& map) {
  auto it = map.find(ref);
  if (it != map.end()) ref = it->second;
}
void remap_ident(OptHcpIdent& ref, const HcpMap& map) {
  if (ref) remap_ident(*ref, map);
}
void remap_ident(std::optional<HcpIdent>& ref, const HcpMap& map) {
  if (ref) remap_ident(*ref, map);
}

// Same preorder as gathering, but each event is modified through get_mut in its store.
void remap_ue_dep_hcps(ModelArena& arena, const UpdateEventIdent& ident, const HcpMap& map) {
  // A leaf, the common case, pushes nothing, so the stack allocates nothing.
  UeStack stack;
  remap_in_place(arena, ident, map, stack);
  while (!stack.empty()) {
    const UpdateEventIdent id = stack.back();
    stack.pop_back();
    remap_in_place(arena, id, map, stack);
  }
}

TakenUe ModelArena::take_ue(const UpdateEventIdent& ident) { return TakenUe(*this, ident); }

const UeCommon& ModelArena::get_ue_common(const UpdateEventIdent& ident) const {
  return with_ue_store(ident.ue_type, [&](const auto& store) -> const UeCommon& {
    return store.get(ident.ident_base.arena_handle, ident.ident_base.global_id).common;
  });
}

UpdateEventIdent ModelArena::make_ue_basic(const HcpIdent& src, int32_t des_start, int32_t des_stop,
                                           int32_t src_start, int32_t src_stop, int32_t priority, ClockMode clk_mode,
                                           bool use_current_priority, const std::optional<HcpIdent>& clk_src) {
  if (clk_mode == ClockMode::ClkFree && clk_src) abort_model(kClkFreeWithSrc);
  UeBasic e;
  e.ident = UpdateEventIdent::make(UeType::Basic);
  e.src = src;
  // use_current_priority replaces the given priority with get_asm_pri_val(); the sub-priority is
  // always the user default.
  e.common = UeCommon{clk_src, DEFAULT_UE_SUB_PRIORITY_USER, use_current_priority ? get_asm_pri_val() : priority,
                      UeType::Basic, clk_mode};
  e.des_slice = Slice{des_start, des_stop};
  e.src_slice = Slice{src_start, src_stop};
  UpdateEventIdent id = e.ident;
  id.ident_base.arena_handle = ue_basics.insert(std::move(e));
  return id;
}

UpdateEventIdent ModelArena::make_ue_full(const std::optional<HcpIdent>& cond,
                                          const std::optional<HcpIdent>& second_cond, const HcpIdent& src,
                                          int32_t des_start, int32_t des_stop, int32_t src_start, int32_t src_stop,
                                          int32_t priority, ClockMode clk_mode, bool use_current_priority,
                                          const std::optional<HcpIdent>& clk_src) {
  UpdateEventIdent leaf =
      make_ue_basic(src, des_start, des_stop, src_start, src_stop, priority, clk_mode, use_current_priority, clk_src);
  // Without either condition the bare leaf is returned and no condition event is made.
  if (!cond && !second_cond) return leaf;
  return make_ue_add_dis(cond, second_cond, leaf);
}

UpdateEventIdent ModelArena::make_ue_add_dis(const std::optional<HcpIdent>& cond,
                                             const std::optional<HcpIdent>& second_cond,
                                             const UpdateEventIdent& inner) {
  HcpIdent guard;
  // Two conditions are ANDed on bit 0 into a new expression; one is used directly; none cannot
  // occur from make_ue_full, which returns early.
  if (cond && second_cond) {
    guard = make_expression(false, "cond_dis_expr", LogicOp::BitwiseAnd, *cond, *second_cond, Slice{0, 1},
                            Slice{0, 1});
  } else if (cond || second_cond) {
    guard = cond ? *cond : *second_cond;
  } else {
    abort_model("internal error: entered unreachable code");
  }
  // The condition copies the inner event's clock source, priority and clock mode, so is_joinable
  // holds between them.
  const UeCommon& in = get_ue_common(inner);
  if (in.clk_mode == ClockMode::ClkFree && in.clk_src_i) abort_model(kClkFreeWithSrc);
  UeCond e;
  e.ident = UpdateEventIdent::make(UeType::Cond);
  e.common = UeCommon{in.clk_src_i, DEFAULT_UE_SUB_PRIORITY_USER, in.priority, UeType::Cond, in.clk_mode};
  // There is one guarded branch and no else, so nothing is updated while the guard is low.
  e.add_branch(guard, inner);
  UpdateEventIdent id = e.ident;
  id.ident_base.arena_handle = ue_conds.insert(std::move(e));
  return id;
}

UpdateEventIdent ModelArena::make_ue_mux(const UpdateEventIdent& left, const UpdateEventIdent& right,
                                         const std::optional<HcpIdent>& cond) {
  const UeCommon& l = get_ue_common(left);
  const UeCommon& r = get_ue_common(right);
  // Both operands must be unclocked and share a priority, because the mux takes that priority and
  // clock mode for itself.
  if (l.clk_mode != ClockMode::ClkUnused) abort_model("make_ue_mux: left  operand must be ClkUnused");
  if (r.clk_mode != ClockMode::ClkUnused) abort_model("make_ue_mux: right operand must be ClkUnused");
  if (l.priority != r.priority) abort_model("make_ue_mux: left/right operands must share priority");
  UeCond e;
  e.ident = UpdateEventIdent::make(UeType::Cond);
  e.common = UeCommon{std::nullopt, DEFAULT_UE_SUB_PRIORITY_USER, l.priority, UeType::Cond, ClockMode::ClkUnused};
  e.add_branch(cond, left);
  // The else branch, taken when cond is low or absent, selects right.
  e.add_branch(std::nullopt, right);
  UpdateEventIdent id = e.ident;
  id.ident_base.arena_handle = ue_conds.insert(std::move(e));
  return id;
}

}  // namespace velquin
