#pragma once
// The record every element of a Varray holds: named fields of fixed widths.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquin {

struct VarrayField {
  std::string name;
  int32_t width = 0;
};

struct VarrayType {
  std::vector<VarrayField> fields;

  // Aborts with "VarrayType: field '{}' width must be positive, got {}".
  static VarrayType make(const std::vector<std::pair<std::string, int32_t>>& fields);
};

}  // namespace velquin
