#include "model/hw_component/common/update_event.hpp"

#include <type_traits>
#include <utility>
#include <vector>

#include "model/controller/asm_priority.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

const char* const kClkFreeWithSrc = "make_ue_*: clk_src must be None when clk_mode is ClkFree";

// The walks below visit an event before its children, and children in order,
// on an explicit stack: zero-cycle blocks nest conditions as deep as they nest.
using UeStack = std::vector<UpdateEventIdent>;

void push_children(const std::vector<std::optional<UpdateEventIdent>>& children, UeStack& stack) {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (*it) stack.push_back(**it);
}
void push_children(const std::vector<UpdateEventIdent>& children, UeStack& stack) {
  stack.insert(stack.end(), children.rbegin(), children.rend());
}

void gather_own(const UeBasic& e, HcpSet& set, UeStack&) {
  set.insert(e.src);
  if (e.common.clk_src_i) set.insert(*e.common.clk_src_i);
}
void gather_own(const UeCond& e, HcpSet& set, UeStack& stack) {
  for (const auto& c : e.cond_rel_vecs)
    if (c) set.insert(*c);
  push_children(e.update_events, stack);
}
void gather_own(const UeSwitch& e, HcpSet& set, UeStack& stack) {
  set.insert(e.selector);
  push_children(e.update_events, stack);
}
void gather_own(const UeGrp& e, HcpSet&, UeStack& stack) { push_children(e.update_events, stack); }

void gather_one(const ModelArena& arena, const UpdateEventIdent& id, HcpSet& set, UeStack& stack) {
  arena.with_ue_store(id.ue_type, [&](const auto& store) {
    gather_own(store.get(id.ident_base.arena_handle, id.ident_base.global_id), set, stack);
  });
}

void gather_stacked(const ModelArena& arena, UeStack& stack, HcpSet& set) {
  while (!stack.empty()) {
    const UpdateEventIdent id = stack.back();
    stack.pop_back();
    gather_one(arena, id, set, stack);
  }
}

void remap_one(HcpIdent& ref, const HcpMap& map) {
  auto it = map.find(ref);
  if (it != map.end()) ref = it->second;
}
void remap_one(std::optional<HcpIdent>& ref, const HcpMap& map) {
  if (ref) remap_one(*ref, map);
}
void remap_one(OptHcpIdent& ref, const HcpMap& map) {
  if (ref) remap_one(*ref, map);
}

void remap_own(UeBasic& e, const HcpMap& map, UeStack&) { remap_one(e.src, map); }
void remap_own(UeCond& e, const HcpMap& map, UeStack& stack) {
  for (auto& c : e.cond_rel_vecs) remap_one(c, map);
  push_children(e.update_events, stack);
}
void remap_own(UeSwitch& e, const HcpMap& map, UeStack& stack) {
  remap_one(e.selector, map);
  push_children(e.update_events, stack);
}
void remap_own(UeGrp& e, const HcpMap&, UeStack& stack) { push_children(e.update_events, stack); }

}  // namespace

void UeCond::add_branch(const std::optional<HcpIdent>& cond, const std::optional<UpdateEventIdent>& ue) {
  if (is_last_occure) abort_model("assertion failed: !self.is_last_occure");
  cond_rel_vecs.push_back(cond);
  update_events.push_back(ue);
  if (!cond) is_last_occure = true;
}

void gather_ue_dep_hcps(const ModelArena& arena, const UpdateEventIdent& ident, HcpSet& set) {
  // A leaf, the common case, pushes nothing, so the stack allocates nothing.
  UeStack stack;
  gather_one(arena, ident, set, stack);
  gather_stacked(arena, stack, set);
}

TakenUe::TakenUe(ModelArena& arena, const UpdateEventIdent& ident) : arena_(&arena), ident_(ident) {
  arena.with_ue_store(ident.ue_type, [&](auto& store) {
    obj_ = store.take(ident.ident_base.arena_handle, ident.ident_base.global_id);
  });
}

void TakenUe::replace_back_into_arena() {
  if (arena_ == nullptr) return;
  ModelArena* arena = std::exchange(arena_, nullptr);
  arena->with_ue_store(ident_.ue_type, [&](auto& store) {
    using T = std::decay_t<decltype(store.get(ArenaHandle{}, 0))>;
    store.replace_back(ident_.ident_base.arena_handle, ident_.ident_base.global_id, std::move(std::get<T>(obj_)));
  });
}

const UeCommon& TakenUe::get_ue_common() const {
  return std::visit([](const auto& e) -> const UeCommon& { return e.common; }, obj_);
}
UeCommon& TakenUe::get_ue_common_mut() {
  return std::visit([](auto& e) -> UeCommon& { return e.common; }, obj_);
}

void TakenUe::gather_dep_hcps(const ModelArena& arena, HcpSet& set) const {
  UeStack stack;
  std::visit([&](const auto& e) { gather_own(e, set, stack); }, obj_);
  gather_stacked(arena, stack, set);
}

void TakenUe::remap_dep_hcps(const HcpMap& map, ModelArena& arena) {
  UeStack stack;
  std::visit([&](auto& e) { remap_own(e, map, stack); }, obj_);
  remap_clk_src(map);
  while (!stack.empty()) {
    TakenUe child = arena.take_ue(stack.back());
    stack.pop_back();
    std::visit([&](auto& e) { remap_own(e, map, stack); }, child.obj_);
    child.remap_clk_src(map);
  }
}

void TakenUe::remap_clk_src(const HcpMap& map) { remap_one(get_ue_common_mut().clk_src_i, map); }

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
  if (!cond && !second_cond) return leaf;
  return make_ue_add_dis(cond, second_cond, leaf);
}

UpdateEventIdent ModelArena::make_ue_add_dis(const std::optional<HcpIdent>& cond,
                                             const std::optional<HcpIdent>& second_cond,
                                             const UpdateEventIdent& inner) {
  HcpIdent guard;
  if (cond && second_cond) {
    guard = make_expression(false, "cond_dis_expr", LogicOp::BitwiseAnd, *cond, *second_cond, Slice{0, 1},
                            Slice{0, 1});
  } else if (cond || second_cond) {
    guard = cond ? *cond : *second_cond;
  } else {
    abort_model("internal error: entered unreachable code");
  }
  const UeCommon& in = get_ue_common(inner);
  if (in.clk_mode == ClockMode::ClkFree && in.clk_src_i) abort_model(kClkFreeWithSrc);
  UeCond e;
  e.ident = UpdateEventIdent::make(UeType::Cond);
  e.common = UeCommon{in.clk_src_i, DEFAULT_UE_SUB_PRIORITY_USER, in.priority, UeType::Cond, in.clk_mode};
  e.add_branch(guard, inner);
  UpdateEventIdent id = e.ident;
  id.ident_base.arena_handle = ue_conds.insert(std::move(e));
  return id;
}

UpdateEventIdent ModelArena::make_ue_mux(const UpdateEventIdent& left, const UpdateEventIdent& right,
                                         const std::optional<HcpIdent>& cond) {
  const UeCommon& l = get_ue_common(left);
  const UeCommon& r = get_ue_common(right);
  if (l.clk_mode != ClockMode::ClkUnused) abort_model("make_ue_mux: left  operand must be ClkUnused");
  if (r.clk_mode != ClockMode::ClkUnused) abort_model("make_ue_mux: right operand must be ClkUnused");
  if (l.priority != r.priority) abort_model("make_ue_mux: left/right operands must share priority");
  UeCond e;
  e.ident = UpdateEventIdent::make(UeType::Cond);
  e.common = UeCommon{std::nullopt, DEFAULT_UE_SUB_PRIORITY_USER, l.priority, UeType::Cond, ClockMode::ClkUnused};
  e.add_branch(cond, left);
  e.add_branch(std::nullopt, right);
  UpdateEventIdent id = e.ident;
  id.ident_base.arena_handle = ue_conds.insert(std::move(e));
  return id;
}

}  // namespace velquin
