/*
 * Gives each ClockMode its enumerator name as text, looked up by the enum's declaration order.
 */
#include "model/controller/clock_mode.hpp"

#include <array>

namespace velquin {

std::string_view variant_name(ClockMode m) {
  static constexpr std::array<std::string_view, 5> kNames = {"PosEdge", "NegEdge", "ClkFree", "ClkUnused", "Amt"};
  return kNames[static_cast<size_t>(m)];
}

}  // namespace velquin
