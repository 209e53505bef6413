#pragma once
// The small pieces of hardware Varray reads and writes are made of. Each
// takes the model for the duration of the call only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/common/identifier.hpp"
#include "model/complex_hardware/varray/varray_env.hpp"

namespace velquin {

class ModelArena;

// "{x}_EQ{i}": x == i, against a constant "{x}_EQ{i}_C" as wide as the
// select bits of n elements.
HcpIdent binary_index_eq(ModelArena& m, const HcpIdent& x, uint64_t i, uint64_t n);

// The term alone without an enable; else "{term}_WE" = enable[0] & term[0].
HcpIdent and_we(ModelArena& m, const std::optional<HcpIdent>& enable, const HcpIdent& term);

// "{x}_B{level}" = x[level] and "{x}_B{level}_N" = ~x[level]; returns the
// latter, 1 when the lower node of a pair is selected.
HcpIdent bin_layer_select_left(ModelArena& m, const HcpIdent& x, uint32_t level);

// Merges two nodes field by field into new multiplexer wires
// "{name}_D{dim}L{level}N{n}F{f}_DMUX", a's signal when `select` is 1.
ReadNode mux_fields_pair(ModelArena& m, std::string_view name, size_t dim, uint32_t level, size_t n, const ReadNode& a,
                         const ReadNode& b, const HcpIdent& select);

}  // namespace velquin
