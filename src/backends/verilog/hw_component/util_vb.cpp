#include "backends/verilog/hw_component/util_vb.hpp"

#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "model/model_arena.hpp"

namespace velquin {

std::string range_text(int32_t width) {
  if (width < 2) return {};
  return cat('[', width - 1, ":0] ");
}

std::string bit_select_text(int32_t width, const Slice& slice) {
  if (width < 2 || slice.start < 0) return {};
  return cat('[', slice.stop - 1, ':', slice.start, ']');
}

std::string fmt_operand(const HcpIdent& operand, const std::optional<Slice>& slice, ModelArena& arena,
                        const OwnerVb& owner) {
  std::string_view name = owner.name;
  int32_t width = owner.width;
  if (operand.ident_base.global_id != owner.global_id) {
    HcpSignalVb sig = read_signal_vb(arena, operand);
    name = sig.name;
    width = sig.width;
  }
  std::string text(name);
  if (slice) text += bit_select_text(width, *slice);
  return text;
}

std::string_view logic_op_to_verilog(LogicOp op) {
  switch (op) {
    case LogicOp::BitwiseAnd: return "&";
    case LogicOp::BitwiseOr: return "|";
    case LogicOp::BitwiseXor: return "^";
    case LogicOp::BitwiseInvr: return "~";
    case LogicOp::BitwiseShl: return "<<";
    case LogicOp::BitwiseShr: return ">>";
    case LogicOp::LogicalAnd: return "&&";
    case LogicOp::LogicalOr: return "||";
    case LogicOp::LogicalNot: return "!";
    case LogicOp::RelationEq: return "==";
    case LogicOp::RelationNeq: return "!=";
    case LogicOp::RelationLe: return "<";
    case LogicOp::RelationLeq: return "<=";
    case LogicOp::RelationGe: return ">";
    case LogicOp::RelationGeq: return ">=";
    case LogicOp::RelationSlt: return "<";
    case LogicOp::RelationSgt: return ">";
    case LogicOp::ArithPlus: return "+";
    case LogicOp::ArithMinus: return "-";
    case LogicOp::ArithMul: return "*";
    case LogicOp::ArithDiv: return "/";
    case LogicOp::ArithDivr: return "%";
    case LogicOp::ExtendBit:
      abort_model("logic_op_to_verilog: ExtendBit has no direct Verilog operator; not yet implemented");
    case LogicOp::SliceBit:
      abort_model("logic_op_to_verilog: SliceBit has no operator token; handle as wire-through");
    case LogicOp::Assign:
      abort_model("logic_op_to_verilog: Assign has no operator token; handle as wire-through");
    case LogicOp::Dummy:
      break;
  }
  abort_model("logic_op_to_verilog: Dummy op must not reach the Verilog backend");
}

std::string sensitivity_list(ClockMode mode, const std::optional<std::string>& clk) {
  switch (mode) {
    case ClockMode::PosEdge:
      if (!clk) abort_model("sensitivity_list: PosEdge with no clk source");
      return "posedge " + *clk;
    case ClockMode::NegEdge:
      if (!clk) abort_model("sensitivity_list: NegEdge with no clk source");
      return "negedge " + *clk;
    case ClockMode::ClkFree:
    case ClockMode::ClkUnused:
    case ClockMode::Amt:
      break;
  }
  return "*";
}

}  // namespace velquin
