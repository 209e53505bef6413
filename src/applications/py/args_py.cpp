#include "applications/py/args_py.hpp"

#include "applications/py/ident_py.hpp"
#include "common/abort.hpp"

namespace velquin::py {

void raise_value_error(const std::string& msg) {
  PyErr_SetString(PyExc_ValueError, msg.c_str());
  throw PyErrSet{};
}

void raise_value_error_repr(std::string_view prefix, PyObject* obj) {
  PyRef r = check(PyObject_Repr(obj));
  const std::string text(prefix);  // PyErr_Format takes no length for %s
  PyErr_Format(PyExc_ValueError, "%s%U", text.c_str(), r.get());
  throw PyErrSet{};
}

Args::Args(const ArgSpec& spec, ModuleState* st, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
    : spec_(spec), st_(st) {
  if (nargs > spec.count) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %d argument%s (%zd given)", spec.func, spec.count,
                 spec.count == 1 ? "" : "s", nargs);
    throw PyErrSet{};
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) vals_[i] = args[i];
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
    if (vals_[slot] != nullptr) {
      PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%d)", spec.func, kname,
                   slot + 1);
      throw PyErrSet{};
    }
    vals_[slot] = args[nargs + k];
  }
  for (int j = 0; j < spec.required; ++j) {
    if (vals_[j] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %d)", spec.func, spec.names[j], j + 1);
      throw PyErrSet{};
    }
  }
}

void Args::type_error(int i, std::string_view expected) const {
  PyErr_SetString(PyExc_TypeError, cat(spec_.func, "() argument '", spec_.names[i], "' must be ", expected, ", not ",
                                       Py_TYPE(vals_[i])->tp_name)
                                       .c_str());
  throw PyErrSet{};
}

std::string_view Args::str(int i) const {
  PyObject* o = vals_[i];
  if (!PyUnicode_Check(o)) type_error(i, "str");
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize(o, &n);
  if (s == nullptr) throw PyErrSet{};
  return std::string_view(s, static_cast<size_t>(n));
}

bool Args::boolean(int i) const {
  PyObject* o = vals_[i];
  if (!PyBool_Check(o)) type_error(i, "bool");
  return o == Py_True;
}

namespace {
// Converts with an out-of-range error that names the argument.
template <class T>
T int_in_range(const Args& a, const ArgSpec& spec, int i, PyObject* o, long long lo, unsigned long long hi) {
  if (!PyLong_Check(o)) a.type_error(i, "int");
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
  if (v == -1 && PyErr_Occurred()) throw PyErrSet{};
  if (overflow == 0 && v >= lo && (v < 0 || static_cast<unsigned long long>(v) <= hi)) return static_cast<T>(v);
  if (overflow > 0 && hi == UINT64_MAX) {
    unsigned long long u = PyLong_AsUnsignedLongLong(o);
    if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return static_cast<T>(u);
    PyErr_Clear();
  }
  PyErr_Format(PyExc_OverflowError, "%s() argument '%s' out of range", spec.func, spec.names[i]);
  throw PyErrSet{};
}
}  // namespace

int32_t Args::i32(int i) const { return int_in_range<int32_t>(*this, spec_, i, vals_[i], INT32_MIN, INT32_MAX); }
uint32_t Args::u32(int i) const { return int_in_range<uint32_t>(*this, spec_, i, vals_[i], 0, UINT32_MAX); }
uint64_t Args::u64(int i) const { return int_in_range<uint64_t>(*this, spec_, i, vals_[i], 0, UINT64_MAX); }

uint32_t Args::enum_index(int i, uint32_t count, std::string_view enum_name) const {
  uint32_t v = u32(i);
  if (v >= count) raise_value_error(cat(enum_name, " index out of range: ", v));
  return v;
}

HcpIdent Args::hcp(int i) const {
  if (Py_TYPE(vals_[i]) != st_->hcp_ident_type) type_error(i, "HcpIdent");
  return reinterpret_cast<IdentObject<HcpIdent>*>(vals_[i])->value;
}
CcpIdent Args::ccp(int i) const {
  if (Py_TYPE(vals_[i]) != st_->ccp_ident_type) type_error(i, "CcpIdent");
  return reinterpret_cast<IdentObject<CcpIdent>*>(vals_[i])->value;
}
FlowBlockIdent Args::flow_block(int i) const {
  if (Py_TYPE(vals_[i]) != st_->flow_block_ident_type) type_error(i, "FlowBlockIdent");
  return reinterpret_cast<IdentObject<FlowBlockIdent>*>(vals_[i])->value;
}
ModuleIdent Args::module(int i) const {
  if (Py_TYPE(vals_[i]) != st_->module_ident_type) type_error(i, "ModuleIdent");
  return reinterpret_cast<IdentObject<ModuleIdent>*>(vals_[i])->value;
}
Slice Args::slice(int i) const {
  if (Py_TYPE(vals_[i]) != st_->slice_type) type_error(i, "Slice");
  return reinterpret_cast<IdentObject<Slice>*>(vals_[i])->value;
}
std::optional<Slice> Args::slice_opt(int i) const {
  if (!given(i)) return std::nullopt;
  return slice(i);
}

}  // namespace velquin::py
