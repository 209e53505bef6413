// BackendVerilog: the Verilog back end as seen from Python. It takes the
// whole model out of a ModelArena object, which is left with an empty one.
#include "applications/py/model_arena_py.hpp"
#include "backends/verilog/backend.hpp"

#include <array>
#include <optional>
#include <string>

namespace velquin::py {
namespace {

struct BackendObject {
  PyObject_HEAD
  BackendVerilog* backend;
  unsigned long owner_thread;
  bool busy;
};

PyObject* backend_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  ModuleState* st = state_of_type(type);
  if (st == nullptr) return nullptr;
  static const char* kwlist[] = {"arena", nullptr};
  PyObject* arena = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:BackendVerilog", const_cast<char**>(kwlist), &arena))
    return nullptr;
  if (Py_TYPE(arena) != st->model_arena_type)
    return PyErr_Format(PyExc_TypeError, "BackendVerilog() argument 'arena' must be ModelArena, not %s",
                        Py_TYPE(arena)->tp_name);
  auto* source = reinterpret_cast<ArenaObject*>(arena);
  if (!check_usable("ModelArena", source->owner_thread, source->busy)) return nullptr;
  try {
    // A running Varray read holds arrays outside the model: moving the model
    // now would lose them.
    source->model->require_no_varray_op();
  } catch (const ModelAbort& e) {
    raise_abort(st, e);
    return nullptr;
  }
  PyRef self = PyRef::steal(type->tp_alloc(type, 0));
  if (!self) return nullptr;
  auto* obj = reinterpret_cast<BackendObject*>(self.get());
  try {
    // The model is moved only once the backend's storage exists; the arena
    // object then starts over with an empty model, as if newly made.
    obj->backend = new BackendVerilog(std::move(*source->model));
    *source->model = ModelArena();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  }
  obj->owner_thread = PyThread_get_thread_ident();
  obj->busy = false;
  return self.release();
}

void backend_dealloc(PyObject* self) {
  auto* obj = reinterpret_cast<BackendObject*>(self);
  PyTypeObject* tp = Py_TYPE(self);
  release_native("BackendVerilog", obj->backend, obj->owner_thread);
  tp->tp_free(self);
  Py_DECREF(tp);
}

// emit($self, output_dir, top_file_name)
const ArgSpec emit_args{"emit", {"output_dir", "top_file_name"}, 2, 2};
PyObject* emit_body(Args& a, BackendVerilog& backend) {
  std::string_view output_dir = a.str(0);
  std::string_view top_file_name = a.str(1);
  // The system call would stop at a NUL, and a separator would put the top
  // file outside the directory (or next to a module's file).
  if (output_dir.find('\0') != std::string_view::npos)
    raise_value_error_repr("output_dir must not contain NUL: ", a.raw(0));
  if (top_file_name.empty() || top_file_name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    raise_value_error_repr("top_file_name must be a non-empty file name without a path separator or NUL: ",
                           a.raw(1));
  backend.emit(output_dir, top_file_name);
  return none();
}

PyObject* emit_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  auto* obj = reinterpret_cast<BackendObject*>(self);
  return guarded_call("BackendVerilog", obj, *obj->backend, true, emit_args, args, nargs, kwnames, emit_body);
}

// The report's conversion to plain Python values. Keys, kind names and each
// module's name are made once and shared by every entry that holds them: a
// large design has millions of component entries.
enum Key : uint8_t {
  kTop, kModules, kVerilogName, kFileName, kParent, kSubModules, kRegisters, kCount, kBits, kWires, kConstants,
  kExpressions, kMemories, kUpdateEvents, kPorts, kName, kDirection, kWidth, kRouted, kSignal, kModule,
  kComponents, kKind, kInput, kOutput, kKeyCount
};
constexpr std::array<const char*, kKeyCount> kKeyText = {
    "top", "modules", "verilog_name", "file_name", "parent", "sub_modules", "registers", "count", "bits", "wires",
    "constants", "expressions", "memories", "update_events", "ports", "name", "direction", "width", "routed",
    "signal", "module", "components", "kind", "input", "output"};

class ReportWriter {
 public:
  ReportWriter() {
    for (int k = 0; k < kKeyCount; ++k) keys_[k] = check(PyUnicode_InternFromString(kKeyText[k]));
    for (int t = 0; t < kHwComponentTypeCount; ++t)
      kinds_[t] = PyRef::steal(str_of(variant_name(static_cast<HwComponentType>(t))));
  }

  PyRef design(const DesignReport& r) {
    PyRef d = dict();
    put(d, kTop, name(r.top));
    PyRef modules = check(PyList_New(static_cast<Py_ssize_t>(r.modules.size())));
    for (size_t i = 0; i < r.modules.size(); ++i) PyList_SET_ITEM(modules.get(), i, module(r.modules[i]).release());
    put(d, kModules, std::move(modules));
    return d;
  }

 private:
  PyRef module(const ModuleReport& m) {
    PyRef d = dict();
    PyRef own_name = name(m.verilog_name);
    put(d, kVerilogName, PyRef::borrow(own_name.get()));
    put(d, kFileName, PyRef::steal(str_of(m.file_name)));
    put(d, kParent, m.parent ? name(*m.parent) : PyRef::steal(none()));
    PyRef subs = check(PyList_New(static_cast<Py_ssize_t>(m.sub_modules.size())));
    for (size_t i = 0; i < m.sub_modules.size(); ++i) PyList_SET_ITEM(subs.get(), i, name(m.sub_modules[i]).release());
    put(d, kSubModules, std::move(subs));
    put(d, kRegisters, size(integer(m.registers.count), integer(m.registers.bits)));
    put(d, kWires, integer(m.wires));
    put(d, kConstants, integer(m.constants));
    put(d, kExpressions, integer(m.expressions));
    put(d, kMemories, size(integer(m.memories), wide(m.memory_bits)));
    put(d, kUpdateEvents, integer(m.update_events));
    PyRef ports = check(PyList_New(static_cast<Py_ssize_t>(m.ports.size())));
    for (size_t i = 0; i < m.ports.size(); ++i) PyList_SET_ITEM(ports.get(), i, port(m.ports[i]).release());
    put(d, kPorts, std::move(ports));
    PyRef comps = check(PyList_New(static_cast<Py_ssize_t>(m.components.size())));
    for (size_t i = 0; i < m.components.size(); ++i)
      PyList_SET_ITEM(comps.get(), i, component(m.components[i], own_name.get()).release());
    put(d, kComponents, std::move(comps));
    return d;
  }

  PyRef port(const PortReport& p) {
    PyRef d = dict();
    put(d, kName, name(p.name));
    put(d, kDirection, PyRef::borrow(keys_[p.is_input ? kInput : kOutput].get()));
    put(d, kWidth, integer(p.width));
    if (p.routed) {
      PyRef origin = dict();
      put(origin, kSignal, name(p.routed->signal));
      put(origin, kModule, name(p.routed->module));
      put(d, kRouted, std::move(origin));
    } else {
      put(d, kRouted, PyRef::steal(none()));
    }
    return d;
  }

  PyRef component(const ComponentReport& c, PyObject* module_name) {
    PyRef d = dict();
    put(d, kName, PyRef::steal(str_of(c.name)));
    put(d, kKind, PyRef::borrow(kinds_[static_cast<size_t>(c.kind)].get()));
    put(d, kWidth, integer(c.width));
    put(d, kVerilogName, c.verilog_name ? name(*c.verilog_name) : PyRef::steal(none()));
    put(d, kModule, PyRef::borrow(module_name));
    return d;
  }

  PyRef size(PyRef count, PyRef bits) {
    PyRef d = dict();
    put(d, kCount, std::move(count));
    put(d, kBits, std::move(bits));
    return d;
  }

  PyRef name(VerilogName n) {
    buf_.clear();
    n.append_to(buf_);
    return PyRef::steal(str_of(buf_));
  }

  static PyRef integer(uint64_t v) { return check(PyLong_FromUnsignedLongLong(v)); }

  // Most significant limb first: value = value << 64 | limb.
  static PyRef wide(const WideCount& w) {
    PyRef value = integer(0);
    PyRef shift = integer(64);
    for (auto it = w.limbs.rbegin(); it != w.limbs.rend(); ++it) {
      PyRef shifted = check(PyNumber_Lshift(value.get(), shift.get()));
      value = check(PyNumber_Or(shifted.get(), integer(*it).get()));
    }
    return value;
  }

  static PyRef dict() { return check(PyDict_New()); }

  void put(const PyRef& d, Key k, PyRef value) {
    if (PyDict_SetItem(d.get(), keys_[k].get(), value.get()) != 0) throw PyErrSet{};
  }

  std::array<PyRef, kKeyCount> keys_;
  std::array<PyRef, kHwComponentTypeCount> kinds_;
  std::string buf_;
};

// report($self)
const ArgSpec report_args{"report", {}, 0, 0};
PyObject* report_body(Args&, BackendVerilog& backend) {
  std::optional<DesignReport> r = backend.report();
  if (!r) {
    PyErr_SetString(PyExc_RuntimeError, "report: emit has not run");
    throw PyErrSet{};
  }
  return ReportWriter().design(*r).release();
}

PyObject* report_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  auto* obj = reinterpret_cast<BackendObject*>(self);
  return guarded_call("BackendVerilog", obj, *obj->backend, true, report_args, args, nargs, kwnames, report_body);
}

PyMethodDef backend_methods[] = {
    VQ_METHOD(emit, "emit($self, output_dir, top_file_name)",
              "Route signals across modules (once per model) and write one Verilog file per module into the "
              "existing directory output_dir; the top module's file is named top_file_name.v."),
    VQ_METHOD(report, "report($self)",
              "A summary of the files the last emit wrote, in plain values ready for json.dumps. Raises "
              "RuntimeError before an emit has finished.\n\n"
              "{'top': the top module's Verilog name, 'modules': one dict per module in file order (depth first, "
              "the top first): {'verilog_name', 'file_name', 'parent' (None for the top), 'sub_modules' (Verilog "
              "names), 'registers': {'count', 'bits'} (control registers included), 'wires', 'constants', "
              "'expressions', 'memories': {'count', 'bits'}, 'update_events' (the events in the update pools of "
              "the module's components), 'ports': [{'name', 'direction' ('input' or 'output'), 'width', 'routed'}] "
              "in port-list order, where 'routed' is None for a top-level IO port, else {'signal', 'module'}: the "
              "Verilog names of the signal the port carries and of the module it lives in, 'components': "
              "[{'name' (relative), 'kind' (a HwComponentType name), 'width', 'verilog_name' (None for a memory "
              "write element, which has no signal of its own), 'module'}] for every component a construction call "
              "made}}."),
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot backend_slots[] = {
    {Py_tp_doc, const_cast<char*>("BackendVerilog(arena)\n--\n\nVerilog back end; takes the model out of the arena.")},
    {Py_tp_new, reinterpret_cast<void*>(backend_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(backend_dealloc)},
    {Py_tp_methods, backend_methods},
    {0, nullptr}};

}  // namespace

PyType_Spec backend_verilog_spec = {"_velquin.BackendVerilog", sizeof(BackendObject), 0,
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, backend_slots};

}  // namespace velquin::py
