#pragma once
// A component of any kind behind the component interface: HcpRef reads one
// in its store, TakenHcp holds one taken out of its store and changes it.

#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/expression.hpp"
#include "model/hw_component/io_wire.hpp"
#include "model/hw_component/mem_blk.hpp"
#include "model/hw_component/mem_ele.hpp"
#include "model/hw_component/reg.hpp"
#include "model/hw_component/sp_reg/sp_reg.hpp"
#include "model/hw_component/val.hpp"
#include "model/hw_component/wire.hpp"

namespace velquin {

using HcpAny = std::variant<Reg, StateReg, CondWaitStateReg, CycleWaitStateReg, CntReg, SyncReg, Wire, Val, MemEle,
                            Expression, IoWire, MemBlk>;

// Destination width of a component (`get_des_slice` is [0, width)).
template <class T>
int32_t hcp_width(const T& c) {
  return c.bit_width;
}
inline int32_t hcp_width(const StateReg&) { return 1; }
inline int32_t hcp_width(const CondWaitStateReg&) { return 1; }

// What a component without an assignment record (a routing wire) shows: no
// events, no IO mark.
inline const HcpAssign kNoAssign{};

// The assignment record to change; a routing wire has none and refuses.
template <class T>
HcpAssign& assign_record(T& c) {
  if constexpr (std::is_same_v<T, IoWire>)
    abort_model("IoWire: a routing wire takes no assignment, event or IO mark");
  else
    return c.hcp_assign;
}

// Read access to one component; valid while its store does not grow.
class HcpRef {
 public:
  template <class T>
  explicit HcpRef(const T& c) {
    point_at(c);
  }

  HwComponentType kind() const { return ident_->hw_type; }
  const HcpIdent& get_ident() const { return *ident_; }
  const IdentBase& get_ident_base() const { return ident_->ident_base; }
  uint64_t get_global_id() const { return ident_->ident_base.global_id; }
  std::string_view get_global_name() const { return ident_->ident_base.get_abs_name(); }
  std::string_view get_rel_name() const { return ident_->ident_base.get_rel_name(); }
  bool get_is_user_com() const { return ident_->ident_base.is_user_com; }
  ArenaHandle get_arena_handle() const { return ident_->ident_base.arena_handle; }

  const HcpAssign& get_hcp_assign() const { return *assign_; }
  ClockMode retrieve_clk_mode() const { return hcp_clk_mode(kind()); }
  Slice get_des_slice() const;
  int32_t get_priority() const { return hcp_priority(kind()); }
  void check_do_asm() const { velquin::check_do_asm(kind()); }
  // A UeBasic with the component's own priority and clock mode, installed nowhere.
  UpdateEventIdent gen_update_event(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b,
                                    ModelArena& arena) const;
  UpdateEventIdent gen_update_event_with_pri(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a,
                                             int32_t b, int32_t priority, ClockMode clk_mode,
                                             ModelArena& arena) const;
  AssignMeta gen_asm_meta(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b,
                          ModelArena& arena) const;
  const UpdatePool& get_update_pool() const { return assign_->update_pool; }
  bool is_marked_as_io() const { return assign_->is_marked_as_io(); }
  std::optional<IoMark> get_io_mark() const { return assign_->io_mark(); }
  // Update-pool sources and clock sources, and a memory element's address;
  // an expression's operands instead.
  void gather_dep_hcps(const ModelArena& arena, HcpList& out) const;

 protected:
  HcpRef() = default;
  template <class T>
  void point_at(const T& c) {
    ident_ = &c.ident;
    if constexpr (std::is_same_v<T, IoWire>)
      assign_ = &kNoAssign;
    else
      assign_ = &c.hcp_assign;
    width_ = hcp_width(c);
    if constexpr (std::is_same_v<T, Expression>) expr_ = &c;
    if constexpr (std::is_same_v<T, MemEle>) mem_index_ = &c.index_ident;
    if constexpr (std::is_same_v<T, Reg>) reg_ = &c;
  }

  int32_t width_ = 0;

 private:
  const HcpIdent* ident_ = nullptr;
  const HcpAssign* assign_ = nullptr;
  const Expression* expr_ = nullptr;
  const HcpIdent* mem_index_ = nullptr;  // a memory element's address signal
  const Reg* reg_ = nullptr;              // a register, for its implied reset
};

// Rewrites, where the component is stored, the references of its update pool
// and a memory element's address, a register's reset, or an expression's
// operands (IO routing). A rewrite cannot fail, so nothing is taken out.
void remap_hcp_dep_hcps(ModelArena& arena, const HcpIdent& ident, const HcpMap& map);
// Sorts the component's update pool where it is stored (a register places its reset too).
void sort_hcp_events(ModelArena& arena, const HcpIdent& ident);

// A component taken out of its store. It goes back when it goes out of scope,
// or earlier by replace_back_into_arena; the read operations are HcpRef's.
class TakenHcp : public HcpRef {
 public:
  TakenHcp(ModelArena& arena, const HcpIdent& ident);
  TakenHcp(const TakenHcp&) = delete;
  TakenHcp& operator=(const TakenHcp&) = delete;
  ~TakenHcp() { replace_back_into_arena(); }

  void replace_back_into_arena();

  HcpAny& get() { return obj_; }
  template <class T>
  T& as() {
    return std::get<T>(obj_);
  }

  HcpIdent& get_ident_mut();
  IdentBase& get_ident_base_mut() { return get_ident_mut().ident_base; }
  void set_global_name(std::string_view name) { get_ident_base_mut().set_global_name(name); }
  void set_rel_name(std::string_view name) { get_ident_base_mut().set_rel_name(name); }

  HcpAssign& get_hcp_assign_mut();
  void add_update_event(const UpdateEventIdent& ue) { get_hcp_assign_mut().add_update_event(ue); }
  void bind_src(const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b, bool has_priority,
                int32_t priority, const std::optional<ClockMode>& clk_mode, const std::optional<HcpIdent>& clk_src,
                ModelArena& arena);
  void mark_as_io(bool is_input, std::string_view io_name) { get_hcp_assign_mut().mark_as_io(is_input, io_name); }

 private:
  ModelArena* arena_;
  HwComponentType kind_;
  ArenaHandle handle_;
  uint64_t global_id_;
  HcpAny obj_;
};

}  // namespace velquin
