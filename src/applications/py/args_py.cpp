/*
 * Turns a Python call's arguments into native values for the method bodies. Args places positional
 * and keyword arguments into fixed slots following an ArgSpec, and raises TypeError for too many,
 * unknown, doubled or missing arguments. Its typed getters wrap a slot in a PyValue, which checks
 * the Python type and range before converting. Every failure sets a Python error and throws
 * PyErrSet, so a body stops at the first bad argument. Messages name the method, the argument and,
 * inside nested lists or tuples, an item path. A PyValue borrows both its object and the ArgSpec,
 * so it must not outlive the call.
 */
#include "applications/py/args_py.hpp"

#include "applications/py/ident_py.hpp"
#include "common/abort.hpp"
#include "model/hw_component/common/update_event.hpp"

namespace velquin::py {

void raise_value_error(const std::string& msg) {
  PyErr_SetString(PyExc_ValueError, msg.c_str());
  throw PyErrSet{};
}

// %U inserts the repr str object directly. Only the prefix needs a NUL-terminated copy.
void raise_value_error_repr(std::string_view prefix, PyObject* obj) {
  PyRef r = check(PyObject_Repr(obj));
  const std::string text(prefix);  // PyErr_Format takes no length for %s
  PyErr_Format(PyExc_ValueError, "%s%U", text.c_str(), r.get());
  throw PyErrSet{};
}

Args::Args(const ArgSpec& spec, ModuleState* st, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
    : spec_(spec), st_(st) {
  // This check comes first so the positional loop cannot write past the slots. For example, mk_arb
  // called with three values gives "mk_arb() takes at most 2 arguments (3 given)".
  if (nargs > spec.count) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %d argument%s (%zd given)", spec.func, spec.count,
                 spec.count == 1 ? "" : "s", nargs);
    throw PyErrSet{};
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) vals_[i] = args[i];
  // Under the vectorcall convention, keyword values follow the positional ones in args, and their
  // names sit in the kwnames tuple.
  Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    const char* kname = PyUnicode_AsUTF8(key);
    if (kname == nullptr) throw PyErrSet{};
    int slot = -1;
    for (int j = 0; j < spec.count; ++j)
      if (std::string_view(kname) == spec.names[j]) slot = j;
    if (slot < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%s'", spec.func, kname);
      throw PyErrSet{};
    }
    // This rejects a slot already filled by position or by an earlier keyword of the same name.
    if (vals_[slot] != nullptr) {
      PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%d)", spec.func, kname,
                   slot + 1);
      throw PyErrSet{};
    }
    vals_[slot] = args[nargs + k];
  }
  // Only the leading `required` slots are checked. Optional slots stay null, which raw and given
  // report as absent. For example, arb_set_hold without cond_i fails with "missing required
  // argument 'cond_i' (pos 2)".
  for (int j = 0; j < spec.required; ++j) {
    if (vals_[j] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %d)", spec.func, spec.names[j], j + 1);
      throw PyErrSet{};
    }
  }
}

int32_t Args::priority(int i) const { return given(i) ? i32(i) : DEFAULT_UE_PRI_USER; }

// A value equal to count already fails. With count 3, an index of 3 gives "<enum_name> index out
// of range: 3".
uint32_t Args::enum_index(int i, uint32_t count, std::string_view enum_name) const {
  uint32_t v = u32(i);
  if (v >= count) raise_value_error(cat(enum_name, " index out of range: ", v));
  return v;
}

// None counts as absent here, just as it does for a slot that was never given.
std::optional<Slice> Args::slice_opt(int i) const {
  if (!given(i)) return std::nullopt;
  return slice(i);
}

std::vector<std::pair<PyValue, PyValue>> Args::pairs(int i) const {
  std::vector<std::pair<PyValue, PyValue>> out;
  for (const PyValue& item : at(i).items()) {
    std::vector<PyValue> two = item.items(2);
    // items(2) has already rejected any entry that is not exactly two long, so both indices exist.
    out.emplace_back(std::move(two[0]), std::move(two[1]));
  }
  return out;
}

std::vector<ZyncBindSpec> Args::zync_binds(int i, int32_t default_priority) const {
  std::vector<ZyncBindSpec> out;
  for (const PyValue& item : at(i).items()) {
    const std::vector<PyValue> f = item.items(4);
    // Field 0 is the arbiter, field 1 the priority (None means default_priority), field 2 auto_ack
    // and field 3 an optional condition.
    ZyncBindSpec b{f[0].ccp(), f[1].is_none() ? default_priority : f[1].i32(), f[2].boolean(), std::nullopt};
    if (!f[3].is_none()) b.cond_i = f[3].hcp();
    out.push_back(b);
  }
  return out;
}

// ---- PyValue ----

void PyValue::fail(PyObject* exc_type, std::string_view what) const {
  const std::string where = path_.empty() ? std::string() : cat(" item ", path_);
  PyErr_SetString(exc_type, cat(spec_->func, "() argument '", spec_->names[arg_], "'", where, " ", what).c_str());
  throw PyErrSet{};
}

void PyValue::type_error(std::string_view expected) const {
  fail(PyExc_TypeError, cat("must be ", expected, ", not ", Py_TYPE(obj_)->tp_name));
}

std::string_view PyValue::str() const {
  if (!PyUnicode_Check(obj_)) type_error("str");
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize(obj_, &n);
  if (s == nullptr) throw PyErrSet{};
  return std::string_view(s, static_cast<size_t>(n));
}

bool PyValue::boolean() const {
  if (!PyBool_Check(obj_)) type_error("bool");
  return obj_ == Py_True;
}

template <class T>
T PyValue::int_in_range(long long lo, unsigned long long hi) const {
  // Values are read as long long. For u32, 4294967296 has no overflow but exceeds hi, so it raises
  // OverflowError. For u64, 2**64-1 overflows long long, so it is read again as unsigned. The test
  // v < 0 skips the unsigned comparison for negatives that already passed the lo check.
  if (!PyLong_Check(obj_)) type_error("int");
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(obj_, &overflow);
  // A result of -1 is an error only when a Python exception is pending, because -1 is also a valid
  // value.
  if (v == -1 && PyErr_Occurred()) throw PyErrSet{};
  if (overflow == 0 && v >= lo && (v < 0 || static_cast<unsigned long long>(v) <= hi)) return static_cast<T>(v);
  if (overflow > 0 && hi == UINT64_MAX) {
    unsigned long long u = PyLong_AsUnsignedLongLong(obj_);
    if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return static_cast<T>(u);
    // The conversion error is cleared so that the OverflowError raised by fail replaces it.
    PyErr_Clear();
  }
  fail(PyExc_OverflowError, "out of range");
}

int32_t PyValue::i32() const { return int_in_range<int32_t>(INT32_MIN, INT32_MAX); }
uint32_t PyValue::u32() const { return int_in_range<uint32_t>(0, UINT32_MAX); }
int64_t PyValue::i64() const { return int_in_range<int64_t>(INT64_MIN, INT64_MAX); }
uint64_t PyValue::u64() const { return int_in_range<uint64_t>(0, UINT64_MAX); }

template <class T>
T PyValue::ident(PyTypeObject* type, std::string_view expected) const {
  // The type must match exactly, so subclasses are rejected. The identifier value is then read out
  // of the IdentObject.
  if (Py_TYPE(obj_) != type) type_error(expected);
  return reinterpret_cast<IdentObject<T>*>(obj_)->value;
}

HcpIdent PyValue::hcp() const { return ident<HcpIdent>(st_->hcp_ident_type, "HcpIdent"); }
CcpIdent PyValue::ccp() const { return ident<CcpIdent>(st_->ccp_ident_type, "CcpIdent"); }
FlowBlockIdent PyValue::flow_block() const {
  return ident<FlowBlockIdent>(st_->flow_block_ident_type, "FlowBlockIdent");
}
ModuleIdent PyValue::module() const { return ident<ModuleIdent>(st_->module_ident_type, "ModuleIdent"); }
Slice PyValue::slice() const { return ident<Slice>(st_->slice_type, "Slice"); }

std::vector<PyValue> PyValue::items() const {
  // The PySequence_Fast macros read lists and tuples in place. That is why only these two types
  // are accepted.
  if (!PyList_Check(obj_) && !PyTuple_Check(obj_)) type_error("list or tuple");
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(obj_);
  PyObject** objs = PySequence_Fast_ITEMS(obj_);
  std::vector<PyValue> out;
  out.reserve(static_cast<size_t>(n));
  // Each item extends its parent's path, so the second field of the third item reports as
  // "[2][1]".
  for (Py_ssize_t k = 0; k < n; ++k) out.emplace_back(*spec_, st_, arg_, objs[k], cat(path_, "[", k, "]"));
  return out;
}

std::vector<PyValue> PyValue::items(size_t n) const {
  std::vector<PyValue> out = items();
  if (out.size() != n) fail(PyExc_TypeError, cat("must hold ", n, " items, not ", out.size()));
  return out;
}

}  // namespace velquin::py
