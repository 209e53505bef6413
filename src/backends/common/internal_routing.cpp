#include "backends/common/internal_routing.hpp"

#include <algorithm>

#include "backends/common/graph.hpp"
#include "backends/common/io_op.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Kinds whose reads are routed: Reg through Expression (not IoWire, not MemBlock).
constexpr int kLastReaderKind = static_cast<int>(HwComponentType::Expression);

template <class F>
void for_each_reader(const Module& m, F&& f) {
  for (int k = 0; k <= kLastReaderKind; ++k) m.for_each_hcp(static_cast<HwComponentType>(k), f);
}

// The signal that carries `src` into `reader`: a chain of output wires up to
// the common ancestor and input wires down to the reader's module.
HcpIdent route_io_base(ModelArena& arena, IoWireIndex& index, const ModuleIdent& reader, const HcpIdent& src) {
  const auto [reader_path, src_path] = find_common_ancestor_module_paths(arena, reader, src.parent_module());
  if (reader_path.empty() || src_path.empty()) abort_model("route_io_base: path vectors must not be empty");
  if (reader_path.size() == 1 && src_path.size() == 1) {
    if (!same_module(reader_path.front(), src_path.front()))
      abort_model("route_io_base: single-element paths must refer to the same module (LCA)");
    return src;
  }
  const std::string_view src_name = src.ident_base.get_abs_name();
  HcpIdent cur = src;
  for (size_t i = 0; i + 1 < src_path.size(); ++i) {
    const ModuleIdent& p = src_path[i];
    std::optional<HcpIdent> wire = index.find_reusable_io_wire(arena, p, src, false);
    cur = wire ? *wire : make_routing_io_wire(arena, p, false, src_name, arena.hcp_width_of(cur), src, cur);
  }
  for (size_t i = reader_path.size() - 1; i-- > 0;) {
    const ModuleIdent& q = reader_path[i];
    std::optional<HcpIdent> wire = index.find_reusable_io_wire(arena, q, src, true);
    cur = wire ? *wire : make_routing_io_wire(arena, q, true, src_name, arena.hcp_width_of(cur), src, cur);
  }
  return cur;
}

// Gathers what each reader of the module reads; routes every signal of
// another module, in global-id order; rewrites the readers that read one.
void route_module(ModelArena& arena, IoWireIndex& index, const ModuleIdent& module) {
  HcpSet deps;
  HcpSet remote;
  std::vector<HcpIdent> remote_readers;
  for_each_reader(arena.get_module(module), [&](const HcpIdent& id) {
    deps.clear();
    arena.get_hcp_assign(id).gather_dep_hcps(arena, deps);
    bool reads_remote = false;
    for (const HcpIdent& d : deps) {
      if (same_module(d.parent_module(), module)) continue;
      remote.insert(d);
      reads_remote = true;
    }
    if (reads_remote) remote_readers.push_back(id);
  });
  if (remote.empty()) return;
  std::vector<HcpIdent> crossing(remote.begin(), remote.end());
  std::sort(crossing.begin(), crossing.end(),
            [](const HcpIdent& a, const HcpIdent& b) { return a.ident_base.global_id < b.ident_base.global_id; });
  HcpMap remap;
  for (const HcpIdent& d : crossing) remap.emplace(d, route_io_base(arena, index, module, d));
  // Readers of local signals only would not change.
  for (const HcpIdent& id : remote_readers) arena.take_hcp(id).remap_dep_hcps(remap, arena);
}

}  // namespace

void route_and_remap_io_model(ModelArena& arena) {
  if (!arena.top_module) abort_model("route_and_remap_io_model: no top module set");
  IoWireIndex index;
  DfsModuleIter modules(*arena.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena)) route_module(arena, index, *m);
}

}  // namespace velquin
