// BackendVerilog: the Verilog back end as seen from Python. It takes the
// whole model out of a ModelArena object, which is left with an empty one.
#include <cstdlib>
#include <string>

#include "applications/py/model_arena_py.hpp"
#include "backends/verilog/backend.hpp"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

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

// The threads that render modules: VELQUIN_EMIT_THREADS, else (unset or
// empty) the machine's cores.
unsigned emit_threads() {
  const char* setting = std::getenv("VELQUIN_EMIT_THREADS");
  if (setting == nullptr || *setting == '\0') return default_emit_threads();
  if (std::optional<unsigned> n = parse_emit_threads(setting)) return *n;
  raise_value_error(std::string("VELQUIN_EMIT_THREADS must be a whole number of at least 1, not '") + setting + "'");
}

// Holds the interpreter lock released for its lifetime, also when an abort
// unwinds through it.
class WithoutGil {
 public:
  WithoutGil() : state_(PyEval_SaveThread()) {}
  WithoutGil(const WithoutGil&) = delete;
  WithoutGil& operator=(const WithoutGil&) = delete;
  ~WithoutGil() { PyEval_RestoreThread(state_); }

 private:
  PyThreadState* state_;
};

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
  const unsigned threads = emit_threads();
  {
    // Emission touches no Python object: it reads the model this call holds
    // (the object is marked busy, so no other call reaches it), writes files
    // and progress lines, and reports failures by exception, converted once
    // the lock is back. The two strings stay alive in the caller's arguments.
    // Other Python threads run meanwhile.
    WithoutGil unlocked;
    backend.emit(output_dir, top_file_name, threads);
  }
  return none();
}

PyObject* emit_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  auto* obj = reinterpret_cast<BackendObject*>(self);
  return guarded_call("BackendVerilog", obj, *obj->backend, true, emit_args, args, nargs, kwnames, emit_body);
}

// The report's conversion to plain Python values. Keys, kind names, each
// module's name and repeated component names are made once and shared by
// every entry that holds them, and components are columns of a few lists:
// a large design has millions of components.
enum Key : uint8_t {
  kTop, kModules, kVerilogName, kFileName, kParent, kSubModules, kRegisters, kCount, kBits, kWires, kConstants,
  kExpressions, kMemories, kUpdateEvents, kPorts, kDirections, kSignals, kSignalModules, kComponents, kNames,
  kKinds, kWidths, kVerilogNames, kInput, kOutput, kKeyCount
};
constexpr std::array<const char*, kKeyCount> kKeyText = {
    "top", "modules", "verilog_name", "file_name", "parent", "sub_modules", "registers", "count", "bits", "wires",
    "constants", "expressions", "memories", "update_events", "ports", "directions", "signals", "signal_modules",
    "components", "names", "kinds", "widths", "verilog_names", "input", "output"};

class ReportWriter {
 public:
  ReportWriter() : modules_(check(PyList_New(0))) {
    for (int k = 0; k < kKeyCount; ++k) keys_[k] = check(PyUnicode_InternFromString(kKeyText[k]));
    for (int t = 0; t < kHwComponentTypeCount; ++t)
      kinds_[t] = PyRef::steal(str_of(variant_name(static_cast<HwComponentType>(t))));
  }

  void add_module(const ModuleReport& m) {
    PyRef d = dict();
    put(d, kVerilogName, PyRef::steal(module_name(m.verilog_name)));
    put(d, kFileName, PyRef::steal(str_of(m.file_name)));
    put(d, kParent, PyRef::steal(m.parent ? module_name(*m.parent) : none()));
    PyRef subs = list(m.sub_modules.size());
    for (size_t i = 0; i < m.sub_modules.size(); ++i) PyList_SET_ITEM(subs.get(), i, module_name(m.sub_modules[i]));
    put(d, kSubModules, std::move(subs));
    put(d, kRegisters, size(integer(m.registers.count), integer(m.registers.bits)));
    put(d, kWires, integer(m.wires));
    put(d, kConstants, integer(m.constants));
    put(d, kExpressions, integer(m.expressions));
    put(d, kMemories, size(integer(m.memories), wide(m.memory_bits)));
    put(d, kUpdateEvents, integer(m.update_events));
    put(d, kPorts, ports(m.ports));
    put(d, kComponents, components(m.components));
    if (PyList_Append(modules_.get(), d.get()) != 0) throw PyErrSet{};
  }

  PyRef design(VerilogName top) {
    PyRef d = dict();
    put(d, kTop, PyRef::steal(module_name(top)));
    put(d, kModules, std::move(modules_));
    return d;
  }

 private:
  PyRef components(const std::vector<ComponentReport>& cs) {
    const size_t n = cs.size();
    PyRef names = list(n), kinds = list(n), widths = list(n), verilog_names = list(n);
    for (size_t i = 0; i < n; ++i) {
      const ComponentReport& c = cs[i];
      PyList_SET_ITEM(names.get(), i, shared_name(c.name));
      PyList_SET_ITEM(kinds.get(), i, PyRef::borrow(kinds_[static_cast<size_t>(c.kind)].get()).release());
      PyList_SET_ITEM(widths.get(), i, integer(c.width).release());
      PyList_SET_ITEM(verilog_names.get(), i, c.verilog_name ? name(*c.verilog_name).release() : none());
    }
    PyRef d = dict();
    put(d, kNames, std::move(names));
    put(d, kKinds, std::move(kinds));
    put(d, kWidths, std::move(widths));
    put(d, kVerilogNames, std::move(verilog_names));
    return d;
  }

  PyRef ports(const std::vector<PortReport>& ps) {
    const size_t n = ps.size();
    PyRef names = list(n), directions = list(n), widths = list(n), signals = list(n), signal_modules = list(n);
    for (size_t i = 0; i < n; ++i) {
      const PortReport& p = ps[i];
      PyList_SET_ITEM(names.get(), i, name(p.name).release());
      PyList_SET_ITEM(directions.get(), i, PyRef::borrow(keys_[p.is_input ? kInput : kOutput].get()).release());
      PyList_SET_ITEM(widths.get(), i, integer(p.width).release());
      PyList_SET_ITEM(signals.get(), i, p.routed ? name(p.routed->signal).release() : none());
      PyList_SET_ITEM(signal_modules.get(), i, p.routed ? module_name(p.routed->module) : none());
    }
    PyRef d = dict();
    put(d, kNames, std::move(names));
    put(d, kDirections, std::move(directions));
    put(d, kWidths, std::move(widths));
    put(d, kSignals, std::move(signals));
    put(d, kSignalModules, std::move(signal_modules));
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

  // A new reference to the str of a relative name. Designs repeat names
  // from module to module; the first kNameCache distinct ones are shared.
  PyObject* shared_name(std::string_view n) {
    static constexpr size_t kNameCache = 4096;
    if (auto it = names_.find(n); it != names_.end()) return PyRef::borrow(it->second.get()).release();
    PyObject* s = str_of(n);
    if (names_.size() < kNameCache) names_.emplace(n, PyRef::borrow(s));
    return s;
  }

  // A new reference to the str of a module's name, one per module (a module
  // name's text is one name-table entry, so its address names it).
  PyObject* module_name(VerilogName n) {
    auto it = modules_by_name_.find(n.raw.data());
    if (it == modules_by_name_.end()) it = modules_by_name_.emplace(n.raw.data(), name(n)).first;
    return PyRef::borrow(it->second.get()).release();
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
  static PyRef list(size_t n) { return check(PyList_New(static_cast<Py_ssize_t>(n))); }

  void put(const PyRef& d, Key k, PyRef value) {
    if (PyDict_SetItem(d.get(), keys_[k].get(), value.get()) != 0) throw PyErrSet{};
  }

  std::array<PyRef, kKeyCount> keys_;
  std::array<PyRef, kHwComponentTypeCount> kinds_;
  // Keyed by views into the name table, which keeps every name.
  std::unordered_map<std::string_view, PyRef> names_;
  std::unordered_map<const char*, PyRef> modules_by_name_;
  PyRef modules_;
  std::string buf_;
};

// report($self)
const ArgSpec report_args{"report", {}, 0, 0};
PyObject* report_body(Args&, BackendVerilog& backend) {
  // The report makes hundreds of thousands of containers and no cycle; the
  // collector would walk the whole heap again and again meanwhile.
  struct GcPause {
    int was_enabled = PyGC_Disable();
    ~GcPause() {
      if (was_enabled) PyGC_Enable();
    }
  } gc_pause;
  ReportWriter writer;
  const std::optional<VerilogName> top = backend.report([&](const ModuleReport& m) { writer.add_module(m); });
  if (!top) {
    PyErr_SetString(PyExc_RuntimeError, "report: emit has not run");
    throw PyErrSet{};
  }
  return writer.design(*top).release();
}

PyObject* report_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  auto* obj = reinterpret_cast<BackendObject*>(self);
  return guarded_call("BackendVerilog", obj, *obj->backend, true, report_args, args, nargs, kwnames, report_body);
}

PyMethodDef backend_methods[] = {
    VQ_METHOD(emit, "emit($self, output_dir, top_file_name)",
              "Route the signals that cross module boundaries through ports and write one\n"
              "Verilog file per module into output_dir, which must exist: the top module's\n"
              "file is <top_file_name>.v, every other module's <module_verilog_name>.v.\n"
              "Prints progress lines starting \"[BackendVerilog] \".\n"
              "\n"
              "Returns None. Raises ValueError when output_dir holds NUL or top_file_name\n"
              "is empty or holds \"/\", \"\\\" or NUL; ModelAbort when no top module is set or a\n"
              "file cannot be written (files written before stay)."),
    VQ_METHOD(report, "report($self)",
              "A summary of the files the last emit wrote, in plain values ready for\n"
              "json.dumps: {'top': the top module's Verilog name, 'modules': one dict per\n"
              "module in file order (depth first, the top first)}. A module's dict holds\n"
              "'verilog_name', 'file_name', 'parent' (None for the top), 'sub_modules'\n"
              "(Verilog names), 'registers' and 'memories' ({'count', 'bits'}; registers\n"
              "include the control registers build_flow adds), the counts 'wires',\n"
              "'constants', 'expressions' and 'update_events', and 'ports' and 'components'.\n"
              "\n"
              "'ports' holds equally long lists, one entry per port in port-list order:\n"
              "'names', 'directions' ('input' or 'output'), 'widths', and 'signals' and\n"
              "'signal_modules': for a port that routing added, the Verilog names of the\n"
              "signal it carries and of the module that signal lives in (None for the top\n"
              "module's IO ports). 'components' holds equally long lists, one entry per\n"
              "component a construction call made in the module: 'names' (relative),\n"
              "'kinds' (HwComponentType names), 'widths', 'verilog_names' (None for a\n"
              "memory write port, which has no signal of its own). Columns keep the report\n"
              "of millions of components small; zip(*columns.values()) gives rows.\n"
              "\n"
              "Returns the dict. Raises RuntimeError \"report: emit has not run\" before an\n"
              "emit has finished."),
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot backend_slots[] = {
    {Py_tp_doc,
     const_cast<char*>("BackendVerilog(arena)\n--\n\n"
                       "The Verilog back end. It takes the whole model out of the ModelArena\n"
                       "arena, which is left empty as if new: read module_verilog_name and\n"
                       "hcp_verilog_name before. Usable only from the thread that made it.\n"
                       "\n"
                       "Raises TypeError when arena is not a ModelArena; RuntimeError when the\n"
                       "arena is in use by a running call; ModelAbort while an array read or\n"
                       "write of the arena is running.")},
    {Py_tp_new, reinterpret_cast<void*>(backend_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(backend_dealloc)},
    {Py_tp_methods, backend_methods},
    {0, nullptr}};

}  // namespace

PyType_Spec backend_verilog_spec = {"_velquin.BackendVerilog", sizeof(BackendObject), 0,
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, backend_slots};

}  // namespace velquin::py
