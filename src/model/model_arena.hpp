#pragma once
// The whole design model: one store per concrete kind, the module tree and the
// stacks that tell which module and flow block new objects belong to.

#include <optional>
#include <vector>

#include "common/arena_base.hpp"
#include "model/common/identifier.hpp"
#include "model/complex_hardware/arb.hpp"
#include "model/complex_hardware/dyn_counter.hpp"
#include "model/complex_hardware/varray.hpp"
#include "model/flow_block/cond.hpp"
#include "model/flow_block/loops.hpp"
#include "model/flow_block/par.hpp"
#include "model/flow_block/pipeline.hpp"
#include "model/flow_block/seq.hpp"
#include "model/flow_block/wait.hpp"
#include "model/flow_block/zync.hpp"
#include "model/hw_component/common/update_event.hpp"
#include "model/hw_component/expression.hpp"
#include "model/hw_component/io_wire.hpp"
#include "model/hw_component/mem_blk.hpp"
#include "model/hw_component/mem_ele.hpp"
#include "model/hw_component/reg.hpp"
#include "model/hw_component/sp_reg/sp_reg.hpp"
#include "model/hw_component/val.hpp"
#include "model/hw_component/wire.hpp"
#include "model/module/module.hpp"
#include "model/nodes/ncp_node.hpp"

namespace velquin {

enum class BlockTrackStatus : uint8_t { Open, LazyClosed };

struct ModuleStackEntry {
  ModuleIdent module;
  ModuleInitStage stage;
};

struct PendingHcp {
  HcpIdent ident;
  bool is_user_com;
};

struct FlowBlockStackEntry {
  FlowBlockIdent block;
  BlockTrackStatus status;
};

class ModelArena {
 public:
  // Component stores.
  ArenaGroup<Reg> regs;
  ArenaGroup<Wire> wires;
  ArenaGroup<IoWire> io_wires;
  ArenaGroup<Val> vals;
  ArenaGroup<MemEle> mem_eles;
  ArenaGroup<MemBlk> mem_blks;
  ArenaGroup<Expression> expressions;
  ArenaGroup<StateReg> state_regs;
  ArenaGroup<SyncReg> sync_regs;
  ArenaGroup<CntReg> cnt_regs;
  ArenaGroup<CondWaitStateReg> cond_wait_state_regs;
  ArenaGroup<CycleWaitStateReg> cycle_wait_state_regs;
  // Update-event stores.
  ArenaGroup<UeBasic> ue_basics;
  ArenaGroup<UeGrp> ue_grps;
  ArenaGroup<UeCond> ue_conds;
  ArenaGroup<UeSwitch> ue_switches;
  // Node stores.
  ArenaGroup<AsmNode> asm_nodes;
  ArenaGroup<StateNode> state_nodes;
  ArenaGroup<SynNode> syn_nodes;
  ArenaGroup<PseudoNode> pseudo_nodes;
  ArenaGroup<OprNode> opr_nodes;
  ArenaGroup<WaitCondNode> wait_cond_nodes;
  ArenaGroup<WaitCycleNode> wait_cycle_nodes;
  ArenaGroup<CounterNode> counter_nodes;
  ArenaGroup<StartNode> start_nodes;
  // Complex-component stores.
  ArenaGroup<Arb> arbs;
  ArenaGroup<Varray> varrays;
  ArenaGroup<DynCounter> dyn_counters;
  // Modules.
  ArenaGroup<Module> modules;
  // Flow-block stores.
  ArenaGroup<FlowBlockSeq> fb_seqs;
  ArenaGroup<FlowBlockPar> fb_pars;
  ArenaGroup<FlowBlockCondIf> fb_cond_ifs;
  ArenaGroup<FlowBlockCondElif> fb_cond_elifs;
  ArenaGroup<FlowBlockZeroCondIf> fb_zero_cond_ifs;
  ArenaGroup<FlowBlockZeroCondElif> fb_zero_cond_elifs;
  ArenaGroup<FlowBlockZeroSwitch> fb_zero_switches;
  ArenaGroup<FlowBlockZeroSwitchCase> fb_zero_switch_cases;
  ArenaGroup<FlowBlockWhileLoop> fb_while_loops;
  ArenaGroup<FlowBlockDoWhile> fb_do_whiles;
  ArenaGroup<FlowBlockCounterLoop> fb_counter_loops;
  ArenaGroup<FlowBlockWait> fb_waits;
  ArenaGroup<FlowBlockPipeline> fb_pipelines;
  ArenaGroup<FlowBlockZync> fb_zyncs;
  ArenaGroup<FlowBlockPick> fb_picks;
  ArenaGroup<FlowBlockPickIf> fb_pick_ifs;

  std::vector<ModuleStackEntry> module_trace_stack;
  std::vector<PendingHcp> pending_hcps;
  std::vector<FlowBlockStackEntry> flow_block_stack;
  std::optional<ModuleIdent> top_module;

  // Modules and stages.
  ModuleIdent mk_module(std::string_view name);
  void set_top_module(const ModuleIdent& module);
  void track_module_at_com_init(const ModuleIdent& module);
  void track_module_at_flow_init(const ModuleIdent& module);
  void untrack_module_at_com_init(const ModuleIdent& module);
  void untrack_module_at_flow_init(const ModuleIdent& module);
  HcpIdent stamp_hw_to_parent_module(HcpIdent hcp_ident, bool is_user_com);
  ModuleIdent get_parent_module_ident(const ModuleIdent& module) const;

  // ---- Components, update events and special registers (hw_component) ----

  // ---- Control nodes (nodes) ----

  // ---- Flow blocks and the flow build (flow_block) ----

  // ---- Complex components (complex_hardware) ----
  CcpIdent stamp_ccp_to_parent_module(CcpIdent ident);
  // Takes the component, builds its flow-time hardware and puts it back.
  void build_ccp(const CcpIdent& ident);
  void mux_into_wire(const HcpIdent& des, const HcpIdent& if_true, const HcpIdent& if_false, const HcpIdent& cond);
  CcpIdent make_arb(bool is_user, std::string_view name, ArbSamePriPolicy policy);
  uint32_t arb_add_leaf(const CcpIdent& arb, int32_t priority);
  uint32_t arb_add_leaf_locked(const CcpIdent& arb, int32_t priority, ArbLockedChannel channel);
  void arb_set_user_hold(const CcpIdent& arb, const HcpIdent& cond, std::optional<Slice> cond_slice);
  void arb_set_user_reset(const CcpIdent& arb, const HcpIdent& cond, std::optional<Slice> cond_slice);
  void arb_set_master_ack(const CcpIdent& arb, const HcpIdent& src, std::optional<Slice> src_slice);
  void arb_set_master_ack_src(const CcpIdent& arb, const HcpIdent& src);
  void arb_set_master_ack_locked(const CcpIdent& arb);
  const Arb& get_arb(const CcpIdent& arb) const {
    return arbs.get(arb.ident_base.arena_handle, arb.ident_base.global_id);
  }

  // ---- Module access ----
  const Module& get_module(const ModuleIdent& m) const {
    return modules.get(m.ident_base.arena_handle, m.ident_base.global_id);
  }
  Taken<Module> take_module(const ModuleIdent& m) {
    return Taken<Module>(modules, m.ident_base.arena_handle, m.ident_base.global_id);
  }

  // Calls f with the store of a component kind; Nest has no store and aborts
  // with "HwComponentType Nest {what}".
  template <class F>
  decltype(auto) with_hcp_store(HwComponentType t, std::string_view what, F&& f) {
    switch (t) {
      case HwComponentType::Reg: return f(regs);
      case HwComponentType::StateReg: return f(state_regs);
      case HwComponentType::CondWaitStateReg: return f(cond_wait_state_regs);
      case HwComponentType::CycleWaitStateReg: return f(cycle_wait_state_regs);
      case HwComponentType::CntReg: return f(cnt_regs);
      case HwComponentType::SyncReg: return f(sync_regs);
      case HwComponentType::Wire: return f(wires);
      case HwComponentType::Val: return f(vals);
      case HwComponentType::MemBlockIndexer: return f(mem_eles);
      case HwComponentType::Expression: return f(expressions);
      case HwComponentType::IoWire: return f(io_wires);
      case HwComponentType::MemBlock: return f(mem_blks);
      case HwComponentType::Nest: break;
    }
    abort_model(cat("HwComponentType ", variant_name(t), " ", what));
  }

 private:
  ModuleIdent pop_module_checked(const ModuleIdent& module);
};

// Structured form of a module identifier for assertion messages.
std::string module_ident_debug_text(const ModuleIdent& m);

}  // namespace velquin
