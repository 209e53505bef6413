// Varray writes: one assignment per element field a selection may write,
// guarded by the element's write enable when the selection is not constant,
// all in one assign node attached to the open flow scope. Dimensions are
// walked on an explicit stack, in the order of a depth-first walk.

#include "model/complex_hardware/varray/varray.hpp"
#include "model/complex_hardware/varray/varray_hw_build.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

struct FieldPair {
  uint32_t field;
  HcpIdent src;
};

// Each paired field of the element at `prefix`, its source adapted to the
// field's width (no width warning: the pairing chose the widths).
void gen_element_asm_metas(const Varray& v, const std::vector<uint64_t>& prefix, const std::vector<FieldPair>& pairs,
                           const std::optional<HcpIdent>& enable, ModelArena& m, std::vector<AssignMeta>& metas) {
  for (const FieldPair& p : pairs) {
    const HcpIdent des = v.element_hcp(prefix, p.field);
    const SanitizedSrc use = m.sanitize_asm_src(des, p.src, std::nullopt, 0, m.hcp_width_of(p.src));
    AssignMeta meta =
        m.get_hcp_assign(des).gen_asm_meta(use.src, std::nullopt, use.src_slice.start, use.src_slice.stop, m);
    if (enable) meta.pending_pre_cond = *enable;
    metas.push_back(meta);
  }
}

}  // namespace

OptVarrayErr Varray::check_write_ok(const std::vector<VIdx>& sel, bool clocked) const {
  if (clocked && backing != HwComponentType::Reg) return type_err("`|=` (clocked assign) requires a reg-backed Varray");
  if (!clocked && backing == HwComponentType::Reg)
    return type_err("`*=` (combinational assign) requires a wire-backed Varray");
  if (OptVarrayErr err = check_vidx(shape, sel)) return err;
  if (backing == HwComponentType::Wire)
    for (const VIdx& s : sel)
      if (s.kind != VIdxKind::Static)
        return type_err(
            "a dynamic (signal / custom-fn indexed) Varray write requires a reg-backed Varray; a wire cannot hold "
            "its non-selected elements");
  return std::nullopt;
}

OptVarrayErr Varray::write(const std::vector<VIdx>& sel, const VView& view, bool clocked, ModelArena& arena,
                           std::vector<std::string>& skipped) const {
  if (OptVarrayErr err = check_write_ok(sel, clocked)) return err;

  std::vector<FieldPair> pairs;
  if (view.explicit_sources) {
    // Caller-given sources pair by name; a name the array lacks is ignored.
    for (size_t i = 0; i < view.fields.size(); ++i)
      for (uint32_t f = 0; f < type.fields.size(); ++f)
        if (type.fields[f].name == view.fields[i].name) {
          pairs.push_back(FieldPair{f, view.signals[i]});
          break;
        }
  } else {
    // A read pairs by name and width; unmatched destination fields are reported.
    for (uint32_t f = 0; f < type.fields.size(); ++f) {
      bool matched = false;
      for (size_t i = 0; i < view.fields.size(); ++i)
        if (view.fields[i].name == type.fields[f].name && view.fields[i].width == type.fields[f].width) {
          pairs.push_back(FieldPair{f, view.signals[i]});
          matched = true;
          break;
        }
      if (!matched) skipped.push_back(type.fields[f].name);
    }
  }
  if (pairs.empty()) return value_err("Varray assignment: no destination field matches a source field by name+width");

  // One frame per dimension being fanned out: the next index and the write
  // enable the frame was entered with.
  struct Frame {
    uint64_t next = 0;
    std::optional<HcpIdent> enable;
  };
  std::vector<Frame> stack(1);
  std::vector<uint64_t> prefix;
  std::vector<AssignMeta> metas;
  const size_t ndims = shape.size();
  while (!stack.empty()) {
    const size_t dim = stack.size() - 1;
    if (dim == ndims) {
      gen_element_asm_metas(*this, prefix, pairs, stack.back().enable, arena, metas);
      stack.pop_back();
      continue;
    }
    const VIdx& s = sel[dim];
    const uint64_t n = s.kind == VIdxKind::Static ? 1 : shape[dim];
    Frame& f = stack.back();
    if (f.next > 0) {
      prefix.pop_back();
    } else if (s.kind == VIdxKind::Reduce) {
      return type_err(
          "a reduce (read-side custom) index cannot be a write destination; on the write side a custom fn is a "
          "per-index enable (fn(i) -> 1-bit)");
    } else if (s.kind == VIdxKind::Dyn) {
      if (OptVarrayErr err = check_dyn_width(dim, n, arena.hcp_width_of(s.signals[0]))) return err;
    }
    if (f.next == n) {
      stack.pop_back();
      continue;
    }
    const uint64_t i = f.next++;
    std::optional<HcpIdent> enable = f.enable;
    if (s.kind == VIdxKind::Dyn) enable = and_we(arena, f.enable, binary_index_eq(arena, s.signals[0], i, n));
    if (s.kind == VIdxKind::Cus) enable = and_we(arena, f.enable, s.signals[i]);
    prefix.push_back(s.kind == VIdxKind::Static ? s.index : i);
    stack.push_back(Frame{0, enable});
  }

  if (!metas.empty()) {
    const char* suffix = view.explicit_sources ? "elem_asm" : "varr_asm";
    NcpIdent node = arena.make_asm_node_many(cat(ident.ident_base.get_abs_name(), "_", suffix), std::move(metas));
    arena.attach_basic_node_to_current_scope(node);
  }
  return std::nullopt;
}

}  // namespace velquin
