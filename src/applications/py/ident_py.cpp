/*
 * Defines the Python value types HcpIdent, CcpIdent, FlowBlockIdent, ModuleIdent and Slice. Each
 * object is an IdentObject<T> that holds one copy of the C++ value and is described by a
 * PyType_Spec slot table. wrap_as allocates an object of a given type and copies the value into
 * it. The public wrap overloads take that type from ModuleState, so those types must be stored
 * there before any wrap call. The getters read the stored value and return Python ints, bools or
 * kind strings. Only Slice can be constructed from Python; the other four are flagged against
 * instantiation.
 */
#include "applications/py/ident_py.hpp"

#include <string>

#include "applications/py/args_py.hpp"
#include "common/abort.hpp"

namespace velquin::py {
namespace {

template <class T>
PyObject* wrap_as(PyTypeObject* type, const T& v) {
  // PyObject_New sets the reference count and type without initializing the value field. For a
  // heap type it also takes a reference on the type, which ident_dealloc gives back.
  auto* o = PyObject_New(IdentObject<T>, type);
  // Allocation failure leaves MemoryError set, and PyErrSet tells the caller that a Python error
  // is already pending.
  if (o == nullptr) throw PyErrSet{};
  o->value = v;  // identifiers and slices are trivially copyable
  return reinterpret_cast<PyObject*>(o);
}

template <class T>
const T& value_of(PyObject* self) {
  // This cast assumes self really is an IdentObject<T>. The getters for each T are installed only
  // on the type built from the matching slot table.
  return reinterpret_cast<IdentObject<T>*>(self)->value;
}

template <class T>
void ident_dealloc(PyObject* self) {
  // The type is read before the memory is freed, and the reference that PyObject_New took on it is
  // released only afterwards.
  PyTypeObject* tp = Py_TYPE(self);
  PyObject_Free(self);
  Py_DECREF(tp);
}

// Builds a str from the view's bytes and length, with no terminating null needed. A null result,
// with the error set, is handed back to the caller.
PyObject* str_of(std::string_view s) { return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())); }

template <class T>
PyObject* get_global_id(PyObject* self, void*) {
  // Converted as unsigned long long so the full unsigned range of the id is kept.
  return PyLong_FromUnsignedLongLong(value_of<T>(self).ident_base.global_id);
}

// HcpIdent
PyObject* hcp_hw_type(PyObject* self, void*) { return str_of(kind_text(value_of<HcpIdent>(self).hw_type)); }
PyObject* hcp_sensitive_type(PyObject* self, void*) {
  return str_of(sensitive_text(value_of<HcpIdent>(self).sensitive_type));
}
PyObject* hcp_clocked(PyObject* self, void*) {
  // Only SensitiveType::Clocked gives True; the combinational and read-only kinds both give False.
  return PyBool_FromLong(value_of<HcpIdent>(self).sensitive_type == SensitiveType::Clocked);
}
PyObject* hcp_repr(PyObject* self) {
  const HcpIdent& v = value_of<HcpIdent>(self);
  return str_of(cat("HcpIdent(global_id=", v.ident_base.global_id, ", hw_type=", kind_text(v.hw_type), ")"));
}
// Every setter entry is null, so these attributes are read-only from Python.
PyGetSetDef hcp_getset[] = {
    {"global_id", get_global_id<HcpIdent>, nullptr, "Unique number of the component.", nullptr},
    {"hw_type", hcp_hw_type, nullptr, "Kind text, e.g. \"REG\".", nullptr},
    {"sensitive_type", hcp_sensitive_type, nullptr, "\"clocked\", \"combinational\" or \"read_only\".", nullptr},
    {"clocked", hcp_clocked, nullptr, "True for clocked components.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};
PyType_Slot hcp_slots[] = {
    {Py_tp_doc, const_cast<char*>("Identifier of a hardware component: a register, wire, constant, expression,\n"
                                  "memory, memory port or control register. Returned by ModelArena methods,\n"
                                  "never made directly; it is a copy, compared by identity, not by value.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(ident_dealloc<HcpIdent>)},
    {Py_tp_repr, reinterpret_cast<void*>(hcp_repr)},
    {Py_tp_getset, hcp_getset},
    {0, nullptr}};

// CcpIdent
PyObject* ccp_type(PyObject* self, void*) { return str_of(kind_text(value_of<CcpIdent>(self).ccp_type)); }
PyObject* ccp_repr(PyObject* self) {
  const CcpIdent& v = value_of<CcpIdent>(self);
  return str_of(cat("CcpIdent(global_id=", v.ident_base.global_id, ", ccp_type=", kind_text(v.ccp_type), ")"));
}
PyGetSetDef ccp_getset[] = {
    {"global_id", get_global_id<CcpIdent>, nullptr, "Unique number of the complex component.", nullptr},
    {"ccp_type", ccp_type, nullptr, "\"ARB\", \"VARRAY\" or \"DCNT\".", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};
PyType_Slot ccp_slots[] = {
    {Py_tp_doc, const_cast<char*>("Identifier of a complex component: an arbiter (mk_arb), an array\n"
                                  "(mk_varray) or a dynamic counter (mk_dyn_counter). Returned by those\n"
                                  "methods, never made directly.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(ident_dealloc<CcpIdent>)},
    {Py_tp_repr, reinterpret_cast<void*>(ccp_repr)},
    {Py_tp_getset, ccp_getset},
    {0, nullptr}};

// FlowBlockIdent
PyObject* fb_type(PyObject* self, void*) { return str_of(kind_text(value_of<FlowBlockIdent>(self).block_type)); }
PyObject* fb_repr(PyObject* self) {
  const FlowBlockIdent& v = value_of<FlowBlockIdent>(self);
  return str_of(
      cat("FlowBlockIdent(global_id=", v.ident_base.global_id, ", block_type=", kind_text(v.block_type), ")"));
}
PyGetSetDef fb_getset[] = {
    {"global_id", get_global_id<FlowBlockIdent>, nullptr, "Unique number of the flow block.", nullptr},
    {"block_type", fb_type, nullptr, "Kind text, e.g. \"SEQUENTIAL\".", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};
PyType_Slot fb_slots[] = {
    {Py_tp_doc, const_cast<char*>("Identifier of a flow block, returned by the mk_flow_block_* methods and\n"
                                  "passed to initialize_flow_block and finalize_flow_block. Never made\n"
                                  "directly.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(ident_dealloc<FlowBlockIdent>)},
    {Py_tp_repr, reinterpret_cast<void*>(fb_repr)},
    {Py_tp_getset, fb_getset},
    {0, nullptr}};

// ModuleIdent
PyObject* mod_depth(PyObject* self, void*) { return PyLong_FromUnsignedLong(value_of<ModuleIdent>(self).depth_level); }
PyObject* mod_repr(PyObject* self) {
  const ModuleIdent& v = value_of<ModuleIdent>(self);
  return str_of(cat("ModuleIdent(global_id=", v.ident_base.global_id, ", depth_level=", v.depth_level, ")"));
}
PyGetSetDef mod_getset[] = {
    {"global_id", get_global_id<ModuleIdent>, nullptr, "Unique number of the module.", nullptr},
    {"depth_level", mod_depth, nullptr, "Depth of the module in the module tree.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};
PyType_Slot mod_slots[] = {
    {Py_tp_doc, const_cast<char*>("Identifier of a module, returned by mk_module. Never made directly.")},
    {Py_tp_dealloc, reinterpret_cast<void*>(ident_dealloc<ModuleIdent>)},
    {Py_tp_repr, reinterpret_cast<void*>(mod_repr)},
    {Py_tp_getset, mod_getset},
    {0, nullptr}};

// Slice
PyObject* slice_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  // The counts 2 and 0 make both bounds optional, by position or by keyword.
  static const ArgSpec spec{"Slice", {"start", "stop"}, 2, 0};
  try {
    // Lay the call out as a vectorcall so that the shared parser applies.
    PyObject* vals[kMaxArgs] = {};
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    // Too many positional arguments: the parser refuses them, naming how many were given.
    if (nargs > spec.count) Args(spec, state_of_type(type), &PyTuple_GET_ITEM(args, 0), nargs, nullptr);
    for (Py_ssize_t i = 0; i < nargs; ++i) vals[i] = PyTuple_GET_ITEM(args, i);
    PyRef kwnames;
    // CPython passes a null or empty kwargs when the call has no keywords.
    if (kwargs != nullptr && PyDict_GET_SIZE(kwargs) > 0) {
      Py_ssize_t nkw = PyDict_GET_SIZE(kwargs);
      // Keeps nargs + nkw within the kMaxArgs entries of vals.
      if (nargs + nkw > kMaxArgs) nkw = kMaxArgs - nargs;
      // kwnames owns the new tuple and releases it when slice_new returns.
      kwnames = check(PyTuple_New(nkw));
      Py_ssize_t pos = 0, k = 0;
      PyObject *key, *value;
      // PyDict_Next yields borrowed references. The key is increfed because PyTuple_SET_ITEM
      // steals one. The value stays borrowed in vals, which the kwargs dict keeps alive for the
      // call.
      while (k < nkw && PyDict_Next(kwargs, &pos, &key, &value)) {
        Py_INCREF(key);
        PyTuple_SET_ITEM(kwnames.get(), k, key);
        vals[nargs + k] = value;
        ++k;
      }
    }
    Args a(spec, state_of_type(type), vals, nargs, kwnames.get());
    // An omitted bound becomes -1. For example, Slice(stop=4) holds start -1 and stop 4, which
    // fails is_valid and so means the whole signal.
    Slice s{a.raw(0) ? a.i32(0) : -1, a.raw(1) ? a.i32(1) : -1};
    return wrap_as(type, s);
  } catch (const PyErrSet&) {
    return nullptr;
  }
}
PyObject* slice_start(PyObject* self, void*) { return PyLong_FromLong(value_of<Slice>(self).start); }
PyObject* slice_stop(PyObject* self, void*) { return PyLong_FromLong(value_of<Slice>(self).stop); }
// The difference is taken in 64 bits, so Slice(-2147483648, 2147483647) reports 4294967295 instead
// of overflowing 32 bits.
PyObject* slice_size(PyObject* self, void*) {
  const Slice& v = value_of<Slice>(self);
  return PyLong_FromLongLong(static_cast<int64_t>(v.stop) - v.start);  // exact, as Python subtracts
}
// With METH_NOARGS the second argument is always null.
PyObject* slice_is_valid(PyObject* self, PyObject*) { return PyBool_FromLong(value_of<Slice>(self).is_valid()); }
PyObject* slice_repr(PyObject* self) {
  const Slice& v = value_of<Slice>(self);
  return str_of(cat("Slice(start=", v.start, ", stop=", v.stop, ")"));
}
PyGetSetDef slice_getset[] = {
    {"start", slice_start, nullptr, "Lowest bit included.", nullptr},
    {"stop", slice_stop, nullptr, "First bit not included.", nullptr},
    {"size", slice_size, nullptr, "stop - start.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};
PyMethodDef slice_methods[] = {
    {"is_valid", slice_is_valid, METH_NOARGS,
     "is_valid($self)\n--\n\n"
     "Whether the slice is a bit range: start >= 0 and start < stop. A method\n"
     "given an invalid slice takes the whole signal.\n"
     "\n"
     "Returns a bool."},
    {nullptr, nullptr, 0, nullptr}};
PyType_Slot slice_slots[] = {
    {Py_tp_doc,
     const_cast<char*>("Slice(start=..., stop=...)\n--\n\n"
                       "Half-open bit range [start, stop) of a signal: Slice(0, 4) is bits 0 to 3.\n"
                       "An omitted bound is -1. Where a method takes a slice, one that is not\n"
                       "valid (see is_valid), such as Slice(), means the whole signal.\n"
                       "\n"
                       "Raises TypeError for a bound that is not an int, OverflowError for one\n"
                       "outside 32 bits.")},
    {Py_tp_new, reinterpret_cast<void*>(slice_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(ident_dealloc<Slice>)},
    {Py_tp_repr, reinterpret_cast<void*>(slice_repr)},
    {Py_tp_getset, slice_getset},
    {Py_tp_methods, slice_methods},
    {0, nullptr}};

// The immutable-type flag blocks setting attributes on the type. Disallowing instantiation stops
// Python code from calling HcpIdent() and the like, so these objects come only from wrap. Without
// Py_TPFLAGS_BASETYPE none of them can be subclassed.
constexpr unsigned kValueFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION;

}  // namespace

PyType_Spec hcp_ident_spec = {"_velquin.HcpIdent", sizeof(IdentObject<HcpIdent>), 0, kValueFlags, hcp_slots};
PyType_Spec ccp_ident_spec = {"_velquin.CcpIdent", sizeof(IdentObject<CcpIdent>), 0, kValueFlags, ccp_slots};
PyType_Spec flow_block_ident_spec = {"_velquin.FlowBlockIdent", sizeof(IdentObject<FlowBlockIdent>), 0, kValueFlags,
                                     fb_slots};
PyType_Spec module_ident_spec = {"_velquin.ModuleIdent", sizeof(IdentObject<ModuleIdent>), 0, kValueFlags, mod_slots};
// Slice leaves out the no-instantiation flag so that its Py_tp_new, slice_new, can run.
PyType_Spec slice_spec = {"_velquin.Slice", sizeof(IdentObject<Slice>), 0,
                          Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, slice_slots};

// Each overload takes its type object from the module state, so the state must already hold the
// created types.
PyObject* wrap(ModuleState* st, const HcpIdent& v) { return wrap_as(st->hcp_ident_type, v); }
PyObject* wrap(ModuleState* st, const CcpIdent& v) { return wrap_as(st->ccp_ident_type, v); }
PyObject* wrap(ModuleState* st, const FlowBlockIdent& v) { return wrap_as(st->flow_block_ident_type, v); }
PyObject* wrap(ModuleState* st, const ModuleIdent& v) { return wrap_as(st->module_ident_type, v); }
PyObject* wrap(ModuleState* st, const Slice& v) { return wrap_as(st->slice_type, v); }

}  // namespace velquin::py
