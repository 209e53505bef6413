/*
 * Renders the control graph of a built model as Graphviz dot text. flow_graph_dot places nodes
 * into clusters in three passes: first each module's own nodes and the nodes of its root flow
 * blocks by structure, then assignment nodes by the cluster of their first dependency, then any
 * trigger or predecessor nodes still unplaced. write then emits the clusters, the dashed foreign
 * nodes outside them, and the edges of the nodes placed by structure. A node keeps the first
 * cluster it is placed in.
 */
#include "backends/dot/control_graph.hpp"

#include <array>
#include <charconv>

#include "backends/common/graph.hpp"
#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/mem_ele_vb.hpp"
#include "model/flow_block/common/flow_block.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Marks a node that no pass has placed yet.
constexpr uint32_t kUnplaced = UINT32_MAX;
// The cluster of predecessors from another module: drawn outside every cluster.
constexpr uint32_t kForeign = UINT32_MAX - 1;

// What the writer reads of a node, whatever its kind.
struct NodeView {
  const NodeTriggers* triggers = nullptr;  // none for an OprNode
  std::optional<HcpIdent> sig;             // the state register, or the signal an OprNode wraps
  // Set only for an assignment node, whose rows the record label shows.
  const AsmNode* asm_node = nullptr;
};

// A node that keeps its state in a register.
template <class Node>
NodeView with_register(const Node& n) {
  // Register-keeping nodes show their triggers and register, and have no assignment rows.
  return {&n.triggers, n.reg, nullptr};
}

NodeView view_of(const ModelArena& arena, const NcpIdent& n) {
  const ArenaHandle h = n.ident_base.arena_handle;
  const uint64_t g = n.ident_base.global_id;
  // The switch returns for every NodeType; the abort after it catches a value outside the enum.
  switch (n.node_type) {
    case NodeType::Asm: {
      const AsmNode& x = arena.asm_nodes.get(h, g);
      return {&x.triggers, std::nullopt, &x};
    }
    case NodeType::State: return with_register(arena.state_nodes.get(h, g));
    case NodeType::Syn: return with_register(arena.syn_nodes.get(h, g));
    case NodeType::Pseudo: return {&arena.pseudo_nodes.get(h, g).triggers, std::nullopt, nullptr};
    case NodeType::Opr: return {nullptr, arena.opr_nodes.get(h, g).sig, nullptr};
    case NodeType::WaitCond: return with_register(arena.wait_cond_nodes.get(h, g));
    case NodeType::WaitCycle: return with_register(arena.wait_cycle_nodes.get(h, g));
    case NodeType::Counter: return with_register(arena.counter_nodes.get(h, g));
    case NodeType::Start: return with_register(arena.start_nodes.get(h, g));
  }
  abort_model("NodeType out of range");
}

// The single assignment node a zero-cycle root block was summarised into.
std::optional<NcpIdent> zero_cycle_result(const ModelArena& arena, const FlowBlockIdent& root) {
  // Only zero-cycle if and switch root blocks carry a summary node; every other block kind has
  // none.
  switch (root.block_type) {
    case FlowBlockType::ZeroCondIf: return read_block(arena.fb_zero_cond_ifs, root).result;
    case FlowBlockType::ZeroSwitch: return read_block(arena.fb_zero_switches, root).result;
    default: return std::nullopt;
  }
}

// One dot subgraph: a module's own cluster, or one root flow block of that module nested inside
// it. place_module adds a module's clusters together, its own first, and write relies on that
// order to close the module subgraph.
struct Cluster {
  ModuleIdent module;
  std::optional<FlowBlockIdent> root;  // absent: the module's own nodes (start node, module-level assignments)
};

class ControlGraphDot {
 public:
  // Each node kind gets a contiguous range of cluster_of_, sized by its store, so offset plus
  // store position is a unique key. With stores of 3 and 5 for kinds 0 and 1, the offsets are 0
  // and 3, and node 2 of kind 1 gets key 5.
  explicit ControlGraphDot(ModelArena& arena) : arena_(arena) {
    size_t total = 0;
    for (int k = 0; k < kNodeTypeCount; ++k) {
      offset_[k] = total;
      total += arena.with_ncp_store(static_cast<NodeType>(k), [](const auto& store) { return store.size(); });
    }
    cluster_of_.assign(total, kUnplaced);
  }

  void place_module(const ModuleIdent& module);
  // Assignment nodes are found in their store: a schematic keeps the ones it
  // makes for itself only as dependents of its nodes.
  void place_governed_assignments();
  // Trigger nodes and predecessors of the placed nodes that are not placed yet.
  void place_predecessors();
  std::string write();

 private:
  size_t key(const NcpIdent& n) const {
    return offset_[static_cast<size_t>(n.node_type)] + n.ident_base.arena_handle.index;
  }
  // The first placement wins; placed_ keeps the order in which nodes were placed.
  void place(const NcpIdent& n, uint32_t cluster) {
    uint32_t& c = cluster_of_[key(n)];
    if (c != kUnplaced) return;
    c = cluster;
    placed_.push_back(n);
  }
  void place_predecessor(const NcpIdent& pred, uint32_t cluster) {
    // An OprNode predecessor joins the cluster of the node it feeds. Any other unplaced
    // predecessor goes to the foreign group.
    place(pred, pred.node_type == NodeType::Opr ? cluster : kForeign);
  }
  // Returns the new cluster's position, which is the value stored in cluster_of_.
  uint32_t add_cluster(const ModuleIdent& module, const std::optional<FlowBlockIdent>& root) {
    clusters_.push_back({module, root});
    return static_cast<uint32_t>(clusters_.size() - 1);
  }

  void append_id(uint64_t n) {
    // 24 bytes hold any uint64_t in decimal, which is at most 20 digits.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out_.append(buf, end);
  }
  void append_node_ref(const NcpIdent& n) {
    // A node's dot id is "n" followed by its global id.
    out_ += 'n';
    append_id(n.ident_base.global_id);
  }
  void append_signal(const HcpIdent& sig) { arena_.take_hcp_vb(sig).gen_var_name_vb().append_to(out_); }
  void write_node(const NcpIdent& n, std::string_view indent, bool foreign);
  void write_assignment_rows(const AsmNode& node);
  void write_edges(const NcpIdent& n);
  void write_edge(const NcpIdent& from, const NcpIdent& to, const std::optional<HcpIdent>& cond,
                  std::string_view trigger);

  ModelArena& arena_;
  std::array<size_t, kNodeTypeCount> offset_{};
  std::vector<uint32_t> cluster_of_;
  std::vector<NcpIdent> placed_;
  size_t placed_by_structure_ = 0;  // the nodes whose edges are drawn
  std::vector<Cluster> clusters_;
  // Scratch stacks reused across calls so the walks do not reallocate.
  std::vector<FlowBlockIdent> block_stack_;
  std::vector<UpdateEventIdent> event_stack_;
  std::string out_;
};

void ControlGraphDot::place_module(const ModuleIdent& module) {
  const Module& m = arena_.get_module(module);
  // The module's own cluster is added before its block clusters, which write needs to nest and
  // close them correctly.
  const uint32_t own = add_cluster(m.ident, std::nullopt);
  if (m.start_node_i) place(*m.start_node_i, own);
  for (const NcpIdent& n : m.basic_nodes_i) place(n, own);
  for (const FlowBlockIdent& root : m.flow_blocks_i) {
    const uint32_t cluster = add_cluster(m.ident, root);
    // The summary node of a zero-cycle block is placed before the block's generated nodes.
    if (const std::optional<NcpIdent> result = zero_cycle_result(arena_, root)) place(*result, cluster);
    block_stack_.assign(1, root);
    while (!block_stack_.empty()) {
      const FlowBlockIdent b = block_stack_.back();
      block_stack_.pop_back();
      const FlowBlockBase& base = arena_.with_flow_block_store(
          b.block_type, [&](const auto& store) -> const FlowBlockBase& { return read_block(store, b).base; });
      for (const NcpIdent& n : base.gen_nodes_i) place(n, cluster);
      // Children are pushed in reverse so the depth-first walk visits them in list order.
      for (size_t k = base.child_count(); k > 0; --k) block_stack_.push_back(base.child_at(k - 1));
    }
  }
}

void ControlGraphDot::place_governed_assignments() {
  for (size_t i = 0; i < arena_.asm_nodes.size(); ++i) {
    const AsmNode& n = arena_.asm_nodes.node_at(i).value;
    if (n.triggers.depends.empty()) continue;
    // An assignment joins the cluster of its first dependency. If that dependency is unplaced or
    // foreign, the assignment stays unplaced here and can only appear later as a foreign
    // predecessor.
    const uint32_t governor = cluster_of_[key(n.triggers.depends.front().node)];
    if (governor != kUnplaced && governor != kForeign) place(n.ident, governor);
  }
  // Edges are drawn only for nodes placed up to this point.
  placed_by_structure_ = placed_.size();
}

void ControlGraphDot::place_predecessors() {
  // The bound is fixed, so predecessors added in this pass are not expanded: only one level is
  // added.
  for (size_t i = 0; i < placed_by_structure_; ++i) {
    const NcpIdent n = placed_[i];
    const NodeView v = view_of(arena_, n);
    if (v.triggers == nullptr) continue;
    const uint32_t cluster = cluster_of_[key(n)];
    for (const NodeDepend& d : v.triggers->depends) place_predecessor(d.node, cluster);
    for (const OptNcpIdent* t : {&v.triggers->ext().hold_node, &v.triggers->ext().int_reset_node, &v.triggers->ext().int_start_node})
      if (*t) place_predecessor(**t, cluster);
  }
}

void ControlGraphDot::write_node(const NcpIdent& n, std::string_view indent, bool foreign) {
  const NodeView v = view_of(arena_, n);
  out_ += indent;
  append_node_ref(n);
  switch (n.node_type) {
    // Assignments are records, pseudo and operator nodes are ellipses, and every other kind is a
    // box.
    case NodeType::Asm: out_ += " [shape=record"; break;
    case NodeType::Pseudo:
    case NodeType::Opr: out_ += " [shape=ellipse"; break;
    default: out_ += " [shape=box"; break;
  }
  if (foreign) out_ += ", style=dashed";
  out_ += ", label=\"";
  // Braces turn the record's fields into rows stacked vertically.
  if (v.asm_node != nullptr) out_ += '{';
  VerilogName{n.ident_base.get_abs_name()}.append_to(out_);
  if (v.sig) {
    // The escaped \n becomes a line break in the Graphviz label.
    out_ += "\\n";
    append_signal(*v.sig);
  }
  if (v.asm_node != nullptr) {
    write_assignment_rows(*v.asm_node);
    out_ += '}';
  }
  out_ += "\"];\n";
}

// One record row per leaf of each assignment's event tree, as the Verilog
// statement reads: destination, its bit-select, "<=", source.
void ControlGraphDot::write_assignment_rows(const AsmNode& node) {
  for (const AssignMeta& meta : node.asm_metas) {
    // base_ue is preferred over ue; an assignment with neither adds no rows.
    const std::optional<UpdateEventIdent>& root = meta.base_ue ? meta.base_ue : meta.ue;
    if (!root) continue;
    const HcpBaseVb des = arena_.take_hcp_vb(meta.des);
    const OwnerVb owner{meta.des.ident_base.global_id, des.gen_var_name_vb(), des.des_width()};
    // A memory-indexer destination writes a memory word; any other destination writes its plain
    // signal name.
    const LhsVb lhs = meta.des.hw_type == HwComponentType::MemBlockIndexer
                          ? mem_word_vb(arena_.mem_eles.get(meta.des.ident_base.arena_handle,
                                                            meta.des.ident_base.global_id))
                          : LhsVb{owner.name, std::nullopt};
    // Depth-first over the event tree. Members and branches are pushed in reverse so rows come out
    // in order, and absent branches are skipped.
    event_stack_.assign(1, *root);
    while (!event_stack_.empty()) {
      const UpdateEventIdent e = event_stack_.back();
      event_stack_.pop_back();
      const ArenaHandle h = e.ident_base.arena_handle;
      const uint64_t g = e.ident_base.global_id;
      switch (e.ue_type) {
        case UeType::Basic: {
          const UeBasic& leaf = arena_.ue_basics.get(h, g);
          // "|" starts a new record field, so each leaf becomes one row.
          out_ += '|';
          lhs.append_to(out_);
          BitSelectVb{owner.width, leaf.des_slice}.append_to(out_);
          // "<" is escaped because it would otherwise open a port name in a record label.
          out_ += " \\<= ";
          fmt_operand(leaf.src, leaf.src_slice, arena_, owner).append_to(out_);
          break;
        }
        case UeType::Grp: {
          const std::vector<UpdateEventIdent>& members = arena_.ue_grps.get(h, g).update_events;
          event_stack_.insert(event_stack_.end(), members.rbegin(), members.rend());
          break;
        }
        case UeType::Cond: {
          const auto& branches = arena_.ue_conds.get(h, g).update_events;
          for (auto it = branches.rbegin(); it != branches.rend(); ++it)
            if (*it) event_stack_.push_back(**it);
          break;
        }
        case UeType::Switch: {
          const auto& cases = arena_.ue_switches.get(h, g).update_events;
          for (auto it = cases.rbegin(); it != cases.rend(); ++it)
            if (*it) event_stack_.push_back(**it);
          break;
        }
        case UeType::Untype: abort_model("UpdateEventIdent has UeType::Untype");
      }
    }
  }
}

void ControlGraphDot::write_edge(const NcpIdent& from, const NcpIdent& to, const std::optional<HcpIdent>& cond,
                                 std::string_view trigger) {
  out_ += "  ";
  append_node_ref(from);
  out_ += " -> ";
  append_node_ref(to);
  // A conditional edge is labelled with its condition signal. A trigger edge is dashed and
  // labelled with the trigger kind. An edge with neither is plain.
  if (cond) {
    out_ += " [label=\"";
    append_signal(*cond);
    out_ += "\"]";
  } else if (!trigger.empty()) {
    out_ += " [style=dashed, label=\"";
    out_ += trigger;
    out_ += "\"]";
  }
  out_ += ";\n";
}

void ControlGraphDot::write_edges(const NcpIdent& n) {
  const NodeView v = view_of(arena_, n);
  if (v.triggers == nullptr) return;
  const NodeTriggers& t = *v.triggers;
  // Edges point from each dependency to the node that depends on it.
  for (const NodeDepend& d : t.depends) write_edge(d.node, n, d.cond, {});
  const TriggerSet& set = t.ext();
  if (set.hold_node) write_edge(*set.hold_node, n, std::nullopt, "hold");
  if (set.int_reset_node) write_edge(*set.int_reset_node, n, std::nullopt, "reset");
  if (set.int_start_node) write_edge(*set.int_start_node, n, std::nullopt, "start");
}

std::string ControlGraphDot::write() {
  // The placed nodes by cluster (a counting sort, so each cluster keeps the
  // order its nodes were placed in); foreign ones last.
  const size_t n_groups = clusters_.size() + 1;
  auto group_of = [&](const NcpIdent& n) {
    const uint32_t c = cluster_of_[key(n)];
    return c == kForeign ? clusters_.size() : size_t{c};
  };
  // Counting sort: with two clusters plus the foreign group, two nodes in cluster 0 and one
  // foreign node give counts [0,2,0,1]. The prefix sums make that [0,2,2,3], so cluster 0 fills
  // slots 0 to 1, cluster 1 is empty, and the foreign node takes slot 2.
  std::vector<size_t> start(n_groups + 1, 0);
  for (const NcpIdent& n : placed_) ++start[group_of(n) + 1];
  for (size_t k = 1; k <= n_groups; ++k) start[k] += start[k - 1];
  std::vector<NcpIdent> sorted(placed_.size());
  // Each group's write cursor starts at its first slot and advances as nodes are copied in.
  std::vector<size_t> next(start.begin(), start.end() - 1);
  for (const NcpIdent& n : placed_) sorted[next[group_of(n)]++] = n;

  // Reserves a rough size per node to limit reallocation.
  out_.reserve(placed_.size() * 160);
  out_ += "digraph control_graph {\n";
  out_ += "  node [fontname=\"Helvetica\", fontsize=10];\n";
  out_ += "  edge [fontname=\"Helvetica\", fontsize=9];\n";
  for (size_t c = 0; c < clusters_.size(); ++c) {
    const Cluster& cl = clusters_[c];
    const bool module_level = !cl.root;
    // A module's own cluster opens the outer subgraph, which stays open while its block clusters
    // nest inside it.
    if (module_level) {
      out_ += "  subgraph cluster_m";
      append_id(cl.module.ident_base.global_id);
      out_ += " {\n    label=\"";
      out_ += arena_.module_sim_name_vb(cl.module);
      out_ += "\";\n";
    } else {
      out_ += "    subgraph cluster_b";
      append_id(cl.root->ident_base.global_id);
      out_ += " {\n      label=\"";
      VerilogName{cl.root->ident_base.get_abs_name()}.append_to(out_);
      out_ += "\";\n";
    }
    for (size_t i = start[c]; i < start[c + 1]; ++i) write_node(sorted[i], module_level ? "    " : "      ", false);
    if (!module_level) out_ += "    }\n";
    // A module's cluster closes after its last root block.
    if (c + 1 == clusters_.size() || !clusters_[c + 1].root) out_ += "  }\n";
  }
  // Foreign nodes go at the top level, dashed.
  for (size_t i = start[clusters_.size()]; i < placed_.size(); ++i) write_node(sorted[i], "  ", true);
  // Edges are drawn in placement order, only for the nodes placed by structure.
  for (size_t i = 0; i < placed_by_structure_; ++i) write_edges(placed_[i]);
  out_ += "}\n";
  // out_ is moved out, so its contents are unspecified if write runs again.
  return std::move(out_);
}

}  // namespace

std::string flow_graph_dot(ModelArena& arena, const std::optional<ModuleIdent>& module) {
  // Requires a built model with a top module.
  if (arena.build_state != BuildState::Built || !arena.top_module)
    abort_model("flow_graph_dot: build_flow has not run on this model");
  ControlGraphDot graph(arena);
  // Places either the one given module or every module, depth first from the top.
  if (module) {
    graph.place_module(*module);
  } else {
    DfsModuleIter modules(*arena.top_module);
    while (const std::optional<ModuleIdent> m = modules.next_module(arena)) graph.place_module(*m);
  }
  // The passes must run in this order: governed assignments read the clusters set by structure,
  // and place_predecessors reads the bound that place_governed_assignments sets.
  graph.place_governed_assignments();
  graph.place_predecessors();
  return graph.write();
}

}  // namespace velquin
