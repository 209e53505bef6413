/*
 * Makes an assignment node for a destination signal after fitting the source to the destination's
 * width. The source range is used as is, cut to its first bits, or zero-extended through a new
 * expression. gen_basic_assign runs both steps and attaches the node to the current scope.
 */
#include "model/hw_component/asm_path.hpp"

#include "model/model_arena.hpp"

namespace velquin {

NcpIdent gen_asm_node(const HcpRef& des, const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a,
                      int32_t b, ModelArena& arena) {
  const std::string name = cat(des.get_global_name(), "_asm");
  return arena.make_asm_node(false, name, des.gen_asm_meta(src, des_slice, a, b, arena));
}

NcpIdent do_asm(const HcpRef& des, const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b,
                ModelArena& arena) {
  // check_do_asm runs before any node is made, so a rejected destination creates nothing.
  des.check_do_asm();
  return gen_asm_node(des, src, des_slice, a, b, arena);
}

SanitizedSrc ModelArena::sanitize_asm_src(const HcpIdent& des, const HcpIdent& src,
                                          const std::optional<Slice>& des_slice, int32_t a, int32_t b) {
  const int32_t d =
      (des_slice && des_slice->is_valid()) ? des_slice->size() : get_hcp_assign(des).get_des_slice().size();
  const Slice range = Slice{a, b}.or_whole(get_hcp_assign(src).get_des_slice().stop);
  const int32_t s = range.size();
  if (s == d) return SanitizedSrc{src, range, ResizeKind::Exact, s, d};
  // E.g. for an 8-bit destination, a source range {4, 16} (12 bits) is truncated to {4, 12}, and a
  // 4-bit range is extended into a new 8-bit signal read as {0, 8}.
  if (s > d) return SanitizedSrc{src, Slice{range.start, range.start + d}, ResizeKind::Truncated, s, d};
  const HcpIdent ext =
      make_expression_constant(false, cat(src.ident_base.get_abs_name(), "_ext"), LogicOp::ExtendBit, src, d, range);
  return SanitizedSrc{ext, Slice{0, d}, ResizeKind::ZeroExtended, s, d};
}

AsmReport ModelArena::gen_basic_assign(const HcpIdent& des, const HcpIdent& src, const std::optional<Slice>& des_slice,
                                       int32_t a, int32_t b) {
  const SanitizedSrc use = sanitize_asm_src(des, src, des_slice, a, b);
  NcpIdent node;
  {
    TakenHcp d = take_hcp(des);
    node = do_asm(d, use.src, des_slice, use.src_slice.start, use.src_slice.stop, *this);
  }
  attach_basic_node_to_current_scope(node);
  return AsmReport{use.resize, use.src_bits, use.des_bits};
}

}  // namespace velquin
