#include "backends/common/io_op.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void IoWireIndex::note(const Key& key, Pos pos, const HcpIdent& wire) {
  auto [it, added] = first_.try_emplace(key, Entry{pos, wire});
  if (!added && pos < it->second.pos) it->second = Entry{pos, wire};
}

void IoWireIndex::catch_up(const ModelArena& arena, const ModuleIdent& module) {
  const Module& m = arena.get_module(module);
  Progress& done = indexed_[module.ident_base.global_id];
  const size_t kind = static_cast<size_t>(HwComponentType::IoWire);
  auto index_list = [&](const std::vector<HcpIdent>& list, bool user_list, size_t& count) {
    for (; count < list.size(); ++count) {
      const HcpIdent& id = list[count];
      const IoWire& w = arena.io_wires.get(id.ident_base.arena_handle, id.ident_base.global_id);
      const uint64_t src = w.actual_src_signal_i ? w.actual_src_signal_i->ident_base.global_id : 0;
      note(Key{module.ident_base.global_id, src, w.is_input, w.actual_src_signal_i.has_value()},
           Pos{user_list, count}, id);
    }
  };
  index_list(m.internal_hcps[kind], false, done.internal);
  index_list(m.user_hcps[kind], true, done.user);
}

std::optional<HcpIdent> IoWireIndex::find_reusable_io_wire(const ModelArena& arena, const ModuleIdent& module,
                                                            const HcpIdent& actual_src, bool is_input) {
  catch_up(arena, module);
  const uint64_t mid = module.ident_base.global_id;
  auto match = first_.find(Key{mid, actual_src.ident_base.global_id, is_input, true});
  auto unsourced = first_.find(Key{mid, 0, is_input, false});
  if (unsourced != first_.end() && (match == first_.end() || unsourced->second.pos < match->second.pos))
    abort_model("IoWire: actual_src_signal_i is None");
  if (match == first_.end()) return std::nullopt;
  return match->second.wire;
}

HcpIdent make_routing_io_wire(ModelArena& arena, const ModuleIdent& module, bool is_input, std::string_view name_part,
                              int32_t width, const std::optional<HcpIdent>& actual_src,
                              const std::optional<HcpIdent>& agent_src) {
  arena.track_module_at_com_init(module);
  IoWire wire = IoWire::new_opt_src(false, cat("IO_", is_input ? "IN" : "OUT", '_', name_part), is_input, width,
                                    actual_src, agent_src, arena);
  const HcpIdent id = arena.insert_hcp(arena.io_wires, std::move(wire));
  if (arena.module_trace_stack.empty()) abort_model("module trace stack is empty");
  arena.module_trace_stack.pop_back();
  return id;
}

int32_t hcp_des_width(const ModelArena& arena, const HcpIdent& ident) {
  return arena.get_hcp_assign(ident).get_des_slice().size();
}

}  // namespace velquin
