#pragma once
// The user's assignment: the source adapted to the destination's width, one
// event wrapped in an assignment node, handed to the open flow-block scope.

#include <cstdint>
#include <optional>

#include "model/hw_component/common/hcp_any.hpp"

namespace velquin {

enum class ResizeKind : uint8_t { Exact, ZeroExtended, Truncated };

// The source an assignment actually uses.
struct SanitizedSrc {
  HcpIdent src;
  Slice src_slice;
  ResizeKind resize = ResizeKind::Exact;
  int32_t src_bits = 0;  // the caller's source range; meaningful unless Exact
  int32_t des_bits = 0;  // the destination range; meaningful unless Exact
};

// What gen_basic_assign reports for the width warning.
struct AsmReport {
  ResizeKind resize = ResizeKind::Exact;
  int32_t src_bits = 0;
  int32_t des_bits = 0;
};

// An assignment node "{des}_asm" holding the event des[des_slice] <= src[a, b).
NcpIdent gen_asm_node(const HcpRef& des, const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a,
                      int32_t b, ModelArena& arena);
// The assignment entry of a destination: gen_asm_node for Reg, Wire, MemEle
// and CntReg; the other kinds abort with their message.
NcpIdent do_asm(const HcpRef& des, const HcpIdent& src, const std::optional<Slice>& des_slice, int32_t a, int32_t b,
                ModelArena& arena);

}  // namespace velquin
