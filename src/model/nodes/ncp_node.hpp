#pragma once
// The nine control-node kinds, and the node interface read and changed in
// place through the arena.

#include <string>

#include "model/nodes/asm_node.hpp"
#include "model/nodes/counter_node.hpp"
#include "model/nodes/opr_node.hpp"
#include "model/nodes/pseudo_node.hpp"
#include "model/nodes/start_node.hpp"
#include "model/nodes/state_node.hpp"
#include "model/nodes/syn_node.hpp"
#include "model/nodes/wait_cond_node.hpp"
#include "model/nodes/wait_cycle_node.hpp"

namespace velquin {

// A node in its store, read and changed in place.
class NcpNodeRef {
 public:
  NcpNodeRef(ModelArena& arena, const NcpIdent& ident) : arena_(&arena), ident_(ident) {}

  const NcpIdent& get_ncp_ident() const { return ident_; }
  NodeType get_node_type() const { return ident_.node_type; }
  ClockMode get_clock_mode() const;
  HcpIdent get_exit_opr() const;
  HcpIdent get_state_operating() const;
  int32_t get_cycle_used() const;
  bool is_state_full_node() const;
  // "{kind text} @ {address}".
  std::string get_md_ident_val() const;

  // An OprNode aborts with "OprNode has no triggers".
  const NodeTriggers& get_node_triggers() const;
  NodeTriggers& get_node_triggers_mut();
  void add_depend_node(const NcpIdent& node, const std::optional<HcpIdent>& cond);
  void fill_ext_node(const NodeTriggers& ext, bool with_start);
  void set_clk_node(const std::optional<NcpIdent>& clk);

 private:
  ModelArena* arena_;
  NcpIdent ident_;
};

}  // namespace velquin
