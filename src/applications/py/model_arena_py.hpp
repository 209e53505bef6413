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

// Runs `body(args, model)` with the object's exclusive use of its model, on
// its creating thread, and turns C++ failures into Python exceptions. This is
// the one exception guard of every ModelArena entry point.
template <class Body>
PyObject* arena_call(PyObject* self, const ArgSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, Body&& body) {
  auto* obj = reinterpret_cast<ArenaObject*>(self);
  ModuleState* st = state_of_type(Py_TYPE(self));
  if (st == nullptr) return nullptr;
  if (obj->owner_thread != PyThread_get_thread_ident()) {
    PyErr_SetString(PyExc_RuntimeError, "ModelArena can only be used from the thread that created it");
    return nullptr;
  }
  if (obj->busy) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    return nullptr;
  }
  try {
    Args a(spec, st, args, nargs, kwnames);
    obj->busy = true;
    struct Release {
      ArenaObject* o;
      ~Release() { o->busy = false; }
    } release{obj};
    return body(a, *obj->model);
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

PyObject* none();
// New str object; throws PyErrSet on failure.
PyObject* str_of(std::string_view s);

// One entry point: the guarded call of `fn##_body` with the table `fn##_args`.
#define VQ_ENTRY(fn)                                                                              \
  PyObject* fn##_py(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) { \
    return ::velquin::py::arena_call(self, fn##_args, args, nargs, kwnames, fn##_body);           \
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
extern PyMethodDef verilog_name_methods[];
void set_model_arena_methods(PyMethodDef* methods);

}  // namespace velquin::py
