// BackendVerilog: the Verilog back end as seen from Python.
#include "applications/py/module_py.hpp"

namespace velquin::py {
namespace {

PyObject* backend_new(PyTypeObject*, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_NotImplementedError, "BackendVerilog is not available in this build yet");
  return nullptr;
}

PyType_Slot backend_slots[] = {
    {Py_tp_doc, const_cast<char*>("BackendVerilog(arena)\n--\n\nVerilog back end; takes the model out of the arena.")},
    {Py_tp_new, reinterpret_cast<void*>(backend_new)},
    {0, nullptr}};

}  // namespace

PyType_Spec backend_verilog_spec = {"_velquin.BackendVerilog", sizeof(PyObject), 0,
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, backend_slots};

}  // namespace velquin::py
