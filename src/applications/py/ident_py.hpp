#pragma once
// Python value classes that carry a copy of an identifier or a slice.

#include "applications/py/module_py.hpp"
#include "model/common/identifier.hpp"
#include "model/common/slice.hpp"

namespace velquin::py {

template <class T>
struct IdentObject {
  PyObject_HEAD
  T value;
};

// New Python objects holding a copy of the value; throw PyErrSet on failure.
PyObject* wrap(ModuleState* st, const HcpIdent& v);
PyObject* wrap(ModuleState* st, const CcpIdent& v);
PyObject* wrap(ModuleState* st, const FlowBlockIdent& v);
PyObject* wrap(ModuleState* st, const ModuleIdent& v);
PyObject* wrap(ModuleState* st, const Slice& v);

}  // namespace velquin::py
