#pragma once

#include <cstdint>
#include <string_view>

namespace velquin {

enum class LogicOp : uint8_t {
  BitwiseAnd, BitwiseOr, BitwiseXor, BitwiseInvr, BitwiseShl, BitwiseShr,
  LogicalAnd, LogicalOr, LogicalNot,
  RelationEq, RelationNeq, RelationLe, RelationLeq, RelationGe, RelationGeq, RelationSlt, RelationSgt,
  ArithPlus, ArithMinus, ArithMul, ArithDiv, ArithDivr,
  ExtendBit, SliceBit, Assign, Dummy,
};
inline constexpr int kLogicOpCount = 26;

std::string_view variant_name(LogicOp op);
// Accepted by the two-operand expression constructor.
bool is_binary_op(LogicOp op);
// Accepted by the one-operand expression constructor (BitwiseInvr, LogicalNot).
bool is_unary_op(LogicOp op);

}  // namespace velquin
