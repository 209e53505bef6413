// What the complex components share: build dispatch by kind, attaching a new
// component to its module, and the two-way multiplexer they drive wires with.

#include "model/model_arena.hpp"

namespace velquin {

CcpIdent ModelArena::stamp_ccp_to_parent_module(CcpIdent ident) {
  if (module_trace_stack.empty()) abort_model("module trace stack is empty");
  const ModuleStackEntry& top = module_trace_stack.back();
  if (top.stage == ModuleInitStage::FlowBlockBuild)
    abort_model(cat("stamp_ccp_to_parent_module: CCPs cannot be created during ", variant_name(top.stage)));
  ident.set_parent_module(top.module);
  switch (ident.ccp_type) {
    case CcpType::Arb: Taken<Arb>(arbs, ident.ident_base.arena_handle, ident.ident_base.global_id)->ident = ident; break;
    case CcpType::Varray:
      Taken<Varray>(varrays, ident.ident_base.arena_handle, ident.ident_base.global_id)->ident = ident;
      break;
    case CcpType::DynCounter:
      Taken<DynCounter>(dyn_counters, ident.ident_base.arena_handle, ident.ident_base.global_id)->ident = ident;
      break;
  }
  take_module(top.module)->ccps.push_back(ident);
  return ident;
}

void ModelArena::build_ccp(const CcpIdent& ident) {
  switch (ident.ccp_type) {
    case CcpType::Arb: {
      Taken<Arb> arb(arbs, ident.ident_base.arena_handle, ident.ident_base.global_id);
      arb->build(*this);
      break;
    }
    case CcpType::Varray:
      // Arrays and counters make their hardware as their methods are called.
      Taken<Varray>(varrays, ident.ident_base.arena_handle, ident.ident_base.global_id);
      break;
    case CcpType::DynCounter:
      Taken<DynCounter>(dyn_counters, ident.ident_base.arena_handle, ident.ident_base.global_id);
      break;
  }
}

void ModelArena::mux_into_wire(const HcpIdent& des, const HcpIdent& if_true, const HcpIdent& if_false,
                               const HcpIdent& cond) {
  UpdateEventIdent t;
  UpdateEventIdent f;
  {
    HcpRef d = get_hcp_assign(des);
    int32_t w = d.get_des_slice().size();
    int32_t pri = d.get_priority();
    t = d.gen_update_event_with_pri(if_true, std::nullopt, 0, w, pri, ClockMode::ClkUnused, *this);
    f = d.gen_update_event_with_pri(if_false, std::nullopt, 0, w, pri, ClockMode::ClkUnused, *this);
  }
  UpdateEventIdent mux = make_ue_mux(t, f, cond);
  take_hcp(des).add_update_event(mux);
}

}  // namespace velquin
