/*
 * Declares the clock modes, a test for the two edge-triggered ones, and their name lookup.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace velquin {

enum class ClockMode : uint8_t { PosEdge, NegEdge, ClkFree, ClkUnused, Amt };

inline bool is_edge(ClockMode m) { return m == ClockMode::PosEdge || m == ClockMode::NegEdge; }
std::string_view variant_name(ClockMode m);

}  // namespace velquin
