/*
 * Gives a wire whose default is enabled one unclocked default event. The source is its default
 * value, or a newly made zero constant.
 */
#include "model/hw_component/wire.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void Wire::try_build_default(ModelArena& arena) {
  if (!default_enabled) return;
  HcpIdent src;
  int32_t priority = DEFAULT_UE_PRI_FALLBACK;
  if (default_val) {
    src = *default_val;
  } else {
    src = arena.make_val(false, cat(ident.ident_base.get_abs_name(), "_DEFAULT_ZERO"), bit_width, 0);
    // The made zero gets DEFAULT_UE_PRI_MIN instead of the fallback priority used for a set
    // default.
    priority = DEFAULT_UE_PRI_MIN;
  }
  // The source is read over its own full destination slice, and the destination is the wire's
  // whole width.
  const Slice s = arena.get_hcp_assign(src).get_des_slice();
  hcp_assign.add_update_event(gen_hcp_update_event(arena, HwComponentType::Wire, bit_width, src, Slice{0, bit_width},
                                                   s.start, s.stop, priority, ClockMode::ClkFree, std::nullopt));
}

}  // namespace velquin
