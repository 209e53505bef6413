/*
 * Builds a record type from (name, width) pairs in the given order, aborting the model on the
 * first field whose width is zero or negative; names are kept as given, repeats included.
 */
#include "model/complex_hardware/varray/varray_meta.hpp"

#include "common/abort.hpp"

namespace velquin {

VarrayType VarrayType::make(const std::vector<std::pair<std::string, int32_t>>& fields) {
  VarrayType t;
  t.fields.reserve(fields.size());
  for (const auto& [name, width] : fields) {
    if (width < 1) abort_model(cat("VarrayType: field '", name, "' width must be positive, got ", width));
    t.fields.push_back(VarrayField{name, width});
  }
  return t;
}

}  // namespace velquin
