/*
 * Implements the shared assignment interface: ordering and walking a component's update pool,
 * wrapping a pending assignment in a precondition, the per-kind clock mode, priority and do_asm
 * answers, and the one place where a basic update event is built from a destination slice and a
 * source range. bind_src and the HcpRef and TakenHcp event methods all end in
 * gen_hcp_update_event, which checks that both ranges have the same size before asking the arena
 * for the event. Each per-kind answer refuses MemBlock and Nest through not_a_destination.
 */
#include "model/hw_component/common/hcp_base.hpp"

#include <algorithm>

#include "model/controller/asm_priority.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// MemBlock gets its own message; every other kind, Nest included, gets the generic one.
[[noreturn]] void not_a_destination(HwComponentType kind) {
  if (kind == HwComponentType::MemBlock) abort_model("MemBlk is not an assignment destination");
  abort_model(cat("HwComponentType ", variant_name(kind), " is not HCP-assignable"));
}

}  // namespace

void sort_events(UpdatePool& pool, const ModelArena& arena) {
  if (pool.size() < 2) return;
  struct Keyed {
    int32_t priority;
    uint64_t sub_priority;
    UpdateEventIdent ident;
  };
  // Keys are read from the arena once per event, not at every comparison. The stable sort keeps
  // insertion order for equal keys: priorities 50, 10, 50 with equal sub-priorities give the
  // second event, then the first, then the third.
  std::vector<Keyed> keyed;
  keyed.reserve(pool.size());
  for (const UpdateEventIdent& id : pool) {
    const UeCommon& c = arena.get_ue_common(id);
    keyed.push_back(Keyed{c.priority, c.sub_priority, id});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& l, const Keyed& r) {
    return l.priority != r.priority ? l.priority < r.priority : l.sub_priority < r.sub_priority;
  });
  for (size_t i = 0; i < pool.size(); ++i) pool[i] = keyed[i].ident;
}

void gather_dep_hcps(const UpdatePool& pool, const ModelArena& arena, HcpList& out) {
  for (const UpdateEventIdent& id : pool) gather_ue_dep_hcps(arena, id, out);
}

void remap_dep_hcps(UpdatePool& pool, const HcpMap& map, ModelArena& arena) {
  for (const UpdateEventIdent& id : pool) remap_ue_dep_hcps(arena, id, map);
}

void AssignMeta::add_specific_pre_condition(const HcpIdent& cond, ModelArena& arena) {
  if (!ue) abort_model("add_specific_pre_condition: the assignment has no update event");
  const UeCommon& c = arena.get_ue_common(*ue);
  // An edge mode needs a clock source and ClkFree must have none; other modes are not checked.
  if (is_edge(c.clk_mode) && !c.clk_src_i)
    abort_model("make_ue_*: clk_src must be assigned when clk_mode is Posedge or NegEdge");
  if (c.clk_mode == ClockMode::ClkFree && c.clk_src_i)
    abort_model("make_ue_*: clk_src must be None when clk_mode is ClkFree");
  // ue now names the wrapper around the previous root, and base_ue is untouched.
  ue = arena.make_ue_add_dis(cond, std::nullopt, *ue);
}

void AssignMeta::apply_pending_pre_cond(ModelArena& arena) {
  if (!pending_pre_cond) return;
  HcpIdent cond = *pending_pre_cond;
  // The field is cleared before applying, so the precondition is applied once and a repeated call
  // returns early.
  pending_pre_cond.reset();
  add_specific_pre_condition(cond, arena);
}

ClockMode hcp_clk_mode(HwComponentType kind) {
  switch (kind) {
    case HwComponentType::Reg:
    case HwComponentType::StateReg:
    case HwComponentType::CondWaitStateReg:
    case HwComponentType::CycleWaitStateReg:
    case HwComponentType::CntReg:
    case HwComponentType::SyncReg:
    // Register-like kinds, MemBlockIndexer included, are clocked on the rising edge.
    case HwComponentType::MemBlockIndexer:
      return ClockMode::PosEdge;
    case HwComponentType::Wire:
    case HwComponentType::Val:
    case HwComponentType::Expression:
    case HwComponentType::IoWire:
      return ClockMode::ClkFree;
    case HwComponentType::MemBlock:
    case HwComponentType::Nest:
      break;
  }
  // Reached only for MemBlock and Nest, which break out of the switch.
  not_a_destination(kind);
}

int32_t hcp_priority(HwComponentType kind) {
  switch (kind) {
    case HwComponentType::StateReg:
    case HwComponentType::CondWaitStateReg:
    case HwComponentType::CycleWaitStateReg:
    case HwComponentType::CntReg:
    case HwComponentType::SyncReg:
      // Special registers use the internal minimum priority. The other assignable kinds read the
      // current assignment priority at call time.
      return DEFAULT_UE_PRI_INTERNAL_MIN;
    case HwComponentType::Reg:
    case HwComponentType::Wire:
    case HwComponentType::Val:
    case HwComponentType::MemBlockIndexer:
    case HwComponentType::Expression:
    case HwComponentType::IoWire:
      return get_asm_pri_val();
    case HwComponentType::MemBlock:
    case HwComponentType::Nest:
      break;
  }
  not_a_destination(kind);
}

void check_do_asm(HwComponentType kind) {
  switch (kind) {
    case HwComponentType::Reg:
    case HwComponentType::Wire:
    case HwComponentType::MemBlockIndexer:
    case HwComponentType::CntReg:
      // Only these four kinds accept do_asm. Each other listed kind aborts with its own message,
      // and MemBlock and Nest abort through not_a_destination.
      return;
    case HwComponentType::IoWire:
      abort_model("the io wire cannot be do_asm");
    case HwComponentType::Expression:
      abort_model("Expression::do_asm — not implemented");
    case HwComponentType::Val:
      abort_model("Val::do_asm should not be called");
    case HwComponentType::SyncReg:
      abort_model("SyncReg::do_asm() is not supported; use build_update_event()");
    case HwComponentType::CycleWaitStateReg:
      abort_model("CycleWaitStateReg::do_asm() is not supported; use build_update_event()");
    case HwComponentType::StateReg:
      abort_model("StateReg::do_asm() is not supported; use build_update_event()");
    case HwComponentType::CondWaitStateReg:
      abort_model("CondWaitStateReg::do_asm() is not supported; use build_update_event()");
    case HwComponentType::MemBlock:
    case HwComponentType::Nest:
      break;
  }
  not_a_destination(kind);
}

UpdateEventIdent gen_hcp_update_event(ModelArena& arena, HwComponentType kind, int32_t des_width, const HcpIdent& src,
                                      const std::optional<Slice>& des_slice, int32_t a, int32_t b, int32_t priority,
                                      ClockMode clk_mode, const std::optional<HcpIdent>& clk_src) {
  if (kind == HwComponentType::MemBlock) not_a_destination(kind);
  // An absent slice means the whole destination; a given slice is resolved against the width by
  // or_whole.
  const Slice des = des_slice ? des_slice->or_whole(des_width) : Slice{0, des_width};
  const int64_t e = des.start, f = des.stop;
  // The sums are computed in 64 bits so they cannot overflow. The first test fails when the source
  // is longer than the destination range and the second when it is shorter, so only equal sizes
  // pass. Example: destination [4, 8) with source [0, 4) gives 8 > 8 and 4 > 4, both false; source
  // [0, 5) gives 9 > 8 and aborts.
  if (e + (int64_t{b} - a) > f || a + (f - e) > b)
    abort_model("assertion failed: self.is_size_in_range_rel(b.get_size())");
  // With the sizes equal, these are the destination range [start, stop) and the source range [a,
  // b).
  return arena.make_ue_basic(src, des.start, des.start + (b - a), a, a + (des.stop - des.start), priority, clk_mode,
                             false, clk_src);
}

void bind_src(HcpAssign& assign, HwComponentType kind, int32_t des_width, const HcpIdent& src,
              const std::optional<Slice>& des_slice, int32_t a, int32_t b, bool has_priority, int32_t priority,
              const std::optional<ClockMode>& clk_mode, const std::optional<HcpIdent>& clk_src, ModelArena& arena) {
  const ClockMode mode = clk_mode.value_or(ClockMode::ClkFree);
  if (is_edge(mode) && !clk_src) abort_model("no clk_src specified for binded source with posedge or negedge clk");
  // Without a priority the internal minimum is used, and without a mode the event is clock-free. A
  // clock source given with a non-edge mode is dropped below.
  const int32_t pri = has_priority ? priority : DEFAULT_UE_PRI_INTERNAL_MIN;
  assign.add_update_event(gen_hcp_update_event(arena, kind, des_width, src, des_slice, a, b, pri, mode,
                                               is_edge(mode) ? clk_src : std::nullopt));
}

void check_ident_bit_size(const HcpIdent& ident, int32_t expected, std::string_view context, const ModelArena& arena,
                          const std::optional<KnownWidth>& known) {
  // A component held out of its store is measured by the width the caller passes, not through the
  // arena.
  const int32_t actual =
      known && known->first == ident ? known->second : arena.get_hcp_assign(ident).get_des_slice().size();
  if (actual != expected)
    abort_model(cat("'", context, "': signal '", ident.ident_base.get_abs_name(), "' must be ", expected, "-bit, got ",
                    actual));
}

}  // namespace velquin
