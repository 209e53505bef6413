#pragma once

#include <optional>
#include <string_view>

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/common/update_event.hpp"

namespace velquin {

// A wire of the routed port chains. A wire with an agent source is driven by
// the whole of it: its one update event (agent[0, w) to wire[0, w), the
// internal priority, combinational) follows from the record, so it is not
// stored. Nothing assigns, marks or adds events to a routing wire, so it has
// no assignment record either (its readers see an empty one). Routing makes
// two wires per read that crosses modules: both savings count twice.
struct IoWire {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  OptHcpIdent actual_src_signal_i;
  OptHcpIdent agent_src_signal_i;
  uint32_t port_name_id = 0;  // name-table entry whose relative name is the port name; 0 = no port name
  int32_t bit_width = 0;
  bool is_input = false;

  // The record, not yet inserted; a given agent source is bound at once.
  static IoWire new_opt_src(bool is_user_com, std::string_view name, bool is_input, int32_t bit_width,
                            const std::optional<HcpIdent>& actual_src, const std::optional<HcpIdent>& agent_src,
                            ModelArena& arena);

  bool has_port_name() const { return port_name_id != 0; }
  bool has_driver() const { return agent_src_signal_i.has_value(); }
  // The implied update event, as a value with a blank identifier; aborts without an agent.
  UeBasic driver_event() const;
  std::string_view port_name() const { return name_table_get(port_name_id).rel; }
};

}  // namespace velquin
