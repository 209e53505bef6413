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

// Modules a route passes through; kept between routes so a route allocates nothing.
struct RouteScratch {
  ModulePath reader_side;  // from the reader up, without the common ancestor
  ModulePath src_side;     // from the source's module up, without the common ancestor
  HcpList deps;            // what one reader reads
};

// The signal that carries `src` into `reader`: a chain of output wires up to
// the common ancestor and input wires down to the reader's module. Both ends
// walk up to their lowest common ancestor; an input wire for `src` already in
// a module on the reader's side ends the walk early, since an earlier route
// laid every wire above it (a deep module thus costs one step per read, not
// one per level).
HcpIdent route_io_base(ModelArena& arena, IoWireIndex& index, RouteScratch& scratch, const ModuleIdent& reader,
                       const HcpIdent& src) {
  ModulePath& reader_side = scratch.reader_side;
  ModulePath& src_side = scratch.src_side;
  reader_side.clear();
  src_side.clear();
  std::optional<HcpIdent> reused;
  ModuleIdent a = reader;
  ModuleIdent b = src.parent_module();
  // Moves the reader's end up one module unless that module already has the input wire.
  auto step_reader = [&] {
    reused = index.find_reusable_io_wire(arena, a, src, true);
    if (reused) return;
    reader_side.push_back(a);
    a = arena.get_parent_module_ident(a);
  };
  while (!reused) {
    if (a.depth_level > b.depth_level) {
      step_reader();
    } else if (b.depth_level > a.depth_level) {
      src_side.push_back(b);
      b = arena.get_parent_module_ident(b);
    } else if (same_module(a, b)) {
      break;
    } else {
      if (a.depth_level == 0) abort_no_common_ancestor(reader, src.parent_module());
      step_reader();
      if (reused) break;
      src_side.push_back(b);
      b = arena.get_parent_module_ident(b);
    }
  }
  const std::string_view src_name = src.ident_base.get_abs_name();
  HcpIdent cur = src;
  if (reused) {
    cur = *reused;
  } else {
    for (const ModuleIdent& p : src_side) {
      std::optional<HcpIdent> wire = index.find_reusable_io_wire(arena, p, src, false);
      cur = wire ? *wire : make_routing_io_wire(arena, p, false, src_name, arena.hcp_width_of(cur), src, cur);
    }
  }
  for (auto q = reader_side.rbegin(); q != reader_side.rend(); ++q)
    cur = make_routing_io_wire(arena, *q, true, src_name, arena.hcp_width_of(cur), src, cur);
  return cur;
}

// Gathers what each reader of the module reads; routes every signal of
// another module, in global-id order; rewrites the readers that read one.
void route_module(ModelArena& arena, IoWireIndex& index, RouteScratch& scratch, const ModuleIdent& module) {
  HcpList& deps = scratch.deps;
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
  for (const HcpIdent& d : crossing) remap.emplace(d, route_io_base(arena, index, scratch, module, d));
  // Readers of local signals only would not change.
  for (const HcpIdent& id : remote_readers) remap_hcp_dep_hcps(arena, id, remap);
}

}  // namespace

void route_and_remap_io_model(ModelArena& arena) {
  if (!arena.top_module) abort_model("route_and_remap_io_model: no top module set");
  IoWireIndex index;
  RouteScratch scratch;
  DfsModuleIter modules(*arena.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena)) route_module(arena, index, scratch, *m);
}

}  // namespace velquin
