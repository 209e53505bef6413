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
    const Slice s = arena.get_hcp_assign(*agent_src).get_des_slice();
    bind_src(w.hcp_assign, HwComponentType::IoWire, bit_width, *agent_src, s, s.start, s.stop, false, 0,
             std::nullopt, std::nullopt, arena);
  }
  return w;
}

}  // namespace velquin
