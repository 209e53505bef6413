#include "model/hw_component/reg.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void Reg::try_build_reset(const HcpIdent& clk, const HcpIdent& rst, ModelArena& arena) {
  if (!reset_val) return;
  const Slice src = arena.get_hcp_assign(*reset_val).get_des_slice();
  const ClockMode mode = reset_clk_mode.value_or(ClockMode::ClkFree);
  hcp_assign.add_update_event(arena.make_ue_full(std::nullopt, rst, *reset_val, 0, bit_width, src.start, src.stop,
                                                 DEFAULT_UE_PRI_RST, mode, false,
                                                 is_edge(mode) ? std::optional<HcpIdent>(clk) : std::nullopt));
}

}  // namespace velquin
