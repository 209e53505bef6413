#pragma once
// The whole design model: one store per concrete kind, the module tree and the
// stacks that tell which module and flow block new objects belong to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/arena_base.hpp"
#include "model/common/identifier.hpp"
#include "model/complex_hardware/arb.hpp"
#include "model/complex_hardware/common/ccp_base.hpp"
#include "model/complex_hardware/dyn_counter.hpp"
#include "model/complex_hardware/varray/varray.hpp"
#include "model/flow_block/cond.hpp"
#include "model/flow_block/loops.hpp"
#include "model/flow_block/par.hpp"
#include "model/flow_block/pipeline.hpp"
#include "model/flow_block/seq.hpp"
#include "model/flow_block/wait.hpp"
#include "model/flow_block/zync.hpp"
#include "model/hw_component/asm_path.hpp"
#include "model/hw_component/common/hcp_any.hpp"
#include "model/hw_component/common/update_event.hpp"
#include "model/hw_component/expression.hpp"
#include "model/hw_component/io_wire.hpp"
#include "model/hw_component/mem_blk.hpp"
#include "model/hw_component/mem_ele.hpp"
#include "model/hw_component/reg.hpp"
#include "model/hw_component/sp_reg/sp_reg.hpp"
#include "model/hw_component/val.hpp"
#include "model/hw_component/wire.hpp"
#include "model/arena_impl_comb.hpp"
#include "model/module/module.hpp"
#include "model/nodes/ncp_node.hpp"

namespace velquin {

class FlowBlockObj;

enum class BlockTrackStatus : uint8_t { Open, LazyClosed };

// The flow build changes the model for good and runs once. A model left in
// `Building` had its build aborted half-way and is never emitted.
enum class BuildState : uint8_t { NotBuilt, Building, Built };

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

class HcpBaseVb;
class VerilogUpdateEvent;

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
  ArenaGroup<FlowBlockCond> fb_cond_ifs;
  ArenaGroup<FlowBlockCondElif> fb_cond_elifs;
  ArenaGroup<FlowBlockZeroCondIf> fb_zero_cond_ifs;
  ArenaGroup<FlowBlockZeroCondElif> fb_zero_cond_elifs;
  ArenaGroup<FlowBlockZeroSwitch> fb_zero_switches;
  ArenaGroup<FlowBlockZeroSwitchCase> fb_zero_switch_cases;
  ArenaGroup<FlowBlockWhile> fb_while_loops;
  ArenaGroup<FlowBlockDoWhile> fb_do_whiles;
  ArenaGroup<FlowBlockCounterLoop> fb_counter_loops;
  ArenaGroup<FlowBlockWait> fb_waits;
  ArenaGroup<FlowBlockPip> fb_pipelines;
  ArenaGroup<FlowBlockZync> fb_zyncs;
  ArenaGroup<FlowBlockPick> fb_picks;
  ArenaGroup<FlowBlockPickIf> fb_pick_ifs;

  std::vector<ModuleStackEntry> module_trace_stack;
  std::vector<PendingHcp> pending_hcps;
  std::vector<FlowBlockStackEntry> flow_block_stack;
  std::optional<ModuleIdent> top_module;
  BuildState build_state = BuildState::NotBuilt;
  // Varray reads and writes that call back into Python, running now. Their
  // arrays are out of their stores meanwhile, so the model must not be built
  // or handed to a backend.
  uint32_t varray_ops_running = 0;

  // Modules and stages.
  ModuleIdent mk_module(std::string_view name);
  void set_top_module(const ModuleIdent& module);
  void track_module_at_com_init(const ModuleIdent& module);
  void track_module_at_flow_init(const ModuleIdent& module);
  void untrack_module_at_com_init(const ModuleIdent& module);
  void untrack_module_at_flow_init(const ModuleIdent& module);
  HcpIdent stamp_hw_to_parent_module(HcpIdent hcp_ident, bool is_user_com);
  ModuleIdent get_parent_module_ident(const ModuleIdent& module) const;
  // Compiles the whole design once, from the top module down.
  void build_flow();
  // Removes the control nodes and flow blocks and every module's lists of
  // them. The Verilog backend calls it when it takes the model: emission reads
  // only components, events, complex components and modules, and on a large
  // design the nodes are a third of the model's memory.
  void drop_flow_data();

  // ---- Components, update events and special registers (hw_component) ----
  // Nest aborts with "HwComponentType Nest is not HcpBase" / "... is not HCP-assignable".
  TakenHcp take_hcp(const HcpIdent& ident);
  HcpRef get_hcp_assign(const HcpIdent& ident) const;
  // Full destination width of a component (its get_des_slice).
  int32_t hcp_width_of(const HcpIdent& ident) const { return get_hcp_assign(ident).get_des_slice().size(); }
  void mark_as_io(const HcpIdent& ident, bool is_input, std::string_view io_name);

  // Untype aborts with "UpdateEventIdent has UeType::Untype".
  TakenUe take_ue(const UpdateEventIdent& ident);
  const UeCommon& get_ue_common(const UpdateEventIdent& ident) const;
  UpdateEventIdent make_ue_basic(const HcpIdent& src, int32_t des_start, int32_t des_stop, int32_t src_start,
                                 int32_t src_stop, int32_t priority, ClockMode clk_mode, bool use_current_priority,
                                 const std::optional<HcpIdent>& clk_src);
  UpdateEventIdent make_ue_full(const std::optional<HcpIdent>& cond, const std::optional<HcpIdent>& second_cond,
                                const HcpIdent& src, int32_t des_start, int32_t des_stop, int32_t src_start,
                                int32_t src_stop, int32_t priority, ClockMode clk_mode, bool use_current_priority,
                                const std::optional<HcpIdent>& clk_src);
  UpdateEventIdent make_ue_add_dis(const std::optional<HcpIdent>& cond, const std::optional<HcpIdent>& second_cond,
                                   const UpdateEventIdent& inner);
  UpdateEventIdent make_ue_mux(const UpdateEventIdent& left, const UpdateEventIdent& right,
                               const std::optional<HcpIdent>& cond);

  HcpIdent make_reg(bool is_user_com, std::string_view name, int32_t bit_width);
  HcpIdent make_wire(bool is_user_com, std::string_view name, int32_t bit_width);
  HcpIdent make_val(bool is_user_com, std::string_view name, int32_t bit_width, uint64_t value);
  HcpIdent make_val_vv(bool is_user_com, std::string_view name, int32_t bit_width, VaryVal value);
  HcpIdent make_mem_blk(bool is_user_com, std::string_view name, int32_t bit_width, int32_t index_width);
  HcpIdent make_mem_ele(bool is_user_com, std::string_view name, const HcpIdent& master_mem_blk,
                        const HcpIdent& index_ident, int32_t bit_width, bool is_read);
  HcpIdent make_expression(bool is_user_com, std::string_view name, LogicOp op, const HcpIdent& a, const HcpIdent& b,
                           const std::optional<Slice>& a_slice, const std::optional<Slice>& b_slice);
  HcpIdent make_expression_single(bool is_user_com, std::string_view name, LogicOp op, const HcpIdent& a,
                                  const std::optional<Slice>& a_slice);
  HcpIdent make_expression_constant(bool is_user_com, std::string_view name, LogicOp op, const HcpIdent& a,
                                    int32_t width, const std::optional<Slice>& a_slice);
  HcpIdent make_expression_empty(bool is_user_com, std::string_view name, int32_t bit_width);
  // A user constant "{name}_c" of `width` bits from the two's-complement words
  // of a value (least significant first), masked to the width.
  HcpIdent make_const_val(std::string_view name, std::vector<uint64_t> limbs, int32_t width);
  void set_reg_reset(const HcpIdent& reg, const HcpIdent& reset_val);
  void set_wire_default(const HcpIdent& wire, const HcpIdent& default_val);
  void disable_wire_default(const HcpIdent& wire);

  HcpIdent make_state_reg(std::string_view name);
  HcpIdent make_cond_wait_state_reg(std::string_view name, const HcpIdent& cond, Slice cond_slice);
  HcpIdent make_cycle_wait_state_reg(std::string_view name, int32_t wait_cycle);
  HcpIdent make_sync_reg(std::string_view name, int32_t size);
  HcpIdent make_cnt_reg(std::string_view name, int32_t inc_val, uint32_t max_number);

  // Inserts a new component and records it in the current module.
  template <class T>
  HcpIdent insert_hcp(ArenaGroup<T>& store, T obj) {
    HcpIdent id = obj.ident;
    id.ident_base.arena_handle = store.insert(std::move(obj));
    return stamp_hw_to_parent_module(id, id.ident_base.is_user_com);
  }

  // Calls f with the store of an update-event kind (const on a const arena).
  template <class F>
  decltype(auto) with_ue_store(UeType t, F&& f) {
    return ue_store_of(*this, t, f);
  }
  template <class F>
  decltype(auto) with_ue_store(UeType t, F&& f) const {
    return ue_store_of(*this, t, f);
  }

  // ---- Control nodes (nodes) ----

  // The node in its store, through the node interface.
  NcpNodeRef get_ncp_node(const NcpIdent& node) { return NcpNodeRef(*this, node); }
  NcpNodeRef get_ncp_node_mut(const NcpIdent& node) { return NcpNodeRef(*this, node); }
  // Takes the node out and runs its first and/or second build step.
  void assign_ncp_node(const NcpIdent& node, bool prelim, bool final);

  NcpIdent make_asm_node(bool is_user_com, std::string_view name, AssignMeta meta);
  NcpIdent make_asm_node_many(std::string_view name, std::vector<AssignMeta> metas);
  NcpIdent make_opr_node(std::string_view name, const HcpIdent& sig);
  NcpIdent make_pseudo_node(std::string_view name, int32_t width, LogicOp join_op);
  NcpIdent make_state_node(bool is_user_com, std::string_view name);
  NcpIdent make_start_node(std::string_view name, const HcpIdent& start_src);
  NcpIdent make_syn_node(bool is_user_com, std::string_view name, int32_t syn_size);
  NcpIdent make_wait_cond_node(bool is_user_com, std::string_view name, const HcpIdent& cond, Slice cond_slice);
  NcpIdent make_wait_cycle_node(bool is_user_com, std::string_view name, int32_t cycle);
  NcpIdent make_counter_node(bool is_user_com, std::string_view name, int32_t last_loop_cnt);

  // Assignment-node steps; each aborts unless the node is an AsmNode.
  void dry_assign_asm_node(const NcpIdent& node);
  void init_asm_node_clk_src(const NcpIdent& node);
  void assign_asm_from_state_node(const NcpIdent& node);
  // A module-level assignment node: clock source `clk`, pending conditions,
  // then installed unconditionally.
  void assign_module_level_asm_node(const NcpIdent& node, const HcpIdent& clk);
  void apply_asm_node_pending_pre_cond(const NcpIdent& node);

  // Calls f with the node, in place in its store.
  template <class F>
  decltype(auto) with_ncp_node(const NcpIdent& node, F&& f) {
    return with_ncp_store(node.node_type, [&](auto& store) -> decltype(auto) {
      return f(store.get_mut(node.ident_base.arena_handle, node.ident_base.global_id));
    });
  }

  // Calls f with the store of a node kind.
  template <class F>
  decltype(auto) with_ncp_store(NodeType t, F&& f) {
    switch (t) {
      case NodeType::Asm: return f(asm_nodes);
      case NodeType::State: return f(state_nodes);
      case NodeType::Syn: return f(syn_nodes);
      case NodeType::Pseudo: return f(pseudo_nodes);
      case NodeType::Opr: return f(opr_nodes);
      case NodeType::WaitCond: return f(wait_cond_nodes);
      case NodeType::WaitCycle: return f(wait_cycle_nodes);
      case NodeType::Counter: return f(counter_nodes);
      case NodeType::Start: return f(start_nodes);
    }
    abort_model("NodeType out of range");
  }

  // ---- Flow blocks and the flow build (flow_block) ----

  // The block taken out of its kind's store; it goes back when the returned
  // object is dropped.
  FlowBlockObj take_flow_block(const FlowBlockIdent& ident);
  FlowBlockIdent make_flow_block_seq(std::string_view name);
  FlowBlockIdent make_flow_block_par_auto(std::string_view name);
  FlowBlockIdent make_flow_block_par_no_sync(std::string_view name);
  // One arbiter leaf per bind, in order: locked on Ack with `auto_ack`.
  FlowBlockIdent make_flow_block_zync_multi(std::string_view name, const std::vector<ZyncBindSpec>& binds,
                                            bool match_all);
  FlowBlockIdent make_flow_block_zync(std::string_view name, const CcpIdent& arb_i, int32_t priority, bool auto_ack);
  // Conditions go through resolve_cond_slice, named after the block.
  FlowBlockIdent make_flow_block_cif(std::string_view name, const HcpIdent& cond_i,
                                     const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_sif(std::string_view name, const HcpIdent& cond_i,
                                     const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_cselif(std::string_view name, const HcpIdent& cond_i,
                                        const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_cselse(std::string_view name);
  FlowBlockIdent make_flow_block_zif(std::string_view name, const HcpIdent& cond_i,
                                     const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_zelif(std::string_view name, const HcpIdent& cond_i,
                                       const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_zelse(std::string_view name);
  FlowBlockIdent make_flow_block_zstate(std::string_view name, const HcpIdent& state_i);
  FlowBlockIdent make_flow_block_zcase(std::string_view name, int32_t match_val);
  FlowBlockIdent make_flow_block_pick(std::string_view name);
  FlowBlockIdent make_flow_block_pif(std::string_view name, const HcpIdent& cond_i,
                                     const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_pidef(std::string_view name);
  FlowBlockIdent make_flow_block_cwhile(std::string_view name, const HcpIdent& cond_i,
                                        const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_swhile(std::string_view name, const HcpIdent& cond_i,
                                        const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_do_while(std::string_view name, const HcpIdent& cond_i,
                                          const std::optional<Slice>& cond_slice);
  // Aborts with "counter loop count must be positive" for a count below 1.
  FlowBlockIdent make_flow_block_counter_loop(std::string_view name, int32_t last_loop_cnt);
  // The condition is resolved like the others and waited on at bit 0.
  FlowBlockIdent make_flow_block_scwait(std::string_view name, const HcpIdent& cond_i,
                                        const std::optional<Slice>& cond_slice);
  FlowBlockIdent make_flow_block_sywait(std::string_view name, int32_t cycle);
  // A leaf on the arbiter: locked on Req with `auto_req`.
  FlowBlockIdent make_flow_block_pip(std::string_view name, const CcpIdent& arb_i, int32_t priority, bool auto_req,
                                     bool auto_restart);

  // The flow-block stack protocol.
  void initialize_flow_block(const FlowBlockIdent& ident);
  void finalize_flow_block(const FlowBlockIdent& ident, bool recursive);
  void finalize_flow_procedure();
  std::optional<std::string> check_flow_block_prefinalize(const FlowBlockIdent& ident);
  FlowBlockType get_last_skeleton_flow_block_type() const;
  void attach_basic_node_to_current_scope(const NcpIdent& node);

  // The condition restricted to `cond_slice`: a "{name}_CONDSLICE" expression
  // when the slice is valid and does not cover the whole condition.
  HcpIdent resolve_cond_slice(std::string_view name, const HcpIdent& cond_i, const std::optional<Slice>& cond_slice);

  // The user's assignment path: width adaptation, then an assignment node
  // attached to the innermost open block (or the top module).
  SanitizedSrc sanitize_asm_src(const HcpIdent& des, const HcpIdent& src, const std::optional<Slice>& des_slice,
                                int32_t a, int32_t b);
  AsmReport gen_basic_assign(const HcpIdent& des, const HcpIdent& src, const std::optional<Slice>& des_slice,
                             int32_t a, int32_t b);

  // Calls f with the store of a flow-block kind.
  template <class F>
  decltype(auto) with_flow_block_store(FlowBlockType t, F&& f) {
    switch (t) {
      case FlowBlockType::Sequential: return f(fb_seqs);
      case FlowBlockType::Parallel: return f(fb_pars);
      case FlowBlockType::CondIf: return f(fb_cond_ifs);
      case FlowBlockType::CondElif: return f(fb_cond_elifs);
      case FlowBlockType::ZeroCondIf: return f(fb_zero_cond_ifs);
      case FlowBlockType::ZeroCondElif: return f(fb_zero_cond_elifs);
      case FlowBlockType::ZeroSwitch: return f(fb_zero_switches);
      case FlowBlockType::ZeroSwitchCase: return f(fb_zero_switch_cases);
      case FlowBlockType::WhileLoop: return f(fb_while_loops);
      case FlowBlockType::DoWhile: return f(fb_do_whiles);
      case FlowBlockType::CounterLoop: return f(fb_counter_loops);
      case FlowBlockType::Wait: return f(fb_waits);
      case FlowBlockType::Pipeline: return f(fb_pipelines);
      case FlowBlockType::Zync: return f(fb_zyncs);
      case FlowBlockType::Pick: return f(fb_picks);
      case FlowBlockType::PickIf: return f(fb_pick_ifs);
    }
    abort_model("FlowBlockType out of range");
  }

  // ---- Combinational generators (arena_impl_comb) ----
  // A balanced tree of "{name}_t" expressions over the items, left pairs first.
  HcpIdent fold_balanced(std::string_view name, const std::vector<SliceTerm>& items, LogicOp op);
  GenOutcome gen_any_of(std::string_view name, const std::vector<SliceTerm>& terms);
  GenOutcome gen_sum_cnt(std::string_view name, const std::vector<SliceTerm>& bits, std::optional<int32_t> width);
  GenOutcome gen_rotate(RotateDir dir, std::string_view name, const HcpIdent& sig, const std::optional<Slice>& slice,
                        int64_t amount, std::optional<int32_t> width);
  MuxOutcome gen_mux(std::string_view name, const HcpIdent& cond, const std::optional<Slice>& cond_slice,
                     const SliceTerm& if_true, const SliceTerm& if_false, std::optional<int32_t> width);
  // The bits a slice reads of `sig`: the slice when valid, else the whole signal.
  Slice range_of(const HcpIdent& sig, const std::optional<Slice>& slice) const;
  // "slice {} does not fit signal of width {}" for a valid slice past the signal.
  std::optional<std::string> slice_misfit(const HcpIdent& sig, const std::optional<Slice>& slice) const;
  // The two messages of a condition that is not one bit after slicing.
  std::optional<std::string> cond_misfit(const HcpIdent& cond, const std::optional<Slice>& cond_slice) const;

  // ---- Complex components (complex_hardware) ----
  CcpBase take_ccp(const CcpIdent& ident);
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

  CcpIdent make_varray(bool is_user, std::string_view name, const std::vector<uint64_t>& shape,
                       const std::vector<std::pair<std::string, int32_t>>& fields, HwComponentType backing);
  // Both abort with "Varray '{}' is in use by a running read or write; ..."
  // while a read or write holds the array outside its store.
  const Varray& get_varray(const CcpIdent& id) const;
  Taken<Varray> take_varray(const CcpIdent& id);
  OptVarrayErr varray_element_hcp(const CcpIdent& id, const std::vector<uint64_t>& coord, std::string_view field,
                                  HcpIdent& out) const;
  OptVarrayErr varray_field_width(const CcpIdent& id, std::string_view field, int32_t& out) const;
  OptVarrayErr varray_assign_hcps(const CcpIdent& id, const std::vector<VIdx>& sel,
                                  const std::vector<std::pair<uint32_t, HcpIdent>>& sources, bool clocked);
  OptVarrayErr varray_reset_field(const CcpIdent& id, std::string_view field, const HcpIdent& value);
  // Aborts with "ModelArena is inside a Varray read" while one runs.
  void require_no_varray_op() const;

  CcpIdent make_dyn_counter(bool is_user, std::string_view name, int32_t width);
  const DynCounter& get_dyn_counter(const CcpIdent& id) const;
  // Resolves the slices ("{name}_addend", "{name}_en"), then adds; the error text on failure.
  std::optional<std::string> dyn_counter_add(const CcpIdent& id, const HcpIdent& addend,
                                             const std::optional<Slice>& addend_slice,
                                             const std::optional<HcpIdent>& enable,
                                             const std::optional<Slice>& enable_slice, HcpIdent& out);
  std::optional<std::string> dyn_counter_update(const CcpIdent& id);

  // ---- Verilog backend (backends) ----
  // The component or event, read in place: emission changes nothing, so
  // several threads may render modules of one model at once.
  HcpBaseVb take_hcp_vb(const HcpIdent& ident) const;
  VerilogUpdateEvent take_ue_vb(const UpdateEventIdent& ident) const;
  std::string module_sim_name_vb(const ModuleIdent& module) const;

  // ---- Module access ----
  const Module& get_module(const ModuleIdent& m) const {
    return modules.get(m.ident_base.arena_handle, m.ident_base.global_id);
  }
  Taken<Module> take_module(const ModuleIdent& m) {
    return Taken<Module>(modules, m.ident_base.arena_handle, m.ident_base.global_id);
  }

  // Calls f with the store of a component kind (const on a const arena);
  // Nest has no store and aborts with "HwComponentType Nest {what}".
  template <class F>
  decltype(auto) with_hcp_store(HwComponentType t, std::string_view what, F&& f) {
    return hcp_store_of(*this, t, what, f);
  }
  template <class F>
  decltype(auto) with_hcp_store(HwComponentType t, std::string_view what, F&& f) const {
    return hcp_store_of(*this, t, what, f);
  }

 private:
  ModuleIdent pop_module_checked(const ModuleIdent& module);

  // The dispatch of with_ue_store and with_hcp_store, for an arena of either constness.
  template <class Self, class F>
  static decltype(auto) ue_store_of(Self& self, UeType t, F& f) {
    switch (t) {
      case UeType::Basic: return f(self.ue_basics);
      case UeType::Grp: return f(self.ue_grps);
      case UeType::Cond: return f(self.ue_conds);
      case UeType::Switch: return f(self.ue_switches);
      case UeType::Untype: break;
    }
    abort_model("UpdateEventIdent has UeType::Untype");
  }
  template <class Self, class F>
  static decltype(auto) hcp_store_of(Self& self, HwComponentType t, std::string_view what, F& f) {
    switch (t) {
      case HwComponentType::Reg: return f(self.regs);
      case HwComponentType::StateReg: return f(self.state_regs);
      case HwComponentType::CondWaitStateReg: return f(self.cond_wait_state_regs);
      case HwComponentType::CycleWaitStateReg: return f(self.cycle_wait_state_regs);
      case HwComponentType::CntReg: return f(self.cnt_regs);
      case HwComponentType::SyncReg: return f(self.sync_regs);
      case HwComponentType::Wire: return f(self.wires);
      case HwComponentType::Val: return f(self.vals);
      case HwComponentType::MemBlockIndexer: return f(self.mem_eles);
      case HwComponentType::Expression: return f(self.expressions);
      case HwComponentType::IoWire: return f(self.io_wires);
      case HwComponentType::MemBlock: return f(self.mem_blks);
      case HwComponentType::Nest: break;
    }
    abort_model(cat("HwComponentType ", variant_name(t), " ", what));
  }
};

// Structured form of a module identifier for assertion messages.
std::string module_ident_debug_text(const ModuleIdent& m);

}  // namespace velquin
