/*
 * Writes one continuous assignment for an expression component, with the form chosen by its
 * operation. Operands go through fmt_operand with the expression as owner. Nothing is written when
 * no operation is set, or when a two-operand form lacks operand B. Inversion and negation read A
 * alone, and signed comparisons wrap both sides in $signed.
 */
#include "backends/verilog/hw_component/expression_vb.hpp"

#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

void gen_expression_assign_vb(const Expression& e, VerilogName name, const ModelArena& arena, FileWriter& w) {
  if (!e.op) return;
  const OwnerVb owner{e.ident.ident_base.global_id, name, e.bit_width};
  // Once an operation exists, a missing operand A aborts instead of writing half an assignment.
  if (!e.a) abort_model(cat("Expression ", e.ident.ident_base.get_abs_name(), " has an operation but no operand A"));
  const OperandVb a = fmt_operand(*e.a, e.a_slice, arena, owner);
  // Deferred so B is formatted only on paths that have checked e.b.
  auto operand_b = [&] { return fmt_operand(*e.b, e.b_slice, arena, owner); };
  switch (*e.op) {
    case LogicOp::BitwiseInvr:
    case LogicOp::LogicalNot:
      w.write("assign ", name, " = ", logic_op_to_verilog(*e.op), a, ";\n");
      return;
    case LogicOp::RelationSlt:
    case LogicOp::RelationSgt:
      if (!e.b) return;
      w.write("assign ", name, " = $signed(", a, ") ", logic_op_to_verilog(*e.op), " $signed(", operand_b(), ");\n");
      return;
    case LogicOp::ExtendBit: {
      // Pads A's slice to the expression width: a width of 8 from a 3-bit slice gives fill 5. With
      // no slice, fill is 0 and A is assigned unchanged.
      const int32_t fill = e.a_slice ? e.bit_width - e.a_slice->size() : 0;
      if (fill <= 0) {
        w.write("assign ", name, " = ", a, ";\n");
      } else {
        const auto write_fill = [&](const auto& bit) {
          // With fill 5 this writes {{5{bit}}, a}, repeating the fill bit above A.
          w.write("assign ", name, " = {{", fill, '{', bit, "}}, ", a, "};\n");
        };
        // Operand B supplies the fill bit when present; otherwise the upper bits are zero.
        if (e.b) {
          write_fill(operand_b());
        } else {
          write_fill("1'b0");
        }
      }
      return;
    }
    case LogicOp::SliceBit:
    case LogicOp::Assign:
      w.write("assign ", name, " = ", a, ";\n");
      return;
    default:
      if (!e.b) return;
      const std::string_view op = logic_op_to_verilog(*e.op);
      w.write("assign ", name, " = ", a, ' ', op, ' ', operand_b(), ";\n");
      return;
  }
}

}  // namespace velquin
