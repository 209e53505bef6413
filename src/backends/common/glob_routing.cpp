/*
 * Carries every IO-marked component to a port of the top module. io_marked_components collects the
 * marked components while walking modules depth first. check_glob_io_names then refuses duplicate
 * IO names and names that clash with the top module's own signal or instance names.
 * route_glob_io_model builds, for each mark, a chain of IO wires through every module from the
 * component's module to the top, and gives the top wire the mark's port name. An output chains
 * upward from the component; an input chains downward from the top, and the component then reads
 * the innermost wire.
 */
#include "backends/common/glob_routing.hpp"

#include <string_view>
#include <unordered_set>

#include "backends/common/graph.hpp"
#include "backends/common/io_op.hpp"
#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Carries an IO-marked component to a port of the top module named by its IO name.
void route_glob_io_hw_comp(ModelArena& arena, const HcpIdent& component) {
  const std::optional<IoMark> mark = arena.get_hcp_assign(component).get_io_mark();
  if (!mark) abort_model("route_glob_io_hw_comp: expected an IO-marked component");
  // The path runs from the component's own module up to and including the root, so the last wire
  // made is always in the top module.
  const ModulePath path = find_module_path_to_top_from_hcp(arena, component);
  if (path.empty()) abort_model("route_glob_io_hw_comp: module path must be non-empty");
  HcpIdent top_wire;
  // Output: each module on the way up gets an output wire named after the component's global name.
  // That wire is driven by the wire below it, or by the component itself in its own module.
  if (!mark->is_input) {
    HcpIdent cur = component;
    for (const ModuleIdent& p : path)
      cur = make_routing_io_wire(arena, p, false, component.ident_base.get_abs_name(), arena.hcp_width_of(cur),
                                 component, cur);
    // After the loop, cur is the wire in the top module.
    top_wire = cur;
  } else {
    // Input: wires are made from the top down, named "anon", each driven by the one above it. For
    // a component in C under B under top T, the path is [C, B, T] and wires are made in T, B, then
    // C.
    const int32_t width = arena.hcp_width_of(component);
    std::optional<HcpIdent> prev;
    for (auto p = path.rbegin(); p != path.rend(); ++p) {
      prev = make_routing_io_wire(arena, *p, true, "anon", width, std::nullopt, prev);
      // The first wire made, in the top module, is the port.
      if (p == path.rbegin()) top_wire = *prev;
    }
    // The component is bound to read the wire in its own module over its full width, starting at
    // bit 0.
    arena.take_hcp(component).bind_src(*prev, std::nullopt, 0, width, false, 0, std::nullopt, std::nullopt, arena);
  }
  // The top wire is opened in the IO wire store so its port can take the mark's IO name.
  Taken<IoWire> port(arena.io_wires, top_wire.ident_base.arena_handle, top_wire.ident_base.global_id);
  port->port_name_id = mark->io_name_id;
}

}  // namespace

std::vector<HcpIdent> io_marked_components(const ModelArena& arena) {
  std::vector<HcpIdent> marked;
  if (!arena.top_module) return marked;  // routing reports it
  DfsModuleIter modules(*arena.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena)) {
    const Module& mod = arena.get_module(*m);
    // Every component kind of every module is checked for a mark.
    for (int k = 0; k < kHwComponentTypeCount; ++k)
      mod.for_each_hcp(static_cast<HwComponentType>(k), [&](const HcpIdent& id) {
        if (arena.get_hcp_assign(id).is_marked_as_io()) marked.push_back(id);
      });
  }
  return marked;
}

void check_glob_io_names(const ModelArena& arena, std::span<const HcpIdent> marked) {
  std::unordered_set<std::string_view> names;
  for (const HcpIdent& c : marked) {
    const std::string_view name = arena.get_hcp_assign(c).get_io_mark()->io_name();
    // insert returns false for a name already seen, which means two components carry the same IO
    // name.
    if (!names.insert(name).second)
      abort_model(cat("route_glob_io_model: IO name \"", name, "\" is marked on two components"));
  }
  // Clash checks need both marks and a top module to compare against.
  if (names.empty() || !arena.top_module) return;
  // The top module also declares its components and instances under the
  // Verilog form of their global names.
  auto refuse_taken = [&](std::string_view global_name) {
    // Global names are compared in their Verilog form against the raw IO names, since that is how
    // the top module declares them.
    const std::string name = text_of(VerilogName{global_name});
    if (names.count(name) != 0)
      abort_model(
          cat("route_glob_io_model: IO name \"", name, "\" is also a signal or instance name of the top module"));
  };
  const Module& top = arena.get_module(*arena.top_module);
  for (int k = 0; k < kHwComponentTypeCount; ++k)
    top.for_each_hcp(static_cast<HwComponentType>(k),
                     [&](const HcpIdent& id) { refuse_taken(id.ident_base.get_abs_name()); });
  for (const ModuleIdent& sub : top.sub_modules) refuse_taken(sub.ident_base.get_abs_name());
}

void route_glob_io_model(ModelArena& arena, std::span<const HcpIdent> marked) {
  // Routing needs a top module to end each chain in.
  if (!arena.top_module) abort_model("route_glob_io_model: no top module set");
  for (const HcpIdent& c : marked) route_glob_io_hw_comp(arena, c);
}

}  // namespace velquin
