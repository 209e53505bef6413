#include "backends/verilog/report.hpp"

#include <unordered_map>

#include "backends/common/graph.hpp"
#include "backends/verilog/backend.hpp"
#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "common/abort.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

const MemBlk& mem_blk_of(const ModelArena& arena, const HcpIdent& id) {
  return arena.mem_blks.get(id.ident_base.arena_handle, id.ident_base.global_id);
}

VerilogName module_name(const ModuleIdent& m) { return {m.ident_base.get_abs_name()}; }

// The origins of the input wires without one met so far, by global id.
using InputOrigins = std::unordered_map<uint64_t, PortOrigin>;

// What a port carries. Internal routing and the outward chain of an output
// mark record the origin on every wire. The inward chain of an input mark
// records none: its wires are driven, each by the one in the parent, from
// the top module's port, which is where the value comes from. Parents are
// reported first, so the climb ends at the parent's wire.
PortOrigin port_origin(const ModelArena& arena, const IoWire& port, const ModuleIdent& top, InputOrigins& inputs) {
  if (port.actual_src_signal_i) {
    const HcpIdent& src = *port.actual_src_signal_i;
    return {arena.take_hcp_vb(src).gen_var_name_vb(), module_name(src.parent_module())};
  }
  const IoWire* w = &port;
  PortOrigin origin{};
  while (true) {
    if (w->has_port_name()) {
      origin = {{w->port_name()}, module_name(top)};
      break;
    }
    if (auto it = inputs.find(w->ident.ident_base.global_id); it != inputs.end()) {
      origin = it->second;
      break;
    }
    if (!w->agent_src_signal_i || w->agent_src_signal_i->hw_type != HwComponentType::IoWire)
      abort_model("report: an input port without origin is not fed by a port of its parent");
    const HcpIdent& up = *w->agent_src_signal_i;
    w = &arena.io_wires.get(up.ident_base.arena_handle, up.ident_base.global_id);
  }
  inputs.emplace(port.ident.ident_base.global_id, origin);
  return origin;
}

// Counts the component, and lists it when the user made it: one lookup.
void add_component(const ModelArena& arena, const HcpIdent& id, bool listed, ModuleReport& out) {
  if (id.hw_type == HwComponentType::MemBlock) {
    const MemBlk& mem = mem_blk_of(arena, id);
    ++out.memories;
    // 2^index_width words, as declared.
    out.memory_bits.add_shifted(static_cast<uint64_t>(mem.bit_width), static_cast<uint32_t>(mem.index_width));
    if (listed) out.components.push_back({id.ident_base.get_rel_name(), id.hw_type, mem.bit_width,
                                          VerilogName{id.ident_base.get_abs_name()}});
    return;
  }
  const HcpRef c = arena.get_hcp_assign(id);
  const int32_t width = c.get_des_slice().size();
  out.update_events += c.get_update_pool().size();
  switch (id.hw_type) {
    case HwComponentType::Reg:
      // A built reset is one event more, implied rather than stored.
      if (arena.regs.get(id.ident_base.arena_handle, id.ident_base.global_id).has_built_reset()) ++out.update_events;
      [[fallthrough]];
    case HwComponentType::StateReg:
    case HwComponentType::CondWaitStateReg:
    case HwComponentType::CycleWaitStateReg:
    case HwComponentType::CntReg:
    case HwComponentType::SyncReg:
      ++out.registers.count;
      out.registers.bits += static_cast<uint64_t>(width);
      break;
    case HwComponentType::Wire: ++out.wires; break;
    case HwComponentType::Val: ++out.constants; break;
    case HwComponentType::Expression: ++out.expressions; break;
    // Ports are listed, and counted by their one event when they have an agent source (implied, not stored).
    case HwComponentType::IoWire:
      if (arena.io_wires.get(id.ident_base.arena_handle, id.ident_base.global_id).has_driver()) ++out.update_events;
      break;
    // Memory accesses are not counted.
    case HwComponentType::MemBlockIndexer:
    case HwComponentType::MemBlock:
    case HwComponentType::Nest:
      break;
  }
  if (!listed) return;
  // Only routing makes IO wires, so a listed component is named by its global name.
  std::optional<VerilogName> name = VerilogName{id.ident_base.get_abs_name()};
  if (id.hw_type == HwComponentType::MemBlockIndexer &&
      !arena.mem_eles.get(id.ident_base.arena_handle, id.ident_base.global_id).is_read)
    name.reset();
  out.components.push_back({id.ident_base.get_rel_name(), id.hw_type, width, name});
}

void report_module(const ModelArena& arena, const ModuleIdent& id, const ModuleIdent& top, std::string_view top_file_name,
                   InputOrigins& inputs, ModuleReport& out) {
  const Module& m = arena.get_module(id);
  // The vectors keep their room from module to module.
  out.verilog_name = module_name(id);
  out.file_name = module_file_name(arena, id, top_file_name);
  out.parent.reset();
  if (!same_module(id, top)) out.parent = module_name(arena.get_parent_module_ident(id));
  out.sub_modules.clear();
  for (const ModuleIdent& sub : m.sub_modules) out.sub_modules.push_back(module_name(sub));
  out.registers = {};
  out.wires = out.constants = out.expressions = out.memories = out.update_events = 0;
  out.memory_bits.limbs.clear();
  out.ports.clear();
  out.components.clear();
  // The model files what a Python construction call made (generators
  // included) as user components, and what the engine made for flow
  // control, routing and complex components as internal ones.
  for (int k = 0; k < kHwComponentTypeCount; ++k) {
    const auto t = static_cast<HwComponentType>(k);
    if (t == HwComponentType::Nest) continue;
    for (const HcpIdent& c : m.internal_hcps[static_cast<size_t>(k)]) add_component(arena, c, false, out);
    for (const HcpIdent& c : m.user_hcps[static_cast<size_t>(k)]) add_component(arena, c, true, out);
  }
  // Ports in the order of the file's port list.
  m.for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& c) {
    const HcpBaseVb vb = arena.take_hcp_vb(c);
    const IoWire& w = *vb.io_wire();
    PortReport port{vb.gen_var_name_vb(), w.is_input, w.bit_width, std::nullopt};
    if (!w.has_port_name()) port.routed = port_origin(arena, w, top, inputs);
    out.ports.push_back(port);
  });
}

}  // namespace

void WideCount::add_shifted(uint64_t value, uint32_t shift) {
  const size_t at = shift / 64;
  const uint32_t bit = shift % 64;
  const uint64_t low = value << bit;
  const uint64_t high = bit == 0 ? 0 : value >> (64 - bit);
  if (limbs.size() < at + 2) limbs.resize(at + 2, 0);
  uint64_t carry = 0;
  for (size_t i = at; i < limbs.size() && (i <= at + 1 || carry != 0); ++i) {
    const uint64_t add = i == at ? low : i == at + 1 ? high : 0;
    const uint64_t sum = limbs[i] + add;
    const uint64_t total = sum + carry;
    carry = (sum < add || total < carry) ? 1 : 0;
    limbs[i] = total;
  }
  if (carry != 0) limbs.push_back(1);
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
}

VerilogName report_design(const ModelArena& arena, std::string_view top_file_name,
                          const std::function<void(const ModuleReport&)>& on_module) {
  if (!arena.top_module) abort_model("report: no top module set");
  const ModuleIdent top = *arena.top_module;
  ModuleReport buffer;
  InputOrigins inputs;
  DfsModuleIter modules(top);
  while (std::optional<ModuleIdent> m = modules.next_module(arena)) {
    report_module(arena, *m, top, top_file_name, inputs, buffer);
    on_module(buffer);
  }
  return module_name(top);
}

}  // namespace velquin
