// BackendVerilog: the Verilog back end as seen from Python. It takes the
// whole model out of a ModelArena object, which is left with an empty one.
#include <cstdlib>
#include <string>

#include "applications/py/model_arena_py.hpp"
#include "backends/verilog/backend.hpp"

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

PyMethodDef backend_methods[] = {
    VQ_METHOD(emit, "emit($self, output_dir, top_file_name)",
              "Route signals across modules (once per model) and write one Verilog file per module into the "
              "existing directory output_dir; the top module's file is named top_file_name.v."),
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
