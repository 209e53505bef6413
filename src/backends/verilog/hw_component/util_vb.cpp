/*
 * Turns the text pieces declared in the header into Verilog by appending them to a caller's
 * string, and resolves model identifiers into operand names and widths. fmt_operand is where a
 * reference becomes text: the owner short-circuits to its own name, and anything else is looked up
 * in the arena. sensitivity_list and logic_op_to_verilog abort on inputs that have no Verilog
 * form.
 */
#include "backends/verilog/hw_component/util_vb.hpp"

#include <charconv>

#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "model/model_arena.hpp"

namespace velquin {

namespace {

void append_int(std::string& out, int64_t v) {
  char tmp[24];
  // to_chars writes no terminator; 24 bytes hold any int64 with its sign, and only the written
  // characters are appended.
  out.append(tmp, std::to_chars(tmp, tmp + sizeof tmp, v).ptr);
}

}  // namespace

void RangeVb::append_to(std::string& out) const {
  if (width < 2) return;
  out += '[';
  // A width of 8 gives "[7:0] ", whose trailing blank separates the range from the name that
  // follows.
  append_int(out, int64_t{width} - 1);
  out += ":0] ";
}

void BitSelectVb::append_to(std::string& out) const {
  // A one-bit signal, a missing slice or a negative start prints nothing, so the whole signal is
  // used.
  if (width < 2 || !slice || slice->start < 0) return;
  out += '[';
  // The stop is exclusive: a slice with start 2 and stop 6 gives "[5:2]".
  append_int(out, int64_t{slice->stop} - 1);
  out += ':';
  append_int(out, slice->start);
  out += ']';
}

void OperandVb::append_to(std::string& out) const {
  name.append_to(out);
  select.append_to(out);
}

void LhsVb::append_to(std::string& out) const {
  name.append_to(out);
  // Only a write memory element carries an index, printed as "M[X]".
  if (!index) return;
  out += '[';
  index->append_to(out);
  out += ']';
}

void SensitivityVb::append_to(std::string& out) const {
  switch (mode) {
    case ClockMode::PosEdge: out += "posedge "; break;
    case ClockMode::NegEdge: out += "negedge "; break;
    // Any mode other than the two edges prints "*" and ignores clk.
    default: out += '*'; return;
  }
  // Relies on clk being present for an edge mode, which sensitivity_list enforces.
  clk->append_to(out);
}

OperandVb fmt_operand(const HcpIdent& operand, const std::optional<Slice>& slice, const ModelArena& arena,
                      const OwnerVb& owner) {
  // Only the global ids are compared: a reference to the owner prints under the owner's name and
  // width, such as an IO wire's port name, without an arena lookup.
  if (operand.ident_base.global_id == owner.global_id) return {owner.name, {owner.width, slice}};
  const HcpBaseVb c = arena.take_hcp_vb(operand);
  // The select uses the operand's full destination width, so a memory-block operand aborts inside
  // des_width.
  return {c.gen_var_name_vb(), {c.des_width(), slice}};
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
  // Dummy breaks out to this abort, which also catches any value outside the listed cases.
  abort_model("logic_op_to_verilog: Dummy op must not reach the Verilog backend");
}

SensitivityVb sensitivity_list(ClockMode mode, const std::optional<OperandVb>& clk) {
  if (mode == ClockMode::PosEdge && !clk) abort_model("sensitivity_list: PosEdge with no clk source");
  if (mode == ClockMode::NegEdge && !clk) abort_model("sensitivity_list: NegEdge with no clk source");
  return {mode, clk};
}

}  // namespace velquin
