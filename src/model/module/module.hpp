#pragma once
// A module of the design: the components, complex components, sub-modules
// and flow blocks recorded in it.

#include <array>
#include <optional>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

enum class ModuleInitStage : uint8_t { CompInit, FlowBlockInit, FlowBlockBuild };
std::string_view variant_name(ModuleInitStage s);

using HcpLists = std::array<std::vector<HcpIdent>, kHwComponentTypeCount>;

struct Module {
  static constexpr bool kTakeDrawsId = false;
  ModuleIdent ident;
  HcpLists internal_hcps;
  HcpLists user_hcps;
  std::vector<ModuleIdent> sub_modules;
  std::vector<CcpIdent> ccps;
  std::vector<FlowBlockIdent> flow_blocks_i;
  std::vector<NcpIdent> basic_nodes_i;
  std::optional<NcpIdent> start_node_i;
  bool is_top_module = false;
  bool is_listed_in_parent = false;  // in its parent's sub_modules already

  // The flow build (run on the module while it is taken out of its store).
  void build_flow_as_top_module(ModelArena& arena);
  // Builds this module and, depth first, every module below it.
  void build_flow_base(ModelArena& arena, const NcpIdent& start, const HcpIdent& clk, const HcpIdent& mrst);
  // This module alone: its root flow blocks, module-level assignments, complex
  // components, resets and defaults.
  void build_own_flow(ModelArena& arena, const NcpIdent& start, const HcpIdent& clk, const HcpIdent& mrst);
  void register_pending_hcps(ModelArena& arena);

  // Calls f for every component of a kind, generated ones first. f must not
  // add components to this module (it may take and change them).
  template <class F>
  void for_each_hcp(HwComponentType t, F&& f) const {
    for (const HcpIdent& id : internal_hcps[static_cast<size_t>(t)]) f(id);
    for (const HcpIdent& id : user_hcps[static_cast<size_t>(t)]) f(id);
  }

  // Whether anything was described in it (components, complex components or
  // flow blocks); an empty module left out of the design loses nothing.
  bool holds_design() const;

  void record_hcp(const HcpIdent& id, bool is_user_com) {
    (is_user_com ? user_hcps : internal_hcps)[static_cast<size_t>(id.hw_type)].push_back(id);
  }

  // Verilog backend: sort the update pools of this module's components;
  // write this module's file.
  void init_module_vb(ModelArena& arena);
  void gen_module_blk_vb(const ModelArena& arena, FileWriter& w) const;
  // The file's text in parts that may be rendered apart and joined in order
  // (a module with many sub-modules need not be rendered by one thread):
  // the head up to the sub-module nets, the nets of each group of
  // sub-modules, the behaviour blocks, the instances of each group (the last
  // part ends the module).
  int amt_module_part_vb() const;
  void gen_module_part_vb(int part, const ModelArena& arena, FileWriter& w) const;
};

}  // namespace velquin
