// ModelArena: Varray and dynamic-counter methods. Every method converts all
// its arguments, then checks that its CcpIdent names the right kind, then the
// rest. A VarrayErr is raised as ValueError or TypeError with its message.
#include "applications/py/cond_py.hpp"
#include "applications/py/ident_py.hpp"
#include "applications/py/model_arena_py.hpp"
#include "applications/py/operand_py.hpp"
#include "applications/py/py_ref.hpp"
#include "applications/py/warn_py.hpp"

namespace velquin::py {
namespace {

// Always throws. Value and Type kinds set the matching Python exception from the message; Env
// means a select function's exception is already pending, so nothing is set and that exception
// reaches the caller unchanged.
[[noreturn]] void raise_varray_err(const VarrayErr& e) {
  switch (e.kind) {
    case VarrayErrKind::Value: PyErr_SetString(PyExc_ValueError, e.msg.c_str()); break;
    case VarrayErrKind::Type: PyErr_SetString(PyExc_TypeError, e.msg.c_str()); break;
    case VarrayErrKind::Env: break;  // the select function's own exception is set
  }
  throw PyErrSet{};
}

void raise_if(const OptVarrayErr& e) {
  if (e) raise_varray_err(*e);
}

// A selector list: one (kind, ints, signals) tuple per dimension.
std::vector<VIdx> decode_vidx(const PyValue& sel, const ModelArena& m) {
  // Each tuple's kind and list sizes are checked before any of its signals is converted, so an
  // unknown kind or wrong count is a ValueError. Each signal must be readable. Example: ("static",
  // [3], []) gives VIdx::fixed(3); ("cus", [], [e0, e1]) gives VIdx::cus with both enables.
  std::vector<VIdx> out;
  for (const PyValue& s : sel.items()) {
    std::vector<PyValue> t = s.items(3);
    const std::string_view kind = t[0].str();
    const std::vector<PyValue> ints = t[1].items();
    const std::vector<PyValue> sigs = t[2].items();
    const bool fits = (kind == "static" && ints.size() == 1 && sigs.empty()) ||
                      (kind == "dyn" && ints.empty() && sigs.size() == 1) ||
                      (kind == "cus" && ints.empty() && !sigs.empty()) ||
                      (kind == "reduce" && ints.empty() && sigs.empty());
    if (!fits) raise_value_error(cat("malformed Varray index selector of kind '", kind, "'"));
    std::vector<HcpIdent> signals;
    for (const PyValue& v : sigs) {
      signals.push_back(v.hcp());
      check_readable(m, signals.back());
    }
    // The fits test admits exactly one kind, so exactly one of these four pushes runs per tuple.
    if (kind == "static") out.push_back(VIdx::fixed(ints[0].u64()));
    if (kind == "dyn") out.push_back(VIdx::dyn(signals[0]));
    if (kind == "cus") out.push_back(VIdx::cus(std::move(signals)));
    if (kind == "reduce") out.push_back(VIdx::reduce());
  }
  return out;
}

std::vector<uint64_t> u64_list(const PyValue& v) {
  std::vector<uint64_t> out;
  for (const PyValue& i : v.items()) out.push_back(i.u64());
  return out;
}

// Builds [(name, signal), ...] for a select function. PyList_SET_ITEM steals the tuple, hence
// release(); if a later conversion throws, the list owner frees the partly filled list, whose
// empty slots are null.
PyObject* list_of_fields(ModuleState* st, const FieldSignals& fields) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(fields.size())));
  for (size_t i = 0; i < fields.size(); ++i) {
    PyRef name = check(str_of(fields[i].first));
    PyRef sig = check(wrap(st, fields[i].second));
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), check(PyTuple_Pack(2, name.get(), sig.get())).release());
  }
  return list.release();
}

PyObject* list_of_indices(const std::vector<uint64_t>& indices) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(indices.size())));
  for (size_t i = 0; i < indices.size(); ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), check(PyLong_FromUnsignedLongLong(indices[i])).release());
  return list.release();
}

// The reads of one call: the select functions (a reference to each, so a
// function that changes the list it came in cannot free another), and the
// arena, held for each model step only.
class PyVReadEnv final : public VReadEnv {
 public:
  // A non-callable entry is a TypeError at once, before any model step. None is stored as an empty
  // reference, which reduce_select later reports as a missing function.
  PyVReadEnv(ArenaObject& obj, ModuleState* st, const PyValue& fns) : obj_(&obj), st_(st) {
    for (const PyValue& f : fns.items()) {
      if (!f.is_none() && !PyCallable_Check(f.obj())) f.type_error("callable or None");
      fns_.push_back(f.is_none() ? PyRef() : PyRef::borrow(f.obj()));
    }
  }

  // The busy flag marks the model as held. A select function may call other arena methods between
  // steps, but a second acquire while a step holds the model aborts with "Already borrowed".
  ModelArena& acquire_arena() override {
    if (obj_->busy) abort_model("Already borrowed");
    obj_->busy = true;
    return *obj_->model;
  }
  void release_arena() override { obj_->busy = false; }

  // Errors come back as a VarrayErr instead of escaping, because this runs inside model code. A
  // missing function for the dimension is a plain ValueError. Any PyErrSet, whether from building
  // arguments, the call or read_outcome, becomes the Env kind, so raise_varray_err keeps the
  // Python error already set.
  OptVarrayErr reduce_select(size_t dim, const ReadNode& a, const ReadNode& b, uint32_t level,
                             ReduceOutcome& out) override {
    if (dim >= fns_.size() || !fns_[dim]) return value_err(cat("Varray reduce: dimension ", dim, " has no select fn"));
    try {
      PyRef args[5] = {check(list_of_fields(st_, a.fields)), check(list_of_indices(a.indices)),
                       check(list_of_fields(st_, b.fields)), check(list_of_indices(b.indices)),
                       check(PyLong_FromUnsignedLong(level))};
      // The argv pointers are borrowed from args, which keeps them alive through the call.
      PyObject* argv[5] = {args[0].get(), args[1].get(), args[2].get(), args[3].get(), args[4].get()};
      PyRef result = check(PyObject_Vectorcall(fns_[dim].get(), argv, 5, nullptr));
      read_outcome(result.get(), out);
    } catch (const PyErrSet&) {
      return VarrayErr{{}, VarrayErrKind::Env};
    }
    return std::nullopt;
  }

 private:
  // (pick_a, [(name, signal), ...]); anything else is a TypeError.
  void read_outcome(PyObject* result, ReduceOutcome& out) const {
    // Used only so conversion errors name the select function's result.
    static const ArgSpec spec{"select fn", {"result"}, 1, 1};
    const PyValue r(spec, st_, 0, result);
    // Only a tuple or list is taken as the pair; any other result is a TypeError naming the
    // expected shape.
    if (!PyTuple_Check(result) && !PyList_Check(result)) r.type_error("a (HcpIdent, list of (str, HcpIdent)) pair");
    std::vector<PyValue> pair = r.items(2);
    out.pick_a = pair[0].hcp();
    const ModelArena& m = *obj_->model;
    check_readable(m, out.pick_a);
    // The pick must be a 1-bit signal: a 4-bit one fails with "got 4 bits".
    const int32_t w = m.hcp_width_of(out.pick_a);
    if (w != 1) raise_value_error(cat("Varray reduce: the select fn must return a 1-bit pick signal, got ", w, " bits"));
    // Cleared first so extras left in a reused outcome do not carry over.
    out.extras.clear();
    for (const PyValue& e : pair[1].items()) {
      std::vector<PyValue> kv = e.items(2);
      out.extras.emplace_back(std::string(kv[0].str()), kv[1].hcp());
      check_readable(m, out.extras.back().second);
    }
  }

  // The Python arena object: its busy flag and its model.
  ArenaObject* obj_;
  // Module state, used to wrap signals for the select functions.
  ModuleState* st_;
  // One owned reference per dimension, empty where None was given.
  std::vector<PyRef> fns_;
};

// One running read or write: counted on the model (which may then be neither
// built nor handed to a backend), its arrays put back however it ends.
class VarrayOp {
 public:
  // Reserving two slots keeps emplace_back from reallocating for the at most two takes of one
  // operation. The running count stays raised for the whole operation.
  VarrayOp(PyVReadEnv& env, ModelArena& m) : env_(&env), m_(&m) {
    taken_.reserve(2);  // references handed out stay valid
    ++m.varray_ops_running;
  }
  VarrayOp(const VarrayOp&) = delete;
  VarrayOp& operator=(const VarrayOp&) = delete;
  // Runs no Python code, so it needs no hold on the model to put the arrays back.
  ~VarrayOp() {
    // The arrays are put back before the count drops, so the count reaches zero only when no array
    // is still out.
    taken_.clear();
    --m_->varray_ops_running;
  }
  // At most two arrays per operation.
  Varray& take(const CcpIdent& id) {
    // The take runs under with_arena, so the model is held only while the array is removed, not
    // while select functions run later.
    return *env_->with_arena([&](ModelArena& m) { return &*taken_.emplace_back(m.take_varray(id)); });
  }

 private:
  PyVReadEnv* env_;
  ModelArena* m_;
  std::vector<Taken<Varray>> taken_;
};

// mk_varray($self, name, shape, fields, backing)
const ArgSpec mk_varray_args{"mk_varray", {"name", "shape", "fields", "backing"}, 4, 4};
// All arguments are converted before checking the backing. The backing must be an in-range enum
// index and then Reg or Wire; Mem or any other kind is a ValueError.
PyObject* mk_varray_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const std::vector<uint64_t> shape = u64_list(a.at(1));
  std::vector<std::pair<std::string, int32_t>> fields;
  for (const auto& [fname, width] : a.pairs(2)) fields.emplace_back(std::string(fname.str()), width.i32());
  const auto backing = static_cast<HwComponentType>(a.enum_index(3, kHwComponentTypeCount, "HwComponentType"));
  if (backing != HwComponentType::Reg && backing != HwComponentType::Wire)
    raise_value_error(cat("Varray backing must be HwComponentType.REG / WIRE, got ", kind_text(backing)));
  return wrap(a.state(), m.make_varray(true, name, shape, fields, backing));
}
VQ_ENTRY(mk_varray)

// varray_shape($self, varray_i)
const ArgSpec varray_shape_args{"varray_shape", {"varray_i"}, 1, 1};
// Arguments are converted before require_varray checks the kind, the order every method here
// keeps.
PyObject* varray_shape_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  require_varray(id, varray_shape_args.func);
  return list_of_indices(m.get_varray(id).shape);
}
VQ_ENTRY(varray_shape)

// varray_fields($self, varray_i)
const ArgSpec varray_fields_args{"varray_fields", {"varray_i"}, 1, 1};
// Returns (name, width) tuples in field order; each tuple is stolen into its list slot.
PyObject* varray_fields_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  require_varray(id, varray_fields_args.func);
  const std::vector<VarrayField>& fields = m.get_varray(id).type.fields;
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(fields.size())));
  for (size_t i = 0; i < fields.size(); ++i) {
    PyRef name = check(str_of(fields[i].name));
    PyRef width = check(PyLong_FromLong(fields[i].width));
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), check(PyTuple_Pack(2, name.get(), width.get())).release());
  }
  return list.release();
}
VQ_ENTRY(varray_fields)

// varray_is_clocked($self, varray_i)
const ArgSpec varray_is_clocked_args{"varray_is_clocked", {"varray_i"}, 1, 1};
PyObject* varray_is_clocked_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  require_varray(id, varray_is_clocked_args.func);
  return PyBool_FromLong(m.get_varray(id).is_clocked());
}
VQ_ENTRY(varray_is_clocked)

// varray_element_hcp($self, varray_i, coord, field)
const ArgSpec varray_element_hcp_args{"varray_element_hcp", {"varray_i", "coord", "field"}, 3, 3};
// The coordinate and field are checked by the model, and its VarrayErr becomes ValueError or
// TypeError.
PyObject* varray_element_hcp_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  const std::vector<uint64_t> coord = u64_list(a.at(1));
  const std::string_view field = a.str(2);
  require_varray(id, varray_element_hcp_args.func);
  HcpIdent out;
  raise_if(m.varray_element_hcp(id, coord, field, out));
  return wrap(a.state(), out);
}
VQ_ENTRY(varray_element_hcp)

// varray_read_field_hcp($self, varray_i, sel, fns, field)
const ArgSpec varray_read_field_hcp_args{"varray_read_field_hcp", {"varray_i", "sel", "fns", "field"}, 4, 4};
// A stepwise entry gets the ArenaObject rather than a held model, so the select functions it calls
// through env can call back into the arena between steps. The inner scope returns the array and
// drops the running count before the result is wrapped.
PyObject* varray_read_field_hcp_body(Args& a, ArenaObject& obj) {
  const CcpIdent id = a.ccp(0);
  const std::vector<VIdx> sel = decode_vidx(a.at(1), *obj.model);
  PyVReadEnv env(obj, a.state(), a.at(2));
  const std::string field(a.str(3));
  // The field name is copied into an owned string before the kind check.
  require_varray(id, varray_read_field_hcp_args.func);
  HcpIdent out;
  {
    VarrayOp op(env, *obj.model);
    // env is passed so that each "reduce" dimension calls its select function.
    raise_if(op.take(id).read_one_field(sel, field, env, out));
  }
  return wrap(a.state(), out);
}
VQ_STEPWISE_ENTRY(varray_read_field_hcp)

// varray_assign_hcps($self, varray_i, sel, sources, expect_clocked)
const ArgSpec varray_assign_hcps_args{
    "varray_assign_hcps", {"varray_i", "sel", "sources", "expect_clocked"}, 4, 4};
// Every (name, source) pair is converted before the kind check and before any field lookup, so a
// bad source is reported even if its name matches no field.
PyObject* varray_assign_hcps_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  const std::vector<VIdx> sel = decode_vidx(a.at(1), m);
  std::vector<std::pair<std::optional<std::string>, PyOperand>> given;
  for (const auto& [name, src] : a.pairs(2))
    given.emplace_back(name.is_none() ? std::nullopt : std::optional<std::string>(name.str()), operand(src));
  const bool clocked = a.boolean(3);
  require_varray(id, varray_assign_hcps_args.func);

  // A copy, so the loop holds no reference into the model while const_from_int adds constants to
  // it.
  const std::vector<VarrayField> fields = m.get_varray(id).type.fields;
  std::vector<std::pair<uint32_t, HcpIdent>> sources;
  std::vector<std::string> skipped;
  for (const auto& [name, src] : given) {
    uint32_t f = 0;
    // A None name means field 0 and is only allowed for a single-field array; with fields [data],
    // the source 5 drives data.
    if (!name) {
      if (fields.size() != 1) {
        PyErr_SetString(PyExc_TypeError,
                        "a bare scalar source can only drive a single-field Varray; use a {field_name: source} "
                        "mapping");
        throw PyErrSet{};
      }
    } else {
      while (f < fields.size() && fields[f].name != *name) ++f;
      if (f == fields.size()) {
        skipped.push_back(*name);
        continue;
      }
    }
    if (src.ident) check_readable(m, *src.ident);
    // An int becomes a "vconst" constant as wide as the field: -1 into an 8-bit field gives 0xFF.
    sources.emplace_back(f, src.ident ? *src.ident : const_from_int(m, "vconst", src.int_value, fields[f].width));
  }
  // When every source was skipped, this raises a ValueError and no warning is given.
  if (sources.empty()) raise_value_error("Varray assignment: no source matched any field");
  raise_if(m.varray_assign_hcps(id, sel, sources, clocked));
  // The warning is issued only after the model has accepted the assignment.
  warn_skipped("varray assign: skipped sources with no matching field", skipped);
  return none();
}
VQ_ENTRY(varray_assign_hcps)

// varray_assign_v2v($self, dst_i, dst_sel, src_i, src_sel, src_fns, expect_clocked)
const ArgSpec varray_assign_v2v_args{
    "varray_assign_v2v", {"dst_i", "dst_sel", "src_i", "src_sel", "src_fns", "expect_clocked"}, 6, 6};
// Also stepwise: a "reduce" in src_sel may call select functions between model steps. Both
// selectors are decoded against the model before either array is taken.
PyObject* varray_assign_v2v_body(Args& a, ArenaObject& obj) {
  const CcpIdent dst_id = a.ccp(0);
  const std::vector<VIdx> dst_sel = decode_vidx(a.at(1), *obj.model);
  const CcpIdent src_id = a.ccp(2);
  const std::vector<VIdx> src_sel = decode_vidx(a.at(3), *obj.model);
  PyVReadEnv env(obj, a.state(), a.at(4));
  const bool clocked = a.boolean(5);
  require_varray(dst_id, varray_assign_v2v_args.func);
  require_varray(src_id, varray_assign_v2v_args.func);
  std::vector<std::string> skipped;
  {
    VarrayOp op(env, *obj.model);
    Varray& dst = op.take(dst_id);
    // The same array may be source and destination: it is taken once.
    const Varray& src = src_id == dst_id ? dst : op.take(src_id);
    // The destination's write check runs before the read, so a clocked mismatch fails before any
    // select function is called.
    raise_if(dst.check_write_ok(dst_sel, clocked));
    // Every source field is read, numbered 0..n-1; the write pairs them to destination fields by
    // name and width.
    std::vector<uint32_t> all(src.type.fields.size());
    for (uint32_t f = 0; f < all.size(); ++f) all[f] = f;
    VView view;
    raise_if(src.read_view(src_sel, all, env, view));
    // The write changes the model, so it runs with the model held, unlike the read before it.
    raise_if(env.with_arena([&](ModelArena& m) { return dst.write(dst_sel, view, clocked, m, skipped); }));
  }
  warn_skipped("varray-to-varray assign: skipped destination fields with no name+width match", skipped);
  return none();
}
VQ_STEPWISE_ENTRY(varray_assign_v2v)

// varray_reset_field($self, varray_i, field, value)
const ArgSpec varray_reset_field_args{"varray_reset_field", {"varray_i", "field", "value"}, 3, 3};
// An int value needs the field's width first; an unknown field fails there, before any constant is
// made.
PyObject* varray_reset_field_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  const std::string field(a.str(1));
  const PyOperand value = operand(a, 2);
  require_varray(id, varray_reset_field_args.func);
  HcpIdent v;
  if (value.ident) {
    check_readable(m, *value.ident);
    v = *value.ident;
  } else {
    int32_t width = 0;
    raise_if(m.varray_field_width(id, field, width));
    v = const_from_int(m, "vconst", value.int_value, width);
  }
  raise_if(m.varray_reset_field(id, field, v));
  return none();
}
VQ_ENTRY(varray_reset_field)

// mk_dyn_counter($self, name, width)
const ArgSpec mk_dyn_counter_args{"mk_dyn_counter", {"name", "width"}, 2, 2};
// The width is checked here, before the model is touched.
PyObject* mk_dyn_counter_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const int32_t width = a.i32(1);
  if (width < 1) raise_value_error(cat("counter width must be >= 1, got ", width));
  return wrap(a.state(), m.make_dyn_counter(true, name, width));
}
VQ_ENTRY(mk_dyn_counter)

// dyn_counter_add($self, cnt_i, addend_i, addend_slice=None, enable_i=None, enable_slice=None)
const ArgSpec dyn_counter_add_args{
    "dyn_counter_add", {"cnt_i", "addend_i", "addend_slice", "enable_i", "enable_slice"}, 5, 2};
// cnt_i and addend_i are required, the three others optional. The checks run in order: counter
// kind, readable addend, addend slice, then the enable and its slice through check_cond. A message
// from the model becomes a ValueError.
PyObject* dyn_counter_add_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  const HcpIdent addend = a.hcp(1);
  const std::optional<Slice> addend_slice = a.slice_opt(2);
  const std::optional<HcpIdent> enable = a.given(3) ? std::optional<HcpIdent>(a.hcp(3)) : std::nullopt;
  const std::optional<Slice> enable_slice = a.slice_opt(4);
  require_dyn_counter(id, dyn_counter_add_args.func);
  check_readable(m, addend);
  check_slice_fits(m, addend, addend_slice);
  if (enable) check_cond(m, *enable, enable_slice);
  HcpIdent out;
  if (std::optional<std::string> err = m.dyn_counter_add(id, addend, addend_slice, enable, enable_slice, out))
    raise_value_error(*err);
  return wrap(a.state(), out);
}
VQ_ENTRY(dyn_counter_add)

// dyn_counter_update($self, cnt_i)
const ArgSpec dyn_counter_update_args{"dyn_counter_update", {"cnt_i"}, 1, 1};
// A message from the model, such as an update with nothing added, becomes a ValueError.
PyObject* dyn_counter_update_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  require_dyn_counter(id, dyn_counter_update_args.func);
  if (std::optional<std::string> err = m.dyn_counter_update(id)) raise_value_error(*err);
  return none();
}
VQ_ENTRY(dyn_counter_update)

// dyn_counter_get_now($self, cnt_i)
const ArgSpec dyn_counter_get_now_args{"dyn_counter_get_now", {"cnt_i"}, 1, 1};
PyObject* dyn_counter_get_now_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  require_dyn_counter(id, dyn_counter_get_now_args.func);
  // current() is the pending sum of increments, or the register when none is pending.
  return wrap(a.state(), m.get_dyn_counter(id).current());
}
VQ_ENTRY(dyn_counter_get_now)

// dyn_counter_get_reg($self, cnt_i)
const ArgSpec dyn_counter_get_reg_args{"dyn_counter_get_reg", {"cnt_i"}, 1, 1};
PyObject* dyn_counter_get_reg_body(Args& a, ModelArena& m) {
  const CcpIdent id = a.ccp(0);
  require_dyn_counter(id, dyn_counter_get_reg_args.func);
  return wrap(a.state(), m.get_dyn_counter(id).reg);
}
VQ_ENTRY(dyn_counter_get_reg)

}  // namespace

// Each entry pairs a method with its signature and docstring; the all-null entry ends the table.
PyMethodDef varray_methods[] = {
    VQ_METHOD(mk_varray, "mk_varray($self, name, shape, fields, backing)",
              "Make an array of records in the tracked module. shape lists the size of each\n"
              "dimension; fields lists (name, width in bits) pairs; every field of every\n"
              "element is a register (backing HwComponentType.REG) or a wire\n"
              "(HwComponentType.WIRE).\n"
              "\n"
              "Returns its CcpIdent. Raises ValueError when backing is out of range or\n"
              "neither REG nor WIRE; ModelAbort for an empty shape, a dimension of size 0,\n"
              "a field width below 1, or when no module is tracked."),
    VQ_METHOD(varray_shape, "varray_shape($self, varray_i)",
              "The size of each dimension of the array varray_i.\n"
              "\n"
              "Returns a list of ints. Raises ModelAbort when varray_i is not an array."),
    VQ_METHOD(varray_fields, "varray_fields($self, varray_i)",
              "The fields of the array varray_i, in order.\n"
              "\n"
              "Returns a list of (name, width in bits) tuples. Raises ModelAbort when\n"
              "varray_i is not an array."),
    VQ_METHOD(varray_is_clocked, "varray_is_clocked($self, varray_i)",
              "Whether the elements of the array varray_i are registers.\n"
              "\n"
              "Returns a bool. Raises ModelAbort when varray_i is not an array."),
    VQ_METHOD(varray_element_hcp, "varray_element_hcp($self, varray_i, coord, field)",
              "The component that holds field field of the element at coord (one index per\n"
              "dimension).\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError when coord does not fit the shape or\n"
              "the array has no such field; ModelAbort when varray_i is not an array."),
    VQ_METHOD(varray_read_field_hcp, "varray_read_field_hcp($self, varray_i, sel, fns, field)",
              "A signal carrying field field of the elements that sel selects.\n"
              "\n"
              "A selector list has one (kind, ints, signals) tuple per dimension:\n"
              "(\"static\", [i], []) index i; (\"dyn\", [], [s]) the index signal s; (\"cus\",\n"
              "[], [e0, e1, ...]) one 1-bit enable per index; (\"reduce\", [], []) every\n"
              "index, narrowed by the dimension's select function. fns has one entry per\n"
              "dimension, a callable or None; a \"reduce\" dimension calls its function with\n"
              "(fields_a, indices_a, fields_b, indices_b, level) for each pair it narrows,\n"
              "and the function returns (pick_a, extra_fields): a 1-bit signal choosing a,\n"
              "and (name, signal) pairs to carry along. It may call other methods of this\n"
              "arena, but not touch this array.\n"
              "\n"
              "Returns the HcpIdent of the result. Raises ValueError for a malformed\n"
              "selector, one that does not fit the array or a \"cus\" one, or a missing\n"
              "field; TypeError for a misshaped argument or function result; whatever a\n"
              "select function raises."),
    VQ_METHOD(varray_assign_hcps, "varray_assign_hcps($self, varray_i, sel, sources, expect_clocked)",
              "Assign sources to the fields of the elements that sel selects, in the open\n"
              "flow block (or at module level). sources is a list of (field name, source)\n"
              "pairs, a source being a signal or an int (a constant as wide as the field);\n"
              "a None name is allowed for a single-field array. A register array needs\n"
              "expect_clocked True, a wire array False.\n"
              "\n"
              "A selector list has one (kind, ints, signals) tuple per dimension:\n"
              "(\"static\", [i], []) index i; (\"dyn\", [], [s]) the index signal s; (\"cus\",\n"
              "[], [e0, e1, ...]) one 1-bit enable per index; (\"reduce\", [], []) every\n"
              "index, narrowed by the dimension's select function.\n"
              "\n"
              "Returns None. Raises ValueError for a malformed selector or one that does\n"
              "not fit the array, or when no source names a field; TypeError when\n"
              "expect_clocked does not match the backing, for a selector other than\n"
              "\"static\" on a wire array, or for a None name on an array of several fields.\n"
              "Sources naming no field are skipped with a UserWarning."),
    VQ_METHOD(varray_assign_v2v, "varray_assign_v2v($self, dst_i, dst_sel, src_i, src_sel, src_fns, expect_clocked)",
              "Assign a read of the array src_i (src_sel, with select functions src_fns, as\n"
              "varray_read_field_hcp) to the elements of dst_i that dst_sel selects; fields\n"
              "pair by name and width. dst_i may be src_i. expect_clocked is True for a\n"
              "register destination, False for a wire one.\n"
              "\n"
              "A selector list has one (kind, ints, signals) tuple per dimension:\n"
              "(\"static\", [i], []) index i; (\"dyn\", [], [s]) the index signal s; (\"cus\",\n"
              "[], [e0, e1, ...]) one 1-bit enable per index; (\"reduce\", [], []) every\n"
              "index, narrowed by the dimension's select function.\n"
              "\n"
              "Returns None. Raises ValueError for a malformed selector or one that does\n"
              "not fit its array, or when no field pairs; TypeError when expect_clocked\n"
              "does not match the destination's backing or for a misshaped argument;\n"
              "whatever a select function raises. Destination fields with no match are\n"
              "skipped with a UserWarning."),
    VQ_METHOD(varray_reset_field, "varray_reset_field($self, varray_i, field, value)",
              "Give field field of every element of the register array varray_i the reset\n"
              "value value: a signal, or an int (a constant as wide as the field).\n"
              "\n"
              "Returns None. Raises ValueError when the array has no such field; TypeError\n"
              "for a wire array; ModelAbort when the field already has a reset value."),
    VQ_METHOD(mk_dyn_counter, "mk_dyn_counter($self, name, width)",
              "Make a counter: a register of width bits whose next value is built up from\n"
              "increments (dyn_counter_add) and committed with dyn_counter_update.\n"
              "\n"
              "Returns its CcpIdent. Raises ValueError when width is below 1; ModelAbort\n"
              "when no module is tracked."),
    VQ_METHOD(dyn_counter_add,
              "dyn_counter_add($self, cnt_i, addend_i, addend_slice=None, enable_i=None, "
              "enable_slice=None)",
              "Add the increment addend_i (its bits addend_slice, a half-open range\n"
              "[start, stop); None means the whole signal) to the counter's current value,\n"
              "taken only while the 1-bit enable_i (or its bits enable_slice) is 1; no\n"
              "enable means always.\n"
              "\n"
              "Returns the HcpIdent of the new current value. Raises ValueError when a\n"
              "slice does not fit, the enable is not 1 bit, or a signal is a memory or a\n"
              "write port; ModelAbort when cnt_i is not a counter."),
    VQ_METHOD(dyn_counter_update, "dyn_counter_update($self, cnt_i)",
              "Assign the counter's current value (the sum of the increments added since\n"
              "the last update) to its register, in the open flow block or at module level.\n"
              "\n"
              "Returns None. Raises ValueError when nothing was added; ModelAbort when\n"
              "cnt_i is not a counter."),
    VQ_METHOD(dyn_counter_get_now, "dyn_counter_get_now($self, cnt_i)",
              "The counter's current value: the last sum of increments, or the register\n"
              "when none is pending.\n"
              "\n"
              "Returns its HcpIdent. Raises ModelAbort when cnt_i is not a counter."),
    VQ_METHOD(dyn_counter_get_reg, "dyn_counter_get_reg($self, cnt_i)",
              "The counter's register.\n"
              "\n"
              "Returns its HcpIdent. Raises ModelAbort when cnt_i is not a counter."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
