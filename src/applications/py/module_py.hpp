#pragma once
// Module state of _velquin: the type objects and the abort exception type.

#include "applications/py/py_ref.hpp"

namespace velquin::py {

struct ModuleState {
  PyTypeObject* model_arena_type;
  PyTypeObject* hcp_ident_type;
  PyTypeObject* slice_type;
  PyTypeObject* ccp_ident_type;
  PyTypeObject* flow_block_ident_type;
  PyTypeObject* module_ident_type;
  PyTypeObject* backend_verilog_type;
  PyObject* abort_type;
};

extern PyModuleDef velquin_module_def;

// State of the module that defined `type` (one of our heap types).
inline ModuleState* state_of_type(PyTypeObject* type) {
  PyObject* mod = PyType_GetModuleByDef(type, &velquin_module_def);
  return mod == nullptr ? nullptr : static_cast<ModuleState*>(PyModule_GetState(mod));
}

// Type specs, made into heap types by the module's exec step.
extern PyType_Spec model_arena_spec;
extern PyType_Spec hcp_ident_spec;
extern PyType_Spec slice_spec;
extern PyType_Spec ccp_ident_spec;
extern PyType_Spec flow_block_ident_spec;
extern PyType_Spec module_ident_spec;
extern PyType_Spec backend_verilog_spec;

}  // namespace velquin::py
