#pragma once
// Move-only owner of one Python reference.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace velquin::py {

class PyRef {
 public:
  PyRef() = default;
  // Takes over a new reference (may be null).
  static PyRef steal(PyObject* o) { return PyRef(o); }
  static PyRef borrow(PyObject* o) {
    Py_XINCREF(o);
    return PyRef(o);
  }
  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;
  PyRef(PyRef&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)) {}
  PyRef& operator=(PyRef&& o) noexcept {
    if (this != &o) {
      Py_XDECREF(obj_);
      obj_ = std::exchange(o.obj_, nullptr);
    }
    return *this;
  }
  ~PyRef() { Py_XDECREF(obj_); }

  PyObject* get() const { return obj_; }
  PyObject* release() { return std::exchange(obj_, nullptr); }
  explicit operator bool() const { return obj_ != nullptr; }

 private:
  explicit PyRef(PyObject* o) : obj_(o) {}
  PyObject* obj_ = nullptr;
};

// Thrown by converters after they have set a Python error.
struct PyErrSet {};

// Throws PyErrSet when `o` is null (a failed C-API call), else takes it over.
inline PyRef check(PyObject* o) {
  if (o == nullptr) throw PyErrSet{};
  return PyRef::steal(o);
}

}  // namespace velquin::py
