/*
 * Narrows a condition signal to a slice only when the slice leaves out some of its bits; otherwise
 * the signal is reused as is.
 */
#include "model/model_arena.hpp"

namespace velquin {

HcpIdent ModelArena::resolve_cond_slice(std::string_view name, const HcpIdent& cond_i,
                                        const std::optional<Slice>& cond_slice) {
  if (!cond_slice || !cond_slice->is_valid()) return cond_i;
  int32_t width = hcp_width_of(cond_i);
  // A slice of [0,4) on a 4-bit condition covers every bit, so no expression is made.
  if (cond_slice->start == 0 && cond_slice->stop >= width) return cond_i;
  return make_expression_single(false, cat(name, "_CONDSLICE"), LogicOp::SliceBit, cond_i, cond_slice);
}

}  // namespace velquin
