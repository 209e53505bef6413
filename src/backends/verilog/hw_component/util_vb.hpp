#pragma once
// Text routines shared by every component kind of the Verilog backend.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/common/identifier.hpp"
#include "model/common/logic_op.hpp"
#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"

namespace velquin {

class ModelArena;

// The component whose behaviour block is being written. It is out of the
// model meanwhile, so its name and width travel with it.
struct OwnerVb {
  uint64_t global_id;
  std::string_view name;
  int32_t width;
};

// The left-hand side of the statements an update event writes: the name,
// then "[index]" when an index is given, then the destination bit-select.
struct AssignTarget {
  std::string_view name;
  std::optional<std::string_view> index;
};

// "[W-1:0] " for a width of at least 2, nothing otherwise.
std::string range_text(int32_t width);

// "[stop-1:start]" of a slice on a signal of `width` bits: only for a
// multi-bit signal and a slice whose start is not negative.
std::string bit_select_text(int32_t width, const Slice& slice);

// Name of the operand (its Verilog name), then its bit-select when a slice is given.
std::string fmt_operand(const HcpIdent& operand, const std::optional<Slice>& slice, ModelArena& arena,
                        const OwnerVb& owner);

std::string_view logic_op_to_verilog(LogicOp op);

// "posedge {clk}", "negedge {clk}", or "*" for the level-sensitive modes.
std::string sensitivity_list(ClockMode mode, const std::optional<std::string>& clk);

}  // namespace velquin
