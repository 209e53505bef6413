/*
 * Creates a counter register and builds the addition chain behind it, together with the arena
 * calls that reach a counter. add extends the chain from the pending value, or from the register
 * when nothing is pending. update turns the pending value into the register's assignment. Mistakes
 * made when using a counter come back as text rather than aborting; a width below 1 at creation
 * aborts.
 */
#include "model/complex_hardware/dyn_counter.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void require_dyn_counter(const CcpIdent& ccp, std::string_view method) {
  if (ccp.ccp_type != CcpType::DynCounter) abort_model(cat(method, ": ccp must be a DynCounter"));
}

DynCounter DynCounter::make(ModelArena& arena, bool is_user, std::string_view name, int32_t width) {
  if (width < 1) abort_model(cat("DynCounter::new: width must be >= 1, got ", width));
  DynCounter c;
  c.reg = arena.make_reg(false, cat(name, "_CNT"), width);
  c.ident = CcpIdent::make(CcpType::DynCounter, is_user, name);
  c.width = width;
  return c;
}

std::optional<std::string> DynCounter::add(ModelArena& arena, const HcpIdent& addend,
                                           const std::optional<HcpIdent>& enable, HcpIdent& out) {
  // k numbers this step's names: the first add on counter C makes C_ADD0 and, with an enable,
  // C_ST0.
  const uint32_t k = add_count++;
  const std::string_view name = ident.ident_base.get_rel_name();
  // Chaining example: two adds before an update give C_ADD0 = C_CNT + a and C_ADD1 = C_ADD0 + b.
  const HcpIdent cur = current();
  const HcpIdent sum = arena.make_expression(false, cat(name, "_ADD", k), LogicOp::ArithPlus, cur, addend,
                                             std::nullopt, std::nullopt);
  HcpIdent result = sum;
  if (enable) {
    const int32_t ew = arena.hcp_width_of(*enable);
    // The enable width is checked after the sum exists and k is spent. A refused add therefore
    // leaves pending unchanged but still advances the numbering.
    if (ew != 1) return cat("DynCounter add: enable must be 1-bit, got ", ew);
    result = arena.make_wire(false, cat(name, "_ST", k), width);
    // While the enable is 0, the wire carries cur, so a disabled step passes the earlier value
    // through.
    arena.mux_into_wire(result, sum, cur, *enable);
  }
  pending = result;
  out = result;
  return std::nullopt;
}

std::optional<std::string> DynCounter::update(ModelArena& arena) {
  if (!pending) return std::string("DynCounter update: nothing to commit — call add() first");
  // The pending value is cleared only once the assignment exists: an
  // assignment refused by the model leaves the chain to commit again.
  arena.gen_basic_assign(reg, *pending, std::nullopt, 0, width);
  pending.reset();
  return std::nullopt;
}

// ---- The arena's side: the counter taken out for each operation ----

CcpIdent ModelArena::make_dyn_counter(bool is_user, std::string_view name, int32_t width) {
  DynCounter c = DynCounter::make(*this, is_user, name, width);
  CcpIdent id = c.ident;
  id.ident_base.arena_handle = dyn_counters.insert(std::move(c));
  return stamp_ccp_to_parent_module(id);
}

const DynCounter& ModelArena::get_dyn_counter(const CcpIdent& id) const {
  return dyn_counters.get(id.ident_base.arena_handle, id.ident_base.global_id);
}

std::optional<std::string> ModelArena::dyn_counter_add(const CcpIdent& id, const HcpIdent& addend,
                                                        const std::optional<Slice>& addend_slice,
                                                        const std::optional<HcpIdent>& enable,
                                                        const std::optional<Slice>& enable_slice, HcpIdent& out) {
  // The counter's name and both resolved signals are made before the take, so the counter is out
  // of its store only for add.
  const std::string name(get_dyn_counter(id).ident.ident_base.get_rel_name());
  const HcpIdent a = resolve_cond_slice(cat(name, "_addend"), addend, addend_slice);
  std::optional<HcpIdent> e;
  if (enable) e = resolve_cond_slice(cat(name, "_en"), *enable, enable_slice);
  Taken<DynCounter> c(dyn_counters, id.ident_base.arena_handle, id.ident_base.global_id);
  return c->add(*this, a, e, out);
}

std::optional<std::string> ModelArena::dyn_counter_update(const CcpIdent& id) {
  Taken<DynCounter> c(dyn_counters, id.ident_base.arena_handle, id.ident_base.global_id);
  return c->update(*this);
}

}  // namespace velquin
