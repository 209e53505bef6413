#pragma once
// Selectors that address a Varray, one per dimension, and the error result
// of array operations.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

enum class VIdxKind : uint8_t { Static, Dyn, Cus, Reduce };

struct VIdx {
  VIdxKind kind = VIdxKind::Static;
  uint64_t index = 0;              // Static
  std::vector<HcpIdent> signals;   // Dyn: the index signal; Cus: one enable per index

  static VIdx fixed(uint64_t i) { return VIdx{VIdxKind::Static, i, {}}; }
  static VIdx dyn(const HcpIdent& x) { return VIdx{VIdxKind::Dyn, 0, {x}}; }
  static VIdx cus(std::vector<HcpIdent> enables) { return VIdx{VIdxKind::Cus, 0, std::move(enables)}; }
  static VIdx reduce() { return VIdx{VIdxKind::Reduce, 0, {}}; }
};

// Value errors become ValueError in Python, type errors TypeError. `Env` is an
// error the read environment has already reported in its own terms (a Python
// exception raised by a select function); the message is empty then.
enum class VarrayErrKind : uint8_t { Value, Type, Env };

struct VarrayErr {
  std::string msg;
  VarrayErrKind kind = VarrayErrKind::Value;
};

using OptVarrayErr = std::optional<VarrayErr>;

inline VarrayErr value_err(std::string msg) { return VarrayErr{std::move(msg), VarrayErrKind::Value}; }
inline VarrayErr type_err(std::string msg) { return VarrayErr{std::move(msg), VarrayErrKind::Type}; }

// Selector count, Static bounds and Cus enable counts against the shape.
OptVarrayErr check_vidx(const std::vector<uint64_t>& shape, const std::vector<VIdx>& sel);

// Bits needed to address n elements: the smallest b >= 1 with 2^b >= n.
int32_t select_bits(uint64_t n);

// "dynamic index for dim {} needs >= {} bits to address {} elements, got {}"
// when the index signal of width `width` is too narrow for n elements.
OptVarrayErr check_dyn_width(size_t dim, uint64_t n, int32_t width);

}  // namespace velquin
