/*
 * Builds a multi-dimensional array component in which every element field is its own register or
 * wire, together with the arena calls that reach it. make checks the shape and fields, then
 * creates elements[e * fields + f] in row-major element order. element_hcp maps a coordinate back
 * to that slot. The arena side reads an array through get_varray, which aborts while a running
 * read or write has the array taken. Writes and resets take the array out of its store.
 */
#include "model/complex_hardware/varray/varray.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void require_varray(const CcpIdent& ccp, std::string_view method) {
  if (ccp.ccp_type != CcpType::Varray) abort_model(cat(method, ": ccp must be a Varray"));
}

Varray Varray::make(ModelArena& arena, bool is_user, std::string_view name, const std::vector<uint64_t>& shape,
                    const std::vector<std::pair<std::string, int32_t>>& fields, HwComponentType backing) {
  if (backing != HwComponentType::Reg && backing != HwComponentType::Wire)
    abort_model(cat("Varray '", name, "': backing must be Reg or Wire, got ", variant_name(backing)));
  if (shape.empty()) abort_model(cat("Varray '", name, "': shape must have at least one dimension"));
  // The product in 64 bits with overflow caught: a wrapped product would
  // give a short element list that valid indices overrun.
  uint64_t count = 1;
  bool overflow = false;
  for (uint64_t s : shape) {
    if (s == 0) abort_model(cat("Varray '", name, "': every dimension must be positive"));
    // __builtin_mul_overflow stores the wrapped product and reports overflow; the flag stays set
    // once any factor has overflowed.
    overflow = overflow || __builtin_mul_overflow(count, s, &count);
  }
  Varray v;
  v.type = VarrayType::make(fields);
  const uint64_t nfields = v.type.fields.size();
  if (nfields == 0) abort_model(cat("Varray '", name, "': element must have at least one field"));
  // A store holds fewer than 2^32 objects, so a larger array cannot exist either.
  overflow = overflow || __builtin_mul_overflow(count, nfields, &count) || count >= UINT32_MAX;
  if (overflow) abort_model(cat("Varray '", name, "': element count overflows"));

  v.backing = backing;
  v.shape = shape;
  v.elements.reserve(count);
  for (uint64_t e = 0; e < count / nfields; ++e)
    for (const VarrayField& f : v.type.fields) {
      // Each signal is named after the element's flat index and the field: fields a and b of
      // element 5 of array V become V_E5_a and V_E5_b.
      std::string en = cat(name, "_E", e, "_", f.name);
      v.elements.push_back(backing == HwComponentType::Reg ? arena.make_reg(false, en, f.width)
                                                           : arena.make_wire(false, en, f.width));
    }
  v.ident = CcpIdent::make(CcpType::Varray, is_user, name);
  return v;
}

HcpIdent Varray::element_hcp(const std::vector<uint64_t>& coord, uint32_t field) const {
  const size_t nfields = type.fields.size();
  if (field >= nfields) abort_model(cat("Varray: field index ", field, " out of range (have ", nfields, ")"));
  if (coord.size() != shape.size()) abort_model(cat("Varray: expected ", shape.size(), " indices, got ", coord.size()));
  uint64_t e = 0;
  for (size_t d = 0; d < shape.size(); ++d) {
    if (coord[d] >= shape[d])
      abort_model(cat("Varray: index ", coord[d], " out of bounds for dimension of size ", shape[d]));
    // Row-major flattening: for shape {2, 3} and coordinate {1, 2}, e goes 0*2+1 = 1, then 1*3+2 =
    // 5. Field f of that element is elements[5 * nfields + f].
    e = e * shape[d] + coord[d];
  }
  return elements[e * nfields + field];
}

OptVarrayErr Varray::field_index_checked(std::string_view field, uint32_t& out) const {
  // The first field with a matching name wins. The error lists all names comma-separated, as in
  // "fields: a, b".
  for (uint32_t f = 0; f < type.fields.size(); ++f)
    if (type.fields[f].name == field) {
      out = f;
      return std::nullopt;
    }
  std::string names;
  for (const VarrayField& f : type.fields) names += names.empty() ? f.name : cat(", ", f.name);
  return value_err(cat("Varray has no field '", field, "' (fields: ", names, ")"));
}

OptVarrayErr Varray::reset_field(std::string_view field, const HcpIdent& value, ModelArena& arena) const {
  if (backing != HwComponentType::Reg)
    return type_err("reset(...) requires a reg-backed Varray (a wire has no state to reset; use default(...))");
  uint32_t f = 0;
  if (OptVarrayErr err = field_index_checked(field, f)) return err;
  // A register reset to itself would emit a part-select of no bits.
  for (size_t i = f; i < elements.size(); i += type.fields.size())
    if (elements[i] == value) return value_err(cat("reset(...): field '", field, "' cannot be its own reset value"));
  // Runs only after the check above has passed for every element, so a refused reset changes no
  // register. Stepping by the field count visits field f of each element.
  for (size_t i = f; i < elements.size(); i += type.fields.size()) arena.set_reg_reset(elements[i], value);
  return std::nullopt;
}

// ---- The arena's side: the array taken out for each operation ----

namespace {
std::string in_use_message(const CcpIdent& id) {
  return cat("Varray '", id.ident_base.get_rel_name(),
             "' is in use by a running read or write; a select function must not use it");
}
}  // namespace

CcpIdent ModelArena::make_varray(bool is_user, std::string_view name, const std::vector<uint64_t>& shape,
                                 const std::vector<std::pair<std::string, int32_t>>& fields,
                                 HwComponentType backing) {
  Varray v = Varray::make(*this, is_user, name, shape, fields, backing);
  CcpIdent id = v.ident;
  id.ident_base.arena_handle = varrays.insert(std::move(v));
  return stamp_ccp_to_parent_module(id);
}

const Varray& ModelArena::get_varray(const CcpIdent& id) const {
  // A running read or write holds the array taken. Reading it from a select function in that
  // window aborts with the message above instead of reaching the store.
  if (varrays.is_taken(id.ident_base.arena_handle, id.ident_base.global_id)) abort_model(in_use_message(id));
  return varrays.get(id.ident_base.arena_handle, id.ident_base.global_id);
}

Taken<Varray> ModelArena::take_varray(const CcpIdent& id) {
  // Called for its in-use abort, so a nested take fails with that message.
  get_varray(id);
  return Taken<Varray>(varrays, id.ident_base.arena_handle, id.ident_base.global_id);
}

OptVarrayErr ModelArena::varray_element_hcp(const CcpIdent& id, const std::vector<uint64_t>& coord,
                                            std::string_view field, HcpIdent& out) const {
  const Varray& v = get_varray(id);
  // Checks the coordinate here and returns errors, because element_hcp would abort on the same
  // mistakes.
  if (coord.size() != v.shape.size())
    return value_err(cat("a Varray coordinate must name every dimension: got ", coord.size(), " for a ",
                         v.shape.size(), "-D Varray"));
  for (size_t d = 0; d < coord.size(); ++d)
    if (coord[d] >= v.shape[d])
      return value_err(cat("index ", coord[d], " out of bounds for dimension ", d, " of size ", v.shape[d]));
  uint32_t f = 0;
  if (OptVarrayErr err = v.field_index_checked(field, f)) return err;
  out = v.element_hcp(coord, f);
  return std::nullopt;
}

OptVarrayErr ModelArena::varray_field_width(const CcpIdent& id, std::string_view field, int32_t& out) const {
  const Varray& v = get_varray(id);
  uint32_t f = 0;
  if (OptVarrayErr err = v.field_index_checked(field, f)) return err;
  out = v.type.fields[f].width;
  return std::nullopt;
}

OptVarrayErr ModelArena::varray_assign_hcps(const CcpIdent& id, const std::vector<VIdx>& sel,
                                            const std::vector<std::pair<uint32_t, HcpIdent>>& sources,
                                            bool clocked) {
  Taken<Varray> v = take_varray(id);
  VView view;
  // The sources become a view first; a refused view returns its error before any write happens.
  if (OptVarrayErr err = VView::from_sources(*v, sources, view)) return err;
  std::vector<std::string> skipped;
  // skipped is filled by the write and not read here.
  return v->write(sel, view, clocked, *this, skipped);
}

OptVarrayErr ModelArena::varray_reset_field(const CcpIdent& id, std::string_view field, const HcpIdent& value) {
  Taken<Varray> v = take_varray(id);
  return v->reset_field(field, value, *this);
}

void ModelArena::require_no_varray_op() const {
  // A nonzero count means a Varray read is in progress.
  if (varray_ops_running != 0) abort_model("ModelArena is inside a Varray read");
}

}  // namespace velquin
