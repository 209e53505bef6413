/*
 * Builds the small gates Varray reads and writes are made of: index comparisons and enable
 * conjunctions that guard dynamic writes, and a per-level bit select with field-wise multiplexers
 * for read trees. Each new signal is named after the signal it is derived from.
 */
#include "model/complex_hardware/varray/varray_hw_build.hpp"

#include "model/complex_hardware/varray/vidx.hpp"
#include "model/model_arena.hpp"

namespace velquin {

HcpIdent binary_index_eq(ModelArena& m, const HcpIdent& x, uint64_t i, uint64_t n) {
  std::string_view xn = x.ident_base.get_abs_name();
  // The constant is select_bits(n) wide, e.g. n = 5 gives a 3-bit constant, the least width
  // check_dyn_width lets x have.
  HcpIdent c = m.make_val(false, cat(xn, "_EQ", i, "_C"), select_bits(n), i);
  return m.make_expression(false, cat(xn, "_EQ", i), LogicOp::RelationEq, x, c, std::nullopt, std::nullopt);
}

HcpIdent and_we(ModelArena& m, const std::optional<HcpIdent>& enable, const HcpIdent& term) {
  if (!enable) return term;
  return m.make_expression(false, cat(term.ident_base.get_abs_name(), "_WE"), LogicOp::BitwiseAnd, *enable, term,
                           Slice{0, 1}, Slice{0, 1});
}

HcpIdent bin_layer_select_left(ModelArena& m, const HcpIdent& x, uint32_t level) {
  std::string_view xn = x.ident_base.get_abs_name();
  const int32_t l = static_cast<int32_t>(level);
  // Bit `level` of x decides tree level `level`: with four nodes, level 0 splits 0/1 and 2/3, and
  // level 1 splits the two merged nodes.
  HcpIdent bit = m.make_expression_single(false, cat(xn, "_B", level), LogicOp::SliceBit, x, Slice{l, l + 1});
  return m.make_expression_single(false, cat(xn, "_B", level, "_N"), LogicOp::BitwiseInvr, bit, std::nullopt);
}

ReadNode mux_fields_pair(ModelArena& m, std::string_view name, size_t dim, uint32_t level, size_t n, const ReadNode& a,
                         const ReadNode& b, const HcpIdent& select) {
  ReadNode out;
  // Fields are merged by position and labelled with a's names, so if extras made the records
  // differ in length, the trailing fields of the longer one are dropped.
  const size_t count = std::min(a.fields.size(), b.fields.size());
  out.fields.reserve(count);
  for (size_t f = 0; f < count; ++f) {
    const HcpIdent& sa = a.fields[f].second;
    HcpIdent w = m.make_wire(false, cat(name, "_D", dim, "L", level, "N", n, "F", f, "_DMUX"), m.hcp_width_of(sa));
    m.mux_into_wire(w, sa, b.fields[f].second, select);
    out.fields.emplace_back(a.fields[f].first, w);
  }
  // The merged node stands for a's indices followed by b's.
  out.indices = a.indices;
  out.indices.insert(out.indices.end(), b.indices.begin(), b.indices.end());
  return out;
}

}  // namespace velquin
