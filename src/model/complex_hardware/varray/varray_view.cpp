/*
 * Builds a write view from caller-given (field index, signal) pairs, copying each field's name and
 * width from the array's type and marking the view explicit, so that write() pairs it by name
 * alone.
 */
#include "model/complex_hardware/varray/varray_view.hpp"

#include "common/abort.hpp"
#include "model/complex_hardware/varray/varray.hpp"

namespace velquin {

OptVarrayErr VView::from_sources(const Varray& varray, const std::vector<std::pair<uint32_t, HcpIdent>>& sources,
                                 VView& out) {
  const std::vector<VarrayField>& fields = varray.type.fields;
  out = VView{};
  out.explicit_sources = true;
  for (const auto& [f, sig] : sources) {
    // On an index past the last field the value error is returned, and out keeps only the pairs
    // before it.
    if (f >= fields.size())
      return value_err(cat("source field index ", f, " out of range (have ", fields.size(), " fields)"));
    out.fields.push_back(fields[f]);
    out.signals.push_back(sig);
  }
  return std::nullopt;
}

}  // namespace velquin
