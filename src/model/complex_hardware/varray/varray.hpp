#pragma once
// A multi-dimensional array of records. Every field of every element is a
// plain register or wire, made with the array; reads (varray_read.cpp) and
// writes (varray_write.cpp) make the selection hardware on demand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/complex_hardware/varray/varray_env.hpp"
#include "model/complex_hardware/varray/varray_meta.hpp"
#include "model/complex_hardware/varray/varray_view.hpp"
#include "model/complex_hardware/varray/vidx.hpp"

namespace velquin {

class ModelArena;

struct Varray {
  static constexpr bool kTakeDrawsId = true;
  HwComponentType backing = HwComponentType::Reg;
  std::vector<uint64_t> shape;
  VarrayType type;
  // Row-major, the last dimension fastest; field f of element e at e * F + f.
  std::vector<HcpIdent> elements;
  CcpIdent ident;

  // Checks backing, shape, fields and size in that order, then makes the
  // elements "{name}_E{e}_{field}" in flat order.
  static Varray make(ModelArena& arena, bool is_user, std::string_view name, const std::vector<uint64_t>& shape,
                     const std::vector<std::pair<std::string, int32_t>>& fields, HwComponentType backing);

  bool is_clocked() const { return backing == HwComponentType::Reg; }
  std::string_view rel_name() const { return ident.ident_base.get_rel_name(); }
  // Aborts on a wrong coordinate length, an index past its dimension or a field past the last.
  HcpIdent element_hcp(const std::vector<uint64_t>& coord, uint32_t field) const;
  OptVarrayErr field_index_checked(std::string_view field, uint32_t& out) const;

  // Reads.
  OptVarrayErr read_one_field(const std::vector<VIdx>& sel, std::string_view field, VReadEnv& env,
                              HcpIdent& out) const;
  OptVarrayErr read_view(const std::vector<VIdx>& sel, const std::vector<uint32_t>& fields, VReadEnv& env,
                         VView& out) const;
  OptVarrayErr read_field_hcps(const std::vector<VIdx>& sel, const std::vector<uint32_t>& fields, VReadEnv& env,
                               std::vector<HcpIdent>& out) const;

  // Writes: the assignments go into one node attached to the open flow scope.
  OptVarrayErr check_write_ok(const std::vector<VIdx>& sel, bool clocked) const;
  // Fills `skipped` with the destination fields no source fed (views from a read only).
  OptVarrayErr write(const std::vector<VIdx>& sel, const VView& view, bool clocked, ModelArena& arena,
                     std::vector<std::string>& skipped) const;
  OptVarrayErr reset_field(std::string_view field, const HcpIdent& value, ModelArena& arena) const;
};

// Aborts with "{method}: ccp must be a Varray" unless `ccp` names an array.
void require_varray(const CcpIdent& ccp, std::string_view method);

}  // namespace velquin
