#pragma once
// Ready-made combinational circuits: a two-way multiplexer, an any-of
// reduction, a population count and rotations, built from ordinary
// components. The caller's mistakes come back as messages; nothing is made
// before they are found.

#include <optional>
#include <string>

#include "model/common/identifier.hpp"
#include "model/hw_component/asm_path.hpp"

namespace velquin {

// A signal, absent where nothing had to be made, or the caller's mistake.
struct GenOutcome {
  std::optional<HcpIdent> sig;
  std::optional<std::string> error;
};

struct MuxOutcome {
  std::optional<HcpIdent> wire;
  AsmReport true_report;
  AsmReport false_report;
  std::optional<std::string> error;
};

struct SliceTerm {
  HcpIdent sig;
  std::optional<Slice> slice;  // a missing or invalid slice means the whole signal
};

enum class RotateDir : uint8_t { Left, Right };

}  // namespace velquin
