#pragma once
// The sources of a Varray write: fields with the signals that feed them,
// either given by the caller or read from another array.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/complex_hardware/varray/varray_meta.hpp"
#include "model/complex_hardware/varray/vidx.hpp"

namespace velquin {

struct Varray;

struct VView {
  std::vector<VarrayField> fields;
  std::vector<HcpIdent> signals;
  bool explicit_sources = false;

  // Sources as (field index, signal) pairs, in the order given.
  static OptVarrayErr from_sources(const Varray& varray, const std::vector<std::pair<uint32_t, HcpIdent>>& sources,
                                   VView& out);
};

}  // namespace velquin
