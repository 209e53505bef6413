/*
 * Builds a PseudoNode's exit. Each predecessor's exit is ANDed with its condition when it has one.
 * The terms are folded left with join_op, and the result is written into the node's preset
 * expression as an Assign.
 */
#include "model/nodes/pseudo_node.hpp"

#include "model/model_arena.hpp"

namespace velquin {

HcpIdent PseudoNode::get_state_operating() const { abort_model("get_state_operating: not implemented"); }

void PseudoNode::assign_final(ModelArena& arena) {
  // Without a dependency there is nothing to join. The self exit is expr, which is set from
  // creation on, so a self-dependency never aborts.
  if (triggers.depends.empty()) abort_model("PseudoNode requires at least one depend node");
  const NodeSelf self{ident, expr, ""};
  std::optional<HcpIdent> joined;
  for (const NodeDepend& d : triggers.depends) {
    HcpIdent term = resolve_node_exit_opr(arena, self, d.node);
    if (d.cond)
      term = arena.make_expression(false, "node_logic_expr", LogicOp::BitwiseAnd, term, *d.cond, std::nullopt,
                                   std::nullopt);
    // The first term stands alone; later terms join left to right. For A, B, C with OR, the result
    // is (A | B) | C.
    joined = joined ? arena.make_expression(false, "node_logic_expr", join_op, *joined, term, std::nullopt,
                                            std::nullopt)
                    : term;
  }
  const int32_t joined_width = arena.hcp_width_of(*joined);
  Taken<Expression> e(arena.expressions, expr.ident_base.arena_handle, expr.ident_base.global_id);
  // A set op means a second final, which is refused. The width fixed at creation must equal the
  // joined width.
  if (e->op) abort_model("multiple expression assign detected");
  if (e->bit_width != joined_width)
    abort_eq("src expression assign wrapper doesn't cover entire expression", std::to_string(e->bit_width),
             std::to_string(joined_width));
  e->op = LogicOp::Assign;
  e->a = *joined;
  e->a_slice = Slice{0, joined_width};
}

}  // namespace velquin
