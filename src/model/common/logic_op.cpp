/*
 * Names each LogicOp by its position in a table and sorts operators into those the two-operand and
 * one-operand expression constructors accept. ExtendBit, SliceBit, Assign and Dummy belong to
 * neither group.
 */
#include "model/common/logic_op.hpp"

#include <array>

namespace velquin {

namespace {
// Indexed by the operator's underlying value, so entries keep the enum's order.
constexpr std::array<std::string_view, kLogicOpCount> kNames = {
    "BitwiseAnd", "BitwiseOr", "BitwiseXor", "BitwiseInvr", "BitwiseShl", "BitwiseShr",
    "LogicalAnd", "LogicalOr", "LogicalNot",
    "RelationEq", "RelationNeq", "RelationLe", "RelationLeq", "RelationGe", "RelationGeq", "RelationSlt", "RelationSgt",
    "ArithPlus", "ArithMinus", "ArithMul", "ArithDiv", "ArithDivr",
    "ExtendBit", "SliceBit", "Assign", "Dummy"};
}  // namespace

std::string_view variant_name(LogicOp op) { return kNames[static_cast<size_t>(op)]; }

bool is_unary_op(LogicOp op) { return op == LogicOp::BitwiseInvr || op == LogicOp::LogicalNot; }

// Every operator not listed counts as binary, so a new enum value is binary unless it is added to
// the list.
bool is_binary_op(LogicOp op) {
  switch (op) {
    case LogicOp::BitwiseInvr:
    case LogicOp::LogicalNot:
    case LogicOp::ExtendBit:
    case LogicOp::SliceBit:
    case LogicOp::Assign:
    case LogicOp::Dummy:
      return false;
    default:
      return true;
  }
}

}  // namespace velquin
