#pragma once
// Text routines shared by every component kind of the Verilog backend.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backends/verilog/verilog_names.hpp"
#include "model/common/identifier.hpp"
#include "model/common/logic_op.hpp"
#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"

namespace velquin {

class ModelArena;

// The component whose behaviour block is being written. Its events print
// any reference to it with this name and width.
struct OwnerVb {
  uint64_t global_id;
  VerilogName name;
  int32_t width;
};

// Pieces of Verilog text: each appends itself to a line being written
// (FileWriter::write takes them like texts), so no text is built apart.

// R(W): "[W-1:0] " for a width of at least 2, nothing otherwise.
struct RangeVb {
  int32_t width;
  void append_to(std::string& out) const;
};

// "[stop-1:start]" of a slice on a signal of `width` bits: only for a
// multi-bit signal and a given slice whose start is not negative.
struct BitSelectVb {
  int32_t width;
  std::optional<Slice> slice;
  void append_to(std::string& out) const;
};

// An operand: its Verilog name, then its bit-select.
struct OperandVb {
  VerilogName name;
  BitSelectVb select;
  void append_to(std::string& out) const;
};

// What every statement of a register block assigns: the owner, or for a
// write memory element the word "M[X]" of its memory.
struct LhsVb {
  VerilogName name;
  std::optional<VerilogName> index;
  void append_to(std::string& out) const;
};

// "posedge {clk}", "negedge {clk}", or "*" for the level-sensitive modes.
struct SensitivityVb {
  ClockMode mode;
  std::optional<OperandVb> clk;
  void append_to(std::string& out) const;
};

// The text of a piece, for callers that keep it.
template <class Piece>
std::string text_of(const Piece& piece) {
  std::string out;
  piece.append_to(out);
  return out;
}

// The operand's name (the owner's own when it is the owner) with its bit-select.
OperandVb fmt_operand(const HcpIdent& operand, const std::optional<Slice>& slice, const ModelArena& arena,
                      const OwnerVb& owner);

std::string_view logic_op_to_verilog(LogicOp op);

// Aborts for an edge mode without a clock.
SensitivityVb sensitivity_list(ClockMode mode, const std::optional<OperandVb>& clk);

}  // namespace velquin
