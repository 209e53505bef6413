// Varray reads: constant indices pick an element, signal indices fold the
// candidates into multiplexer trees, reductions fold them by the user's
// decisions. Dimensions are walked on an explicit stack, so an array of many
// dimensions cannot exhaust the native stack; the order in which hardware is
// made is that of a depth-first walk, dimension 0 outermost.

#include "model/complex_hardware/varray/varray.hpp"
#include "model/complex_hardware/varray/varray_hw_build.hpp"
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Each extra replaces the signal of the field of its name, or is appended.
void apply_extras(ReadNode& node, const FieldSignals& extras) {
  for (const auto& [name, sig] : extras) {
    bool found = false;
    for (auto& [fname, fsig] : node.fields)
      if (fname == name) {
        fsig = sig;
        found = true;
        break;
      }
    if (!found) node.fields.emplace_back(name, sig);
  }
}

// Pairs the nodes level by level, (0,1), (2,3), ..., an odd last node going
// on unchanged. A signal index decides level k with its bit k (lowest
// first); a reduction asks the environment for each pair.
OptVarrayErr fold_tree(const Varray& v, size_t dim, const std::optional<HcpIdent>& index, std::vector<ReadNode> nodes,
                       VReadEnv& env, ReadNode& out) {
  if (nodes.empty()) abort_model("a Varray dimension has at least one element");
  const std::string_view name = v.ident.ident_base.get_abs_name();
  for (uint32_t level = 0; nodes.size() > 1; ++level) {
    std::optional<HcpIdent> select;
    if (index) select = env.with_arena([&](ModelArena& m) { return bin_layer_select_left(m, *index, level); });
    std::vector<ReadNode> next;
    next.reserve((nodes.size() + 1) / 2);
    for (size_t i = 0; i + 1 < nodes.size(); i += 2) {
      const ReadNode& a = nodes[i];
      const ReadNode& b = nodes[i + 1];
      ReduceOutcome decided;
      if (!index) {
        if (OptVarrayErr err = env.reduce_select(dim, a, b, level, decided)) return err;
        select = decided.pick_a;
      }
      next.push_back(env.with_arena(
          [&](ModelArena& m) { return mux_fields_pair(m, name, dim, level, next.size(), a, b, *select); }));
      if (!index) apply_extras(next.back(), decided.extras);
    }
    if (nodes.size() % 2 == 1) next.push_back(std::move(nodes.back()));
    nodes = std::move(next);
  }
  out = std::move(nodes.front());
  return std::nullopt;
}

}  // namespace

OptVarrayErr Varray::read_field_hcps(const std::vector<VIdx>& sel, const std::vector<uint32_t>& fields, VReadEnv& env,
                                     std::vector<HcpIdent>& out) const {
  // A reduction shows the user function whole records.
  bool reduce = false;
  for (const VIdx& s : sel) reduce = reduce || s.kind == VIdxKind::Reduce;
  std::vector<uint32_t> read_fields;
  if (reduce) {
    for (uint32_t f = 0; f < type.fields.size(); ++f) read_fields.push_back(f);
  } else {
    read_fields = fields;
  }

  // One frame per dimension being fanned out: the next index to visit and
  // the nodes of the indices already read.
  struct Frame {
    uint64_t next = 0;
    std::vector<ReadNode> nodes;
  };
  std::vector<Frame> stack(1);
  std::vector<uint64_t> prefix;
  ReadNode done;  // the node just completed, handed to the frame below
  const size_t ndims = shape.size();
  while (true) {
    const size_t dim = stack.size() - 1;
    Frame& f = stack.back();
    bool complete = false;
    if (dim == ndims) {
      done = ReadNode{};
      for (uint32_t rf : read_fields) done.fields.emplace_back(type.fields[rf].name, element_hcp(prefix, rf));
      complete = true;
    } else {
      const VIdx& s = sel[dim];
      const uint64_t n = s.kind == VIdxKind::Static ? 1 : shape[dim];
      if (f.next > 0) {
        // The child of index f.next - 1 has completed into `done`.
        if (s.kind == VIdxKind::Reduce) done.indices.assign(1, f.next - 1);
        f.nodes.push_back(std::move(done));
        prefix.pop_back();
      } else if (s.kind == VIdxKind::Cus) {
        return value_err(
            "a custom write-enable index cannot select a read; on the read side a custom fn is a reduce select "
            "(fn(a, b, level) -> pick-a)");
      } else if (s.kind == VIdxKind::Dyn) {
        const int32_t w = env.with_arena([&](ModelArena& m) { return m.hcp_width_of(s.signals[0]); });
        if (OptVarrayErr err = check_dyn_width(dim, n, w)) return err;
      }
      if (f.next < n) {
        prefix.push_back(s.kind == VIdxKind::Static ? s.index : f.next);
        ++f.next;
        stack.emplace_back();
        continue;
      }
      if (s.kind == VIdxKind::Static) {
        done = std::move(f.nodes.front());
      } else {
        std::optional<HcpIdent> index;
        if (s.kind == VIdxKind::Dyn) index = s.signals[0];
        if (OptVarrayErr err = fold_tree(*this, dim, index, std::move(f.nodes), env, done)) return err;
      }
      complete = true;
    }
    if (complete) {
      stack.pop_back();
      if (stack.empty()) break;
    }
  }

  out.clear();
  for (uint32_t want : fields) {
    const std::string& name = type.fields[want].name;
    const HcpIdent* found = nullptr;
    for (const auto& [fname, sig] : done.fields)
      if (fname == name) {
        found = &sig;
        break;
      }
    // A reduction merges fields by position; extras that differ between two
    // candidates can push a requested field out of the merged record.
    if (found == nullptr) return value_err(cat("Varray reduce: field '", name, "' is missing from the reduced record"));
    out.push_back(*found);
  }
  return std::nullopt;
}

OptVarrayErr Varray::read_one_field(const std::vector<VIdx>& sel, std::string_view field, VReadEnv& env,
                                    HcpIdent& out) const {
  uint32_t f = 0;
  if (field_index_checked(field, f)) return value_err(cat("Varray has no field '", field, "'"));
  if (OptVarrayErr err = check_vidx(shape, sel)) return err;
  std::vector<HcpIdent> sigs;
  if (OptVarrayErr err = read_field_hcps(sel, {f}, env, sigs)) return err;
  out = sigs.front();
  return std::nullopt;
}

OptVarrayErr Varray::read_view(const std::vector<VIdx>& sel, const std::vector<uint32_t>& fields, VReadEnv& env,
                               VView& out) const {
  if (OptVarrayErr err = check_vidx(shape, sel)) return err;
  std::vector<HcpIdent> sigs;
  if (OptVarrayErr err = read_field_hcps(sel, fields, env, sigs)) return err;
  out = VView{};
  for (size_t i = 0; i < fields.size(); ++i) {
    out.fields.push_back(type.fields[fields[i]]);
    out.signals.push_back(sigs[i]);
  }
  return std::nullopt;
}

}  // namespace velquin
