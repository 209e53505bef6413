/*
 * Builds IoWire records and derives the single update event that a wire with an agent source
 * implies. That event is clock-free at internal-minimum priority and copies agent bits [0, w) into
 * wire bits [0, w).
 */
#include "model/hw_component/io_wire.hpp"

#include "model/model_arena.hpp"

namespace velquin {

IoWire IoWire::new_opt_src(bool is_user_com, std::string_view name, bool is_input, int32_t bit_width,
                           const std::optional<HcpIdent>& actual_src, const std::optional<HcpIdent>& agent_src,
                           ModelArena& arena) {
  IoWire w;
  w.ident = HcpIdent::make(HwComponentType::IoWire, SensitiveType::Combinational, is_user_com, name);
  w.actual_src_signal_i = actual_src;
  w.agent_src_signal_i = agent_src;
  w.bit_width = bit_width;
  w.is_input = is_input;
  if (agent_src) {
    // The agent must assign exactly [0, bit_width); for example, an 8-bit wire needs an agent
    // whose destination slice is [0, 8).
    if (arena.get_hcp_assign(*agent_src).get_des_slice() != Slice{0, bit_width})
      abort_model("IoWire: the agent source must be as wide as the wire");
    // The number the stored event drew: every identifier made later keeps its number.
    draw_global_id();
  }
  return w;
}

UeBasic IoWire::driver_event() const {
  if (!agent_src_signal_i) abort_model("IoWire: agent_src_signal_i is None");
  UeBasic e;
  e.src = *agent_src_signal_i;
  // The event is clock-free, so it has no clock source, and it keeps a blank identifier since it
  // is never inserted.
  e.common = UeCommon{std::nullopt, DEFAULT_UE_SUB_PRIORITY_USER, DEFAULT_UE_PRI_INTERNAL_MIN, UeType::Basic,
                      ClockMode::ClkFree};
  e.des_slice = Slice{0, bit_width};
  e.src_slice = Slice{0, bit_width};
  return e;
}

}  // namespace velquin
