#pragma once
// The Python ModelArena object and the guard every one of its methods runs in.

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "applications/py/args_py.hpp"
#include "common/abort.hpp"
#include "model/model_arena.hpp"

namespace velquin::py {

struct ArenaObject {
  PyObject_HEAD
  ModelArena* model;
  unsigned long owner_thread;
  bool busy;
};

// Reports an abort on stderr and raises the module's abort type.
void raise_abort(ModuleState* st, const ModelAbort& e);

// Whether an object bound to its creating thread and used by one call at a
// time may be used now; sets the Python error when not. `cls` names the class.
bool check_usable(const char* cls, unsigned long owner_thread, bool busy);

// Runs `body(args, target)` on the object's creating thread and turns C++
// failures into Python exceptions. With `hold`, the call has the object's
// exclusive use from the end of argument conversion to its return; without,
// the body takes it itself for each step. This is the one exception guard of
// every entry point of ModelArena and BackendVerilog.
template <class Obj, class Target, class Body>
PyObject* guarded_call(const char* cls, Obj* obj, Target& target, bool hold, const ArgSpec& spec,
                       PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Body&& body) {
  ModuleState* st = state_of_type(Py_TYPE(obj));
  if (st == nullptr) return nullptr;
  if (!check_usable(cls, obj->owner_thread, obj->busy)) return nullptr;
  try {
    Args a(spec, st, args, nargs, kwnames);
    obj->busy = hold;
    struct Release {
      Obj* o;
      ~Release() { o->busy = false; }
    } release{obj};
    return body(a, target);
  } catch (const PyErrSet&) {
    return nullptr;
  } catch (const ModelAbort& e) {
    raise_abort(st, e);
    return nullptr;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return nullptr;
  } catch (const std::exception& e) {
    // Any other C++ failure must not unwind into the interpreter.
    PyErr_SetString(PyExc_RuntimeError, e.what());
    return nullptr;
  }
}

template <class Body>
PyObject* arena_call(PyObject* self, const ArgSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, Body&& body) {
  auto* obj = reinterpret_cast<ArenaObject*>(self);
  return guarded_call("ModelArena", obj, *obj->model, true, spec, args, nargs, kwnames, body);
}

// For the methods that call user functions in the middle of a model
// operation: the body gets the arena object and holds the model only around
// each model step, so that a function may use the same arena.
template <class Body>
PyObject* stepwise_arena_call(PyObject* self, const ArgSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames, Body&& body) {
  auto* obj = reinterpret_cast<ArenaObject*>(self);
  return guarded_call("ModelArena", obj, *obj, false, spec, args, nargs, kwnames, body);
}

// Deletes the native part of an object bound to its creating thread. On
// another thread it is leaked with one line on stderr: touching it there is
// less safe than losing it.
template <class T>
void release_native(const char* cls, T* native, unsigned long owner_thread) {
  if (native == nullptr) return;
  if (owner_thread == PyThread_get_thread_ident()) {
    delete native;
  } else {
    std::fprintf(stderr, "[velquin] %s released on a thread other than its creator; its model is leaked\n", cls);
  }
}

PyObject* none();
// New str object; throws PyErrSet on failure.
PyObject* str_of(std::string_view s);

// One entry point: the guarded call of `fn##_body` with the table `fn##_args`.
#define VQ_ENTRY(fn)                                                                              \
  PyObject* fn##_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) { \
    return ::velquin::py::arena_call(self, fn##_args, args, nargs, kwnames, fn##_body);           \
  }

// The same for a body of (Args&, ArenaObject&) that holds the model stepwise.
#define VQ_STEPWISE_ENTRY(fn)                                                                     \
  PyObject* fn##_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) { \
    return ::velquin::py::stepwise_arena_call(self, fn##_args, args, nargs, kwnames, fn##_body);  \
  }

// A method-table row: name, entry, text signature and docstring.
#define VQ_METHOD(fn, sig, doc)                                                                          \
  {#fn, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn##_py)), METH_FASTCALL | METH_KEYWORDS, \
   sig "\n--\n\n" doc}

// Method families of ModelArena, each ending with a null row; the module
// joins them into the type's method table.
extern PyMethodDef model_arena_core_methods[];
extern PyMethodDef hw_component_methods[];
extern PyMethodDef flow_block_methods[];
extern PyMethodDef arb_methods[];
extern PyMethodDef comb_methods[];
extern PyMethodDef varray_methods[];
extern PyMethodDef verilog_name_methods[];
extern PyMethodDef control_graph_methods[];
void set_model_arena_methods(PyMethodDef* methods);

}  // namespace velquin::py
