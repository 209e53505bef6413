// What the complex components share: build dispatch by kind, attaching a new
// component to its module, and the two-way multiplexer they drive wires with.

#include "model/complex_hardware/common/ccp_base.hpp"

#include "model/model_arena.hpp"

namespace velquin {

// Moves the component out of the store that matches its kind and into obj_, keyed by handle and
// global id. The destructor puts it back under the same key.
CcpBase::CcpBase(ModelArena& arena, const CcpIdent& ident) : arena_(&arena), ident_(ident) {
  const ArenaHandle h = ident.ident_base.arena_handle;
  const uint64_t gid = ident.ident_base.global_id;
  switch (ident.ccp_type) {
    case CcpType::Arb: obj_ = arena.arbs.take(h, gid); break;
    case CcpType::Varray: obj_ = arena.varrays.take(h, gid); break;
    case CcpType::DynCounter: obj_ = arena.dyn_counters.take(h, gid); break;
  }
}

void CcpBase::build() {
  if (Arb* arb = std::get_if<Arb>(&obj_)) arb->build(*arena_);
}

void CcpBase::set_ccp_ident(const CcpIdent& ident) {
  // Writes the identifier into whichever alternative is held. ident_, which keys the return to the
  // store, keeps the value it was taken with.
  std::visit([&](auto& c) { c.ident = ident; }, obj_);
}

void CcpBase::replace_back_into_arena() {
  // taken_ makes the return happen once, whether it is called directly or by the destructor.
  if (!taken_) return;
  taken_ = false;
  const ArenaHandle h = ident_.ident_base.arena_handle;
  const uint64_t gid = ident_.ident_base.global_id;
  switch (ident_.ccp_type) {
    case CcpType::Arb: arena_->arbs.replace_back(h, gid, std::move(std::get<Arb>(obj_))); break;
    case CcpType::Varray: arena_->varrays.replace_back(h, gid, std::move(std::get<Varray>(obj_))); break;
    case CcpType::DynCounter: arena_->dyn_counters.replace_back(h, gid, std::move(std::get<DynCounter>(obj_))); break;
  }
}

// Returned by value even though CcpBase cannot be copied, because the prvalue initializes the
// caller's object directly.
CcpBase ModelArena::take_ccp(const CcpIdent& ident) { return CcpBase(*this, ident); }

CcpIdent ModelArena::stamp_ccp_to_parent_module(CcpIdent ident) {
  if (module_trace_stack.empty()) abort_model("module trace stack is empty");
  const ModuleStackEntry& top = module_trace_stack.back();
  if (top.stage == ModuleInitStage::FlowBlockBuild)
    abort_model(cat("stamp_ccp_to_parent_module: CCPs cannot be created during ", variant_name(top.stage)));
  ident.set_parent_module(top.module);
  // The temporary taken here goes back into its store at the end of this statement, now carrying
  // the parent module, before the module is taken.
  take_ccp(ident).set_ccp_ident(ident);
  take_module(top.module)->ccps.push_back(ident);
  return ident;
}

void ModelArena::build_ccp(const CcpIdent& ident) { take_ccp(ident).build(); }

void ModelArena::mux_into_wire(const HcpIdent& des, const HcpIdent& if_true, const HcpIdent& if_false,
                               const HcpIdent& cond) {
  UpdateEventIdent t;
  UpdateEventIdent f;
  {
    // The inner scope ends d before des is taken for the add below.
    HcpRef d = get_hcp_assign(des);
    // Both branch events span the whole destination slice, bits 0 up to w.
    int32_t w = d.get_des_slice().size();
    // Above the user's priorities: under manual priority 0 or below the
    // wire's default-zero event would otherwise win over the multiplexer.
    const int32_t pri = DEFAULT_UE_PRI_INTERNAL_MIN;
    t = d.gen_update_event_with_pri(if_true, std::nullopt, 0, w, pri, ClockMode::ClkUnused, *this);
    f = d.gen_update_event_with_pri(if_false, std::nullopt, 0, w, pri, ClockMode::ClkUnused, *this);
  }
  UpdateEventIdent mux = make_ue_mux(t, f, cond);
  // Only the combined event is added to des.
  take_hcp(des).add_update_event(mux);
}

}  // namespace velquin
