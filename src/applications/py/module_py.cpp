// Module initialisation (multi-phase): classes, enumerations, constants.
#include "applications/py/module_py.hpp"

#include <utility>
#include <vector>

#include "applications/py/model_arena_py.hpp"

namespace velquin::py {
namespace {

// PyModule_GetState returns the module's block of sizeof(ModuleState) bytes, which Python
// zero-fills. Every type pointer is therefore null until velquin_exec sets it, and Py_VISIT and
// Py_CLEAR skip nulls.
ModuleState* state_of(PyObject* mod) { return static_cast<ModuleState*>(PyModule_GetState(mod)); }

// Joins the ModelArena method families into one table, once per process.
PyMethodDef* all_arena_methods() {
  // The static local is built once on the first call, and C++ makes that initialisation
  // thread-safe. The families are copied in the listed order, which becomes the order of the
  // type's method table. Example: families of 3 and 2 rows give 6 entries including the
  // terminator. data() stays valid because the vector is never changed again and lives until the
  // process exits.
  static std::vector<PyMethodDef> table = [] {
    std::vector<PyMethodDef> t;
    for (PyMethodDef* family :
         {model_arena_core_methods, hw_component_methods, verilog_name_methods, flow_block_methods, arb_methods,
          comb_methods, varray_methods, control_graph_methods})
      for (PyMethodDef* m = family; m->ml_name != nullptr; ++m) t.push_back(*m);
    t.push_back({nullptr, nullptr, 0, nullptr});
    return t;
  }();
  return table.data();
}

// PyType_FromModuleAndSpec ties the type to the module, which lets state_of_type find the
// ModuleState from an instance's type. The state slot keeps the creation reference, later released
// by velquin_clear, while PyModule_AddType adds its own reference.
int add_type(PyObject* mod, PyType_Spec* spec, PyTypeObject** slot) {
  PyObject* t = PyType_FromModuleAndSpec(mod, spec, nullptr);
  if (t == nullptr) return -1;
  *slot = reinterpret_cast<PyTypeObject*>(t);
  return PyModule_AddType(mod, *slot);
}

using Members = std::vector<std::pair<const char*, long>>;

// Uses the functional form IntEnum(name, mapping), where each key of the dict becomes a member
// with its value. On any failure the PyRefs release what was built, and the function returns -1
// with the Python error set.
int add_enum(PyObject* mod, PyObject* int_enum, const char* name, const char* doc, const Members& members) {
  PyRef dict = PyRef::steal(PyDict_New());
  if (!dict) return -1;
  for (const auto& [member, value] : members) {
    PyRef v = PyRef::steal(PyLong_FromLong(value));
    if (!v || PyDict_SetItemString(dict.get(), member, v.get()) < 0) return -1;
  }
  PyRef e = PyRef::steal(PyObject_CallFunction(int_enum, "sO", name, dict.get()));
  if (!e) return -1;
  PyRef d = PyRef::steal(PyUnicode_FromString(doc));
  if (!d || PyObject_SetAttrString(e.get(), "__doc__", d.get()) < 0) return -1;
  // Made by a call from C, the class would name the import machinery as its
  // module (in help() and repr, and for pickle).
  PyRef m = PyRef::steal(PyUnicode_FromString("_velquin"));
  if (!m || PyObject_SetAttrString(e.get(), "__module__", m.get()) < 0) return -1;
  return PyModule_AddObjectRef(mod, name, e.get());
}

// Numbers members from 0 in list order. Example: {"Req", "Ack"} gives Req=0 and Ack=1. Reordering
// a list changes the integers Python code passes into the model.
Members numbered(std::initializer_list<const char*> names) {
  Members m;
  long i = 0;
  for (const char* n : names) m.emplace_back(n, i++);
  return m;
}

// Order matters here. The method table must be installed before the ModelArena type is created,
// and enum is imported only after the types exist. The first failure returns -1 with the error set
// and leaves the state partly filled; velquin_clear releases what was filled.
int velquin_exec(PyObject* mod) {
  ModuleState* st = state_of(mod);
  set_model_arena_methods(all_arena_methods());
  if (add_type(mod, &model_arena_spec, &st->model_arena_type) < 0 ||
      add_type(mod, &hcp_ident_spec, &st->hcp_ident_type) < 0 ||
      add_type(mod, &slice_spec, &st->slice_type) < 0 ||
      add_type(mod, &ccp_ident_spec, &st->ccp_ident_type) < 0 ||
      add_type(mod, &flow_block_ident_spec, &st->flow_block_ident_type) < 0 ||
      add_type(mod, &module_ident_spec, &st->module_ident_type) < 0 ||
      add_type(mod, &backend_verilog_spec, &st->backend_verilog_type) < 0)
    return -1;

  PyRef enum_mod = PyRef::steal(PyImport_ImportModule("enum"));
  if (!enum_mod) return -1;
  PyRef int_enum = PyRef::steal(PyObject_GetAttrString(enum_mod.get(), "IntEnum"));
  if (!int_enum) return -1;
  if (add_enum(mod, int_enum.get(), "LogicOp",
               "Operator of an expression (mk_expression, mk_expression_single).\n\n"
               "Two operands, as wide as the first: BitwiseAnd (&), BitwiseOr (|), BitwiseXor (^),\n"
               "BitwiseShl (<<), BitwiseShr (>>), ArithPlus (+), ArithMinus (-), ArithMul (*),\n"
               "ArithDiv (/), ArithDivr (% remainder); the carry of a sum is lost.\n"
               "Two operands, 1-bit result: LogicalAnd (&&), LogicalOr (||), RelationEq (==),\n"
               "RelationNeq (!=), RelationLe (<), RelationLeq (<=), RelationGe (>), RelationGeq (>=),\n"
               "RelationSlt and RelationSgt (signed < and >). Relations other than Slt and Sgt\n"
               "compare unsigned.\n"
               "One operand: BitwiseInvr (~), LogicalNot (!).\n"
               "Not for expressions (refused with ValueError): ExtendBit (use mk_extend_bit),\n"
               "SliceBit, Assign (use gen_basic_assign) and Dummy.",
               numbered({"BitwiseAnd", "BitwiseOr", "BitwiseXor", "BitwiseInvr", "BitwiseShl", "BitwiseShr",
                         "LogicalAnd", "LogicalOr", "LogicalNot", "RelationEq", "RelationNeq", "RelationLe",
                         "RelationLeq", "RelationGe", "RelationGeq", "RelationSlt", "RelationSgt", "ArithPlus",
                         "ArithMinus", "ArithMul", "ArithDiv", "ArithDivr", "ExtendBit", "SliceBit", "Assign",
                         "Dummy"})) < 0 ||
      add_enum(mod, int_enum.get(), "ArbSamePriPolicy",
               "What an arbiter (mk_arb) grants when several leaves of the highest priority request.\n\n"
               "AckOne: exactly one of them, the lowest leaf index.\n"
               "AckAll: all of them.\n"
               "NotAck: none of them.",
               numbered({"AckOne", "AckAll", "NotAck"})) < 0 ||
      add_enum(mod, int_enum.get(), "ArbLockedChannel",
               "Which signal of a locked arbiter leaf (arb_add_leaf_locked) is the constant 1.\n\n"
               "Req: the request (the leaf always asks).\n"
               "Ack: the acknowledge (the leaf is always granted).",
               numbered({"Req", "Ack"})) < 0 ||
      add_enum(mod, int_enum.get(), "HwComponentType",
               "Kind of a hardware component; HcpIdent.hw_type gives the member name as text.\n\n"
               "REG: register. WIRE: wire. VAL: constant. EXPR: expression. MEM_BLOCK: memory.\n"
               "MEM_BLOCK_INDEXER: read or write port of a memory. IO_WIRE: port made by routing\n"
               "a signal across modules. NEST: placeholder of a component in use.\n"
               "Control registers made by build_flow: SR_ST (state flag), SR_CDWT (condition\n"
               "wait), SR_CYWT (cycle wait), CNT_REG (loop counter), SR_SY (synchroniser).\n"
               "mk_varray takes REG or WIRE as the backing of its elements.",
               numbered({"REG", "SR_ST", "SR_CDWT", "SR_CYWT", "CNT_REG", "SR_SY", "WIRE", "NEST", "VAL",
                         "MEM_BLOCK_INDEXER", "EXPR", "IO_WIRE", "MEM_BLOCK"})) < 0 ||
      add_enum(mod, int_enum.get(), "FlowBlockType",
               "Kind of a flow block, by the mk_flow_block_* call that makes it.\n\n"
               "Sequential: seq. Parallel: par_auto, par_no_sync. CondIf: cif, sif.\n"
               "CondElif: cselif, cselse. ZeroCondIf: zif. ZeroCondElif: zelif, zelse.\n"
               "ZeroSwitch: zstate. ZeroSwitchCase: zcase. WhileLoop: cwhile, swhile.\n"
               "DoWhile: do_while. CounterLoop: counter_loop. Wait: scwait, sywait.\n"
               "Pipeline: pip. Zync: zync, zync_multi. Pick: pick. PickIf: pif, pidef.\n"
               "FlowBlockIdent.block_type gives the kind as upper-case text (\"SEQUENTIAL\").",
               numbered({"Sequential", "Parallel", "CondIf", "CondElif", "ZeroCondIf", "ZeroCondElif",
                         "ZeroSwitch", "ZeroSwitchCase", "WhileLoop", "DoWhile", "CounterLoop", "Wait",
                         "Pipeline", "Zync", "Pick", "PickIf"})) < 0)
    return -1;

  // 2147483647 is the top of the signed 32-bit range that set_asm_pri_to_manual accepts, so no
  // manual priority can exceed DEFAULT_UE_PRI_RST.
  static const Members kPriorities = {
      {"DEFAULT_UE_PRI_USER", 10},      {"DEFAULT_UE_PRI_INTERNAL_MAX", 100}, {"DEFAULT_UE_PRI_INTERNAL_MIN", 50},
      {"DEFAULT_UE_PRI_RST", 2147483647}, {"DEFAULT_UE_PRI_MIN", 0},          {"DEFAULT_UE_PRI_FALLBACK", 1},
      {"DEFAULT_UE_SUB_PRIORITY_USER", 0}};
  // Besides adding each constant, the loop collects the constant names into a list. It is
  // published as _ASM_PRIORITY_CONST_NAMES so Python code can enumerate the constants.
  PyRef names = PyRef::steal(PyList_New(0));
  if (!names) return -1;
  for (const auto& [name, value] : kPriorities) {
    if (PyModule_AddIntConstant(mod, name, value) < 0) return -1;
    PyRef s = PyRef::steal(PyUnicode_FromString(name));
    if (!s || PyList_Append(names.get(), s.get()) < 0) return -1;
  }
  if (PyModule_AddObjectRef(mod, "_ASM_PRIORITY_CONST_NAMES", names.get()) < 0) return -1;
  if (PyModule_AddStringConstant(mod, "__version__", VELQUIN_VERSION) < 0) return -1;

  // The exception derives from BaseException. The state keeps the reference returned here so
  // raise_abort can reach the type through st->abort_type, and PyModule_AddObjectRef adds a
  // separate reference for the module attribute.
  st->abort_type = PyErr_NewExceptionWithDoc(
      "_velquin.ModelAbort",
      "A model rule was violated; the call was abandoned. The message is also written to\n"
      "standard error. It derives from BaseException, so `except Exception` does not catch it;\n"
      "the model is not rolled back.",
      PyExc_BaseException, nullptr);
  if (st->abort_type == nullptr) return -1;
  return PyModule_AddObjectRef(mod, "ModelAbort", st->abort_type);
}

// Reports every reference the state owns, so the cyclic collector can see the cycle between the
// module and the heap types created from it.
int velquin_traverse(PyObject* mod, visitproc visit, void* arg) {
  ModuleState* st = state_of(mod);
  Py_VISIT(st->model_arena_type);
  Py_VISIT(st->hcp_ident_type);
  Py_VISIT(st->slice_type);
  Py_VISIT(st->ccp_ident_type);
  Py_VISIT(st->flow_block_ident_type);
  Py_VISIT(st->module_ident_type);
  Py_VISIT(st->backend_verilog_type);
  Py_VISIT(st->abort_type);
  return 0;
}

// Py_CLEAR nulls each pointer after releasing it. A later velquin_free, or a repeated clear,
// therefore finds only nulls and releases nothing twice.
int velquin_clear(PyObject* mod) {
  ModuleState* st = state_of(mod);
  Py_CLEAR(st->model_arena_type);
  Py_CLEAR(st->hcp_ident_type);
  Py_CLEAR(st->slice_type);
  Py_CLEAR(st->ccp_ident_type);
  Py_CLEAR(st->flow_block_ident_type);
  Py_CLEAR(st->module_ident_type);
  Py_CLEAR(st->backend_verilog_type);
  Py_CLEAR(st->abort_type);
  return 0;
}

void velquin_free(void* mod) { velquin_clear(static_cast<PyObject*>(mod)); }

// The only slot is Py_mod_exec, so the module object is created by the import system and then
// filled in by velquin_exec.
PyModuleDef_Slot velquin_slots[] = {{Py_mod_exec, reinterpret_cast<void*>(velquin_exec)}, {0, nullptr}};

}  // namespace

// m_size makes Python allocate a ModuleState for each module object. The method list is null
// because every callable lives on the types.
PyModuleDef velquin_module_def = {
    PyModuleDef_HEAD_INIT, "_velquin", "Native engine of the velquin hardware construction language.",
    sizeof(ModuleState),   nullptr,    velquin_slots,
    velquin_traverse,      velquin_clear, velquin_free,
};

}  // namespace velquin::py

// Exported under the PyInit_ prefix plus the module name "_velquin", which is where the double
// underscore comes from. Default visibility keeps the symbol exported even in a build that hides
// symbols by default. PyModuleDef_Init only returns the definition; creating the module and
// running exec happen afterwards in the import system.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__velquin() {
  return PyModuleDef_Init(&velquin::py::velquin_module_def);
}
