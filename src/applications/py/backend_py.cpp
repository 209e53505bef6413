// BackendVerilog: the Verilog back end as seen from Python. It takes the
// whole model out of a ModelArena object, which is left with an empty one.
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
