// ModelArena: the model core's methods. Each entry sits beside its text
// signature and its argument table; the body converts, calls one model
// operation and converts the result.
#include "applications/py/model_arena_py.hpp"

#include "applications/py/ident_py.hpp"
#include "model/controller/asm_priority.hpp"

namespace velquin::py {

// Writes the abort message to stderr and flushes it at once. It then sets the module's own
// ModelAbort type as the pending Python error. The caller still has to return nullptr for the
// error to reach Python.
void raise_abort(ModuleState* st, const ModelAbort& e) {
  std::fprintf(stderr, "[velquin][abort] %s\n", e.what());
  std::fflush(stderr);
  PyErr_SetString(st->abort_type, e.what());
}

// The thread test runs first, so a call from another thread reports the thread error even while
// the object is busy. busy is true only while guarded_call holds the object, so a call that
// reenters during a held call gets "Already borrowed". On false the error is already set, and
// callers just return nullptr.
bool check_usable(const char* cls, unsigned long owner_thread, bool busy) {
  if (owner_thread != PyThread_get_thread_ident()) {
    PyErr_Format(PyExc_RuntimeError, "%s can only be used from the thread that created it", cls);
    return false;
  }
  if (busy) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    return false;
  }
  return true;
}

// Py_RETURN_NONE increments the reference count of None before returning it, so entries get a new
// reference as every method result must be.
PyObject* none() { Py_RETURN_NONE; }

// Takes exactly s.size() bytes and decodes them as UTF-8, so the view need not end in NUL and
// embedded NULs are kept. A decode or allocation failure leaves the Python error set and throws
// PyErrSet, which guarded_call turns into a nullptr return.
PyObject* str_of(std::string_view s) {
  PyObject* o = PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
  if (o == nullptr) throw PyErrSet{};
  return o;
}

namespace {

// mk_module($self, name)
const ArgSpec mk_module_args{"mk_module", {"name"}, 1, 1};
// Checks the name before anything reaches the model, so a refused name leaves the arena unchanged.
// The length limit is left to the model, which reports it as ModelAbort.
PyObject* mk_module_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  // The search set is built with an explicit length of 3 so that NUL is one of the characters
  // sought; a plain literal would stop at the NUL. Example: "a/b" matches at index 1 and is
  // refused, while "alu" gives npos and passes.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    raise_value_error_repr("module name must not contain a path separator or NUL: ", a.raw(0));
  return wrap(a.state(), m.mk_module(name));
}
// Defines mk_module_py, which runs the body through arena_call, so the model is held from after
// argument conversion until the body returns.
VQ_ENTRY(mk_module)

// set_top_module($self, module_i)
const ArgSpec set_top_module_args{"set_top_module", {"module_i"}, 1, 1};
// a.module(0) converts the argument to a module identifier before the model sees it. A wrong type
// therefore fails with TypeError and never reaches set_top_module.
PyObject* set_top_module_body(Args& a, ModelArena& m) {
  m.set_top_module(a.module(0));
  return none();
}
VQ_ENTRY(set_top_module)

// track_module_at_com_init($self, module_i)
const ArgSpec track_module_at_com_init_args{"track_module_at_com_init", {"module_i"}, 1, 1};
// This body and the three track/untrack bodies that follow only forward the converted module to
// the ModelArena method of the same name. Pushing, popping and the checks on the stack all happen
// inside the model.
PyObject* track_module_at_com_init_body(Args& a, ModelArena& m) {
  m.track_module_at_com_init(a.module(0));
  return none();
}
VQ_ENTRY(track_module_at_com_init)

// track_module_at_flow_init($self, module_i)
const ArgSpec track_module_at_flow_init_args{"track_module_at_flow_init", {"module_i"}, 1, 1};
PyObject* track_module_at_flow_init_body(Args& a, ModelArena& m) {
  m.track_module_at_flow_init(a.module(0));
  return none();
}
VQ_ENTRY(track_module_at_flow_init)

// untrack_module_at_com_init($self, module_i)
const ArgSpec untrack_module_at_com_init_args{"untrack_module_at_com_init", {"module_i"}, 1, 1};
PyObject* untrack_module_at_com_init_body(Args& a, ModelArena& m) {
  m.untrack_module_at_com_init(a.module(0));
  return none();
}
VQ_ENTRY(untrack_module_at_com_init)

// untrack_module_at_flow_init($self, module_i)
const ArgSpec untrack_module_at_flow_init_args{"untrack_module_at_flow_init", {"module_i"}, 1, 1};
PyObject* untrack_module_at_flow_init_body(Args& a, ModelArena& m) {
  m.untrack_module_at_flow_init(a.module(0));
  return none();
}
VQ_ENTRY(untrack_module_at_flow_init)

// module_verilog_name($self, module_i)
const ArgSpec module_verilog_name_args{"module_verilog_name", {"module_i"}, 1, 1};
// Calls module_sim_name_vb, whose name differs from the Python method's. The returned text is
// copied into a new str by str_of.
PyObject* module_verilog_name_body(Args& a, ModelArena& m) {
  return str_of(m.module_sim_name_vb(a.module(0)));
}
VQ_ENTRY(module_verilog_name)

// set_asm_pri_to_auto($self)
const ArgSpec set_asm_pri_to_auto_args{"set_asm_pri_to_auto", {}, 0, 0};
// The free function takes no arena, so the mode it sets is not stored in this ModelArena object.
// The Args and arena parameters go unused.
PyObject* set_asm_pri_to_auto_body(Args&, ModelArena&) {
  set_asm_pri_to_auto();
  return none();
}
VQ_ENTRY(set_asm_pri_to_auto)

// set_asm_pri_to_manual($self, priority)
const ArgSpec set_asm_pri_to_manual_args{"set_asm_pri_to_manual", {"priority"}, 1, 1};
PyObject* set_asm_pri_to_manual_body(Args& a, ModelArena&) {
  // a.i32(0) converts the argument and checks that it fits a signed 32-bit int before the call.
  // Negative values pass through as given.
  set_asm_pri_to_manual(a.i32(0));
  return none();
}
VQ_ENTRY(set_asm_pri_to_manual)

// get_asm_pri_mode($self)
const ArgSpec get_asm_pri_mode_args{"get_asm_pri_mode", {}, 0, 0};
// The mode comes back as text and is copied into a new str.
PyObject* get_asm_pri_mode_body(Args&, ModelArena&) { return str_of(get_asm_pri_mode()); }
VQ_ENTRY(get_asm_pri_mode)

// get_asm_pri_val($self)
const ArgSpec get_asm_pri_val_args{"get_asm_pri_val", {}, 0, 0};
// If PyLong_FromLong fails it returns nullptr with the error set, and that result goes straight
// back through guarded_call.
PyObject* get_asm_pri_val_body(Args&, ModelArena&) { return PyLong_FromLong(get_asm_pri_val()); }
VQ_ENTRY(get_asm_pri_val)

// build_flow($self)
const ArgSpec build_flow_args{"build_flow", {}, 0, 0};
// Every compile failure arrives as ModelAbort from the model, and guarded_call converts it.
PyObject* build_flow_body(Args&, ModelArena& m) {
  m.build_flow();
  return none();
}
VQ_ENTRY(build_flow)

}  // namespace

// Each row is built by VQ_METHOD from the matching _py entry. The "\n--\n\n" after the signature
// lets Python expose it as __text_signature__. The final null row is where all_arena_methods stops
// copying this family.
PyMethodDef model_arena_core_methods[] = {
    VQ_METHOD(mk_module, "mk_module($self, name)",
              "Make a module named name. When a module is tracked, it becomes the parent\n"
              "and the new module's depth_level is the depth of the trace stack; the module\n"
              "is listed under its parent by untrack_module_at_com_init.\n"
              "\n"
              "Returns the ModuleIdent. Raises ValueError when name holds \"/\", \"\\\" or NUL;\n"
              "ModelAbort when the name is too long."),
    VQ_METHOD(set_top_module, "set_top_module($self, module_i)",
              "Make module_i the root of the design: build_flow starts from it, emit writes\n"
              "its file under the caller's name, and assignments made with no flow block\n"
              "open go to it. Call it before such assignments.\n"
              "\n"
              "Returns None. Raises ModelAbort when a top module is already set."),
    VQ_METHOD(track_module_at_com_init, "track_module_at_com_init($self, module_i)",
              "Push module_i on the module trace stack while its components and sub-modules\n"
              "are declared: mk_* calls record into the module on top.\n"
              "\n"
              "Returns None."),
    VQ_METHOD(track_module_at_flow_init, "track_module_at_flow_init($self, module_i)",
              "Push module_i on the module trace stack while its behaviour is described:\n"
              "root flow blocks closed meanwhile belong to it.\n"
              "\n"
              "Returns None."),
    VQ_METHOD(untrack_module_at_com_init, "untrack_module_at_com_init($self, module_i)",
              "Pop module_i from the module trace stack and list it under the module below\n"
              "it (its parent).\n"
              "\n"
              "Returns None. Raises ModelAbort when the stack is empty or module_i is not\n"
              "on top (the top entry is popped all the same)."),
    VQ_METHOD(untrack_module_at_flow_init, "untrack_module_at_flow_init($self, module_i)",
              "Pop module_i from the module trace stack.\n"
              "\n"
              "Returns None. Raises ModelAbort when the stack is empty or module_i is not\n"
              "on top."),
    VQ_METHOD(module_verilog_name, "module_verilog_name($self, module_i)",
              "The module's name in the emitted Verilog, \"MODULE_<name>_<global_id>\"; the\n"
              "top module too, whose file alone is named by emit's caller. Give it to a\n"
              "simulator that wants the top-level module by name.\n"
              "\n"
              "Returns a str."),
    VQ_METHOD(set_asm_pri_to_auto, "set_asm_pri_to_auto($self)",
              "Give later user assignments of this thread the default priority 10\n"
              "(DEFAULT_UE_PRI_USER); mode \"Auto\".\n"
              "\n"
              "Returns None."),
    VQ_METHOD(set_asm_pri_to_manual, "set_asm_pri_to_manual($self, priority)",
              "Give later user assignments of this thread the priority priority (a signed\n"
              "32-bit int); mode \"Manual\". When several assignments drive a signal in the\n"
              "same cycle, the larger priority wins.\n"
              "\n"
              "Returns None. Raises OverflowError outside the 32-bit range."),
    VQ_METHOD(get_asm_pri_mode, "get_asm_pri_mode($self)",
              "The assignment-priority mode of this thread.\n"
              "\n"
              "Returns \"Auto\" or \"Manual\"."),
    VQ_METHOD(get_asm_pri_val, "get_asm_pri_val($self)",
              "The priority that user assignments of this thread get now.\n"
              "\n"
              "Returns an int (10 in \"Auto\" mode)."),
    VQ_METHOD(build_flow, "build_flow($self)",
              "Compile the whole design once, from the top module down: adds the inputs\n"
              "\"clk\" and \"mrst\" and the start node to the top module, turns the flow blocks\n"
              "into state machines and every assignment, reset and default into the logic\n"
              "that drives its destination.\n"
              "\n"
              "Returns None. Raises ModelAbort when no top module is set, a flow block is\n"
              "still open or incomplete, a module with contents made inside another is not\n"
              "in the module tree (untrack_module_at_com_init lists it), or on a second\n"
              "call. A module with contents made with no module tracked is refused by emit."),
    {nullptr, nullptr, 0, nullptr}};

namespace {

// Rejects positional and keyword arguments alike, including an empty dict of keywords. tp_alloc
// zero-fills the object, so model is nullptr until the new succeeds.
PyObject* arena_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  if (PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) {
    PyErr_SetString(PyExc_TypeError, "ModelArena() takes no arguments");
    return nullptr;
  }
  PyRef self = check(type->tp_alloc(type, 0));
  auto* obj = reinterpret_cast<ArenaObject*>(self.get());
  try {
    obj->model = new ModelArena();
  } catch (const std::bad_alloc&) {
    // The PyRef drops the half-made object here. arena_dealloc then sees a null model, which
    // release_native skips before it looks at owner_thread.
    return PyErr_NoMemory();
  }
  // Records the creating thread. Every method (through check_usable) and the deallocator compare
  // against this value.
  obj->owner_thread = PyThread_get_thread_ident();
  obj->busy = false;
  return self.release();
}

// The type is read before tp_free, because self must not be touched afterwards. The final
// Py_DECREF drops the reference each instance of a heap type holds on its type.
void arena_dealloc(PyObject* self) {
  auto* obj = reinterpret_cast<ArenaObject*>(self);
  PyTypeObject* tp = Py_TYPE(self);
  release_native("ModelArena", obj->model, obj->owner_thread);
  tp->tp_free(self);
  Py_DECREF(tp);
}

// The Py_tp_methods entry is null in this static array until set_model_arena_methods fills it. It
// must be filled before velquin_exec creates the type from this spec, or the type would have no
// methods.
PyType_Slot arena_slots[] = {
    {Py_tp_doc,
     const_cast<char*>("ModelArena()\n--\n\n"
                       "The model of one design: its modules, components, flow blocks and\n"
                       "generators. Describe the design with its methods, compile it with\n"
                       "build_flow and hand it to BackendVerilog.\n"
                       "\n"
                       "Components are recorded in the module on top of the trace stack\n"
                       "(track_module_at_com_init); making one with no module tracked, or with\n"
                       "a name too long, raises ModelAbort. Widths are in bits, slices are\n"
                       "half-open bit ranges (Slice). An argument of the wrong type raises\n"
                       "TypeError, an int outside its 32- or 64-bit range OverflowError, both\n"
                       "naming the argument. The arena may only be used from the thread that\n"
                       "made it (RuntimeError otherwise).")},
    {Py_tp_new, reinterpret_cast<void*>(arena_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(arena_dealloc)},
    {Py_tp_methods, nullptr},  // filled by the module's exec step from every method family
    {0, nullptr}};

}  // namespace

// The spec is sized to ArenaObject and the type is immutable, so Python code cannot add or replace
// its attributes.
PyType_Spec model_arena_spec = {"_velquin.ModelArena", sizeof(ArenaObject), 0,
                                Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, arena_slots};

// Walks the slots up to the zero terminator and patches the Py_tp_methods entry in place. Because
// it edits the shared static array, it only affects types made from the spec after the call.
void set_model_arena_methods(PyMethodDef* methods) {
  for (PyType_Slot* s = arena_slots; s->slot != 0; ++s)
    if (s->slot == Py_tp_methods) s->pfunc = methods;
}

}  // namespace velquin::py
