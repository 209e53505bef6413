#pragma once
// Blocks that choose what runs: the clocked if/elif/else chain (cif tests its
// condition in the entry cycle, sif in a state of its own), the zero-cycle
// if/elif/else chain and switch (one assignment node, no state), and the pick
// (every branch whose condition holds starts; a default when none does).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

// The condition that no earlier branch of a chain was taken.
struct CondChain {
  std::string_view prefix;
  uint64_t id = 0;
  std::optional<HcpIdent> acc;  // absent once an else took the rest

  // "{prefix}_not_cond_{id}" = NOT cond, the first accumulator.
  static CondChain new_inv(ModelArena& arena, std::string_view prefix, uint64_t id, const HcpIdent& cond);
  // The effective condition of continuation `index` with condition `cond`
  // (absent for an else), advancing the accumulator. Absent only for a
  // branch that follows an else.
  std::optional<HcpIdent> step(ModelArena& arena, uint32_t index, const std::optional<HcpIdent>& cond);
};

struct FlowBlockCond {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  HcpIdent cond_i;
  bool sif = false;
  bool has_else = false;  // the last continuation had no condition
  std::optional<NodeWrap> summary;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  void add_con_flow_block(const ModelArena& arena, const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockCondElif {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::optional<HcpIdent> cond_i;  // absent for cselse
  std::optional<NodeWrap> summary;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockZeroCondIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  HcpIdent cond_i;
  bool has_else = false;
  std::vector<AssignMeta> metas;
  std::optional<NcpIdent> result;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  void add_con_flow_block(const ModelArena& arena, const FlowBlockIdent& child);
  NcpIdent summarize_as_node() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockZeroCondElif {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::optional<HcpIdent> cond_i;  // absent for zelse
  std::vector<AssignMeta> metas;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockZeroSwitch {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  HcpIdent state_i;
  std::optional<NcpIdent> result;

  void add_sub_flow_block(const FlowBlockIdent& child);
  NcpIdent summarize_as_node() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockZeroSwitchCase {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  int32_t match_val = 0;
  std::vector<AssignMeta> metas;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockPick {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::optional<NodeWrap> summary;

  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

struct FlowBlockPickIf {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  std::optional<HcpIdent> cond_i;  // absent for pidef
  std::optional<NodeWrap> summary;

  void add_element_in_flow_block(const NcpIdent& node);
  void add_sub_flow_block(const FlowBlockIdent& child);
  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

}  // namespace velquin
