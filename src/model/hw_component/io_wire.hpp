#pragma once

#include <optional>
#include <string_view>

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct IoWire {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  OptHcpIdent actual_src_signal_i;
  OptHcpIdent agent_src_signal_i;
  HcpAssign hcp_assign;
  uint32_t port_name_id = 0;  // name-table entry whose relative name is the port name; 0 = no port name
  int32_t bit_width = 0;
  bool is_input = false;

  // The record, not yet inserted; a given agent source is bound at once.
  static IoWire new_opt_src(bool is_user_com, std::string_view name, bool is_input, int32_t bit_width,
                            const std::optional<HcpIdent>& actual_src, const std::optional<HcpIdent>& agent_src,
                            ModelArena& arena);

  bool has_port_name() const { return port_name_id != 0; }
  std::string_view port_name() const { return name_table_get(port_name_id).rel; }
};

}  // namespace velquin
