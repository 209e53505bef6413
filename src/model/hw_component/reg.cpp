#include "model/hw_component/reg.hpp"

#include "common/intern_table.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

struct SigsHash {
  size_t operator()(const ResetSigs& s) const noexcept {
    const uint64_t a = s.rst ? s.rst->ident_base.global_id + 1 : 0;
    const uint64_t b = s.clk ? s.clk->ident_base.global_id + 1 : 0;
    return std::hash<uint64_t>{}(a * 0x9E3779B97F4A7C15ull + b);
  }
};

// Up to 2^28 entries: the table of chunk pointers stays small (2^16 of them).
using SigsTable = InternTable<ResetSigs, SigsHash, 12, 28>;

}  // namespace

uint32_t reset_sigs_intern(const ResetSigs& sigs) { return SigsTable::instance().intern(sigs); }
const ResetSigs& reset_sigs_get(uint32_t id) { return SigsTable::instance().get(id); }

void Reg::try_build_reset(const HcpIdent& clk, const HcpIdent& rst, ModelArena& arena) {
  if (!reset_val) return;
  // What the stored events checked and drew: the value's range, a number for
  // the leaf and one for the condition, so every later identifier keeps its number.
  arena.get_hcp_assign(*reset_val).get_des_slice();
  draw_global_id();
  draw_global_id();
  const ClockMode mode = reset_clk_mode.value_or(ClockMode::ClkFree);
  reset_at = static_cast<uint32_t>(hcp_assign.update_pool.size());
  reset_sigs = reset_sigs_intern(ResetSigs{rst, is_edge(mode) ? OptHcpIdent(clk) : OptHcpIdent()});
}

UeCommon Reg::reset_common() const {
  return UeCommon{reset_sigs_get(reset_sigs).clk, DEFAULT_UE_SUB_PRIORITY_USER, DEFAULT_UE_PRI_RST, UeType::Basic,
                  reset_clk_mode.value_or(ClockMode::ClkFree)};
}

UeBasic Reg::reset_leaf(const ModelArena& arena) const {
  UeBasic e;
  e.src = *reset_val;
  e.common = reset_common();
  e.des_slice = Slice{0, bit_width};
  e.src_slice = arena.get_hcp_assign(*reset_val).get_des_slice();
  return e;
}

void Reg::gather_reset_deps(HcpList& out) const {
  if (!has_built_reset()) return;
  const ResetSigs& sigs = reset_sigs_get(reset_sigs);
  out.push_back(*sigs.rst);
  out.push_back(*reset_val);
  if (sigs.clk) out.push_back(*sigs.clk);
}

void Reg::remap_reset_deps(const HcpMap& map) {
  if (!has_built_reset()) return;
  ResetSigs sigs = reset_sigs_get(reset_sigs);
  remap_ident(sigs.rst, map);
  remap_ident(sigs.clk, map);
  remap_ident(reset_val, map);
  reset_sigs = reset_sigs_intern(sigs);
}

void Reg::sort_events(const ModelArena& arena) {
  UpdatePool& pool = hcp_assign.update_pool;
  if (has_built_reset()) {
    // The events that sort before the reset (priority RST, sub-priority 0,
    // appended at reset_at): lower keys, and equal keys appended earlier.
    uint32_t before = 0;
    for (uint32_t i = 0; i < pool.size(); ++i) {
      const UeCommon& c = arena.get_ue_common(pool[i]);
      const bool lower = c.priority != DEFAULT_UE_PRI_RST ? c.priority < DEFAULT_UE_PRI_RST
                                                           : c.sub_priority < DEFAULT_UE_SUB_PRIORITY_USER;
      const bool equal = c.priority == DEFAULT_UE_PRI_RST && c.sub_priority == DEFAULT_UE_SUB_PRIORITY_USER;
      if (lower || (equal && i < reset_at)) ++before;
    }
    reset_at = before;
  }
  velquin::sort_events(pool, arena);
}

}  // namespace velquin
