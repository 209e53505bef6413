#pragma once
// The trigger set of a control node or a flow block: its predecessors and the
// five control triggers, each a node whose exit is the control signal.

#include <optional>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

struct NodeDepend {
  NcpIdent node;
  std::optional<HcpIdent> cond;
};

struct NodeTriggers {
  std::vector<NodeDepend> depends;
  std::optional<NcpIdent> hold_node;
  std::optional<NcpIdent> int_reset_node;
  std::optional<NcpIdent> int_start_node;
  std::optional<NcpIdent> mrst_node;
  std::optional<NcpIdent> clk_node;

  void add_depend_node(const NcpIdent& node, const std::optional<HcpIdent>& cond) { depends.push_back({node, cond}); }

  // Copies hold, int_reset, mrst and clk (present or absent) from `ext`, and
  // int_start too when `with_start` is set; `depends` is kept.
  void fill_ext_node(const NodeTriggers& ext, bool with_start) {
    hold_node = ext.hold_node;
    int_reset_node = ext.int_reset_node;
    mrst_node = ext.mrst_node;
    clk_node = ext.clk_node;
    if (with_start) int_start_node = ext.int_start_node;
  }
};

}  // namespace velquin
