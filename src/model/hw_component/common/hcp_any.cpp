/*
 * Implements the read and take-out views of a component of any kind, plus the operations that edit
 * a stored component in place. HcpRef caches pointers into one record (identifier, assignment
 * record, width and kind-specific parts) and forwards the per-kind questions to the shared
 * assignment interface. TakenHcp moves the record out of its store into a variant, points the same
 * view at that copy, and moves it back once, either by an explicit call or at destruction. Sorting
 * and remapping instead edit the record where it is stored, dispatching on its type at compile
 * time.
 */
#include "model/hw_component/common/hcp_any.hpp"

#include <type_traits>
#include <utility>

#include "model/model_arena.hpp"

namespace velquin {
Slice HcpRef::get_des_slice() const {
  if (kind() == HwComponentType::MemBlock) abort_model("MemBlk is not an assignment destination");
  // This is the whole destination; StateReg and CondWaitStateReg get width 1 through hcp_width.
  return Slice{0, width_};
}

UpdateEventIdent HcpRef::gen_update_event(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a,
                                          int32_t b, ModelArena& arena) const {
  if (kind() == HwComponentType::Val) abort_model("Val::gen_update_event should not be called");
  // Uses the kind's own priority and clock mode and no clock source; the event is only returned,
  // not added to any pool.
  return gen_hcp_update_event(arena, kind(), width_, src, des_slice, a, b, get_priority(), retrieve_clk_mode(),
                              std::nullopt);
}

UpdateEventIdent HcpRef::gen_update_event_with_pri(const HcpIdent& src, const std::optional<Slice>& des_slice,
                                                   int32_t a, int32_t b, int32_t priority, ClockMode clk_mode,
                                                   ModelArena& arena) const {
  // Unlike gen_update_event there is no Val check, and the priority and mode come from the caller.
  return gen_hcp_update_event(arena, kind(), width_, src, des_slice, a, b, priority, clk_mode, std::nullopt);
}

AssignMeta HcpRef::gen_asm_meta(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b,
                                ModelArena& arena) const {
  if (kind() == HwComponentType::Val) abort_model("Val::gen_asm_meta should not be called");
  const HcpIdent des = *ident_;
  const ClockMode clk_mode = retrieve_clk_mode();
  UpdateEventIdent ue =
      gen_hcp_update_event(arena, kind(), width_, src, des_slice, a, b, get_priority(), clk_mode, std::nullopt);
  // ue and base_ue start as the same event; a precondition later wraps ue only.
  return AssignMeta{des, std::nullopt, ue, ue, clk_mode};
}

void HcpRef::gather_dep_hcps(const ModelArena& arena, HcpList& out) const {
  // Only an Expression sets expr_, so every other kind takes this branch: update-pool sources
  // first, then a register's reset dependencies, then the address.
  if (expr_ == nullptr) {
    velquin::gather_dep_hcps(assign_->update_pool, arena, out);
    if (reg_ != nullptr) reg_->gather_reset_deps(out);
    // The address is read where the element is emitted, so it must be routed there too.
    if (mem_index_ != nullptr) out.push_back(*mem_index_);
    return;
  }
  // An expression contributes only its operands that are present.
  if (expr_->a) out.push_back(*expr_->a);
  if (expr_->b) out.push_back(*expr_->b);
}

TakenHcp::TakenHcp(ModelArena& arena, const HcpIdent& ident)
    : arena_(&arena),
      kind_(ident.hw_type),
      handle_(ident.ident_base.arena_handle),
      global_id_(ident.ident_base.global_id) {
  // The record is moved into obj_ first, and the inherited view is then pointed at that copy, so
  // reads through HcpRef see the taken record, not the store.
  arena.with_hcp_store(ident.hw_type, "is not HcpBase", [&](auto& store) { obj_ = store.take(handle_, global_id_); });
  std::visit([this](const auto& c) { point_at(c); }, obj_);
}

void TakenHcp::replace_back_into_arena() {
  if (arena_ == nullptr) return;
  // arena_ is cleared before the record goes back, so the destructor or a second call does
  // nothing.
  ModelArena* arena = std::exchange(arena_, nullptr);
  arena->with_hcp_store(kind_, "is not HcpBase", [&](auto& store) {
    using T = std::decay_t<decltype(store.get(handle_, global_id_))>;
    store.replace_back(handle_, global_id_, std::move(std::get<T>(obj_)));
  });
}

HcpIdent& TakenHcp::get_ident_mut() {
  return std::visit([](auto& c) -> HcpIdent& { return c.ident; }, obj_);
}

HcpAssign& TakenHcp::get_hcp_assign_mut() {
  // Aborts for an IoWire, which has no assignment record.
  return std::visit([](auto& c) -> HcpAssign& { return assign_record(c); }, obj_);
}

void TakenHcp::bind_src(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b,
                        bool has_priority, int32_t priority, const std::optional<ClockMode>& clk_mode,
                        const std::optional<HcpIdent>& clk_src, ModelArena& arena) {
  velquin::bind_src(get_hcp_assign_mut(), kind(), width_, src, des_slice, a, b, has_priority, priority,
                    clk_mode, clk_src, arena);
}

void sort_hcp_events(ModelArena& arena, const HcpIdent& ident) {
  arena.with_hcp_store(ident.hw_type, "is not HcpBase", [&](auto& store) {
    auto& c = store.get_mut(ident.ident_base.arena_handle, ident.ident_base.global_id);
    using T = std::decay_t<decltype(c)>;
    // A Reg sorts through its own member, which also places its reset. Every other kind sorts its
    // pool here, and an IoWire aborts in assign_record.
    if constexpr (std::is_same_v<T, Reg>)
      c.sort_events(arena);
    else
      sort_events(assign_record(c).update_pool, arena);
  });
}

TakenHcp ModelArena::take_hcp(const HcpIdent& ident) { return TakenHcp(*this, ident); }

void remap_hcp_dep_hcps(ModelArena& arena, const HcpIdent& ident, const HcpMap& map) {
  arena.with_hcp_store(ident.hw_type, "is not HcpBase", [&](auto& store) {
    auto& c = store.get_mut(ident.ident_base.arena_handle, ident.ident_base.global_id);
    using T = std::decay_t<decltype(c)>;
    // An expression rewrites only its operands. Other kinds rewrite their address or reset
    // references, then every event of the pool.
    if constexpr (std::is_same_v<T, Expression>) {
      remap_ident(c.a, map);
      remap_ident(c.b, map);
    } else {
      if constexpr (std::is_same_v<T, MemEle>) remap_ident(c.index_ident, map);
      if constexpr (std::is_same_v<T, Reg>) c.remap_reset_deps(map);
      remap_dep_hcps(assign_record(c).update_pool, map, arena);
    }
  });
}

HcpRef ModelArena::get_hcp_assign(const HcpIdent& ident) const {
  return with_hcp_store(ident.hw_type, "is not HCP-assignable", [&](const auto& store) {
    // The view points into the stored record, so it is valid only while that store does not grow.
    return HcpRef(store.get(ident.ident_base.arena_handle, ident.ident_base.global_id));
  });
}

void ModelArena::mark_as_io(const HcpIdent& ident, bool is_input, std::string_view io_name) {
  // The temporary goes back into the arena at the end of this statement.
  take_hcp(ident).mark_as_io(is_input, io_name);
}

}  // namespace velquin
