#include "model/model_arena.hpp"

namespace velquin {

std::string module_ident_debug_text(const ModuleIdent& m) {
  return cat("ModuleIdent { global_id: ", m.ident_base.global_id, ", name: \"", m.ident_base.get_abs_name(),
             "\", depth_level: ", m.depth_level, " }");
}

ModuleIdent ModelArena::mk_module(std::string_view name) {
  ModuleIdent id = ModuleIdent::make(true, name);
  Module m;
  m.ident = id;
  id.ident_base.arena_handle = modules.insert(std::move(m));
  if (!module_trace_stack.empty()) {
    id.master_module_handle = module_trace_stack.back().module.ident_base.arena_handle;
    id.depth_level = static_cast<uint32_t>(module_trace_stack.size());
  }
  take_module(id)->ident = id;
  return id;
}

void ModelArena::set_top_module(const ModuleIdent& module) {
  if (top_module) abort_model("top_module is already set");
  // Marked before it is recorded: an identifier of another model then leaves no trace.
  take_module(module)->is_top_module = true;
  top_module = module;
}

// Both check that the module belongs to this model: modules and components
// would otherwise be made under another model's module.
void ModelArena::track_module_at_com_init(const ModuleIdent& module) {
  get_module(module);
  module_trace_stack.push_back({module, ModuleInitStage::CompInit});
}

void ModelArena::track_module_at_flow_init(const ModuleIdent& module) {
  get_module(module);
  module_trace_stack.push_back({module, ModuleInitStage::FlowBlockInit});
}

ModuleIdent ModelArena::pop_module_checked(const ModuleIdent& module) {
  if (module_trace_stack.empty()) abort_model("module trace stack is empty");
  // Checked before the entry goes: a refused call leaves the stack as it was.
  const ModuleIdent popped = module_trace_stack.back().module;
  if (!(popped == module))
    abort_eq("finalize_module: ident mismatch — wrong module finalized", module_ident_debug_text(popped),
             module_ident_debug_text(module));
  module_trace_stack.pop_back();
  return popped;
}

void ModelArena::untrack_module_at_com_init(const ModuleIdent& module) {
  ModuleIdent popped = pop_module_checked(module);
  if (module_trace_stack.empty()) return;
  // A module is listed once, under the parent it was made in: a module tracked
  // again to declare more of its components would otherwise be instantiated
  // twice under one name, and listing it under another module (or itself)
  // would contradict its parent handle or make the tree a cycle.
  const ModuleIdent& parent = module_trace_stack.back().module;
  if (popped.master_module_handle.is_unset() || !(parent.ident_base.arena_handle == popped.master_module_handle))
    return;
  Module& child = modules.get_mut(popped.ident_base.arena_handle, popped.ident_base.global_id);
  if (child.is_listed_in_parent) return;
  child.is_listed_in_parent = true;
  take_module(parent)->sub_modules.push_back(popped);
}

void ModelArena::untrack_module_at_flow_init(const ModuleIdent& module) { pop_module_checked(module); }

HcpIdent ModelArena::stamp_hw_to_parent_module(HcpIdent hcp_ident, bool is_user_com) {
  if (module_trace_stack.empty()) abort_model("module trace stack is empty");
  const ModuleStackEntry& top = module_trace_stack.back();
  hcp_ident.set_parent_module(top.module);
  // Only the identifier changes, so the component is updated in place.
  with_hcp_store(hcp_ident.hw_type, "is not HcpBase", [&](auto& store) {
    store.get_mut(hcp_ident.ident_base.arena_handle, hcp_ident.ident_base.global_id).ident = hcp_ident;
  });
  if (top.stage == ModuleInitStage::FlowBlockBuild) {
    pending_hcps.push_back({hcp_ident, is_user_com});
  } else {
    Module& m = modules.get_mut(top.module.ident_base.arena_handle, top.module.ident_base.global_id);
    m.record_hcp(hcp_ident, is_user_com);
  }
  return hcp_ident;
}

ModuleIdent ModelArena::get_parent_module_ident(const ModuleIdent& module) const {
  if (module.master_module_handle.is_unset())
    abort_model(cat("get_parent_module_ident: module \"", module.ident_base.get_abs_name(), "\" (id ",
                    module.ident_base.global_id,
                    ") is a top module and has no parent — module tree / depth_level is inconsistent"));
  // The module must belong to this model before its parent handle is followed
  // (the check holds while the module is taken, too).
  get_module(module);
  const ArenaHandle h = module.master_module_handle;
  if (h.index >= modules.size()) abort_model("ArenaHandle index out of range");
  return modules.get(h, modules.node_at(h.index).owner_global_id()).ident;
}

void ModelArena::drop_flow_data() {
  for (size_t i = 0; i < modules.size(); ++i) {
    Module& m = modules.get_mut(ArenaHandle{static_cast<uint32_t>(i)}, modules.node_at(i).owner_global_id());
    m.flow_blocks_i = {};
    m.basic_nodes_i = {};
    m.start_node_i.reset();
  }
  for (int k = 0; k < kNodeTypeCount; ++k) with_ncp_store(static_cast<NodeType>(k), [](auto& store) { store.clear(); });
  for (int k = 0; k < kFlowBlockTypeCount; ++k)
    with_flow_block_store(static_cast<FlowBlockType>(k), [](auto& store) { store.clear(); });
}

}  // namespace velquin
