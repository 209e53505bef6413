// ModelArena: flow-block construction and the flow-block life cycle.
#include "applications/py/model_arena_py.hpp"

#include "applications/py/ident_py.hpp"
#include "applications/py/operand_py.hpp"

namespace velquin::py {
namespace {

// The width warning of an assignment, through warnings.warn with the default category.
void warn_asm_resize(const AsmReport& r, std::string_view des_name) {
  if (r.resize == ResizeKind::Exact) return;
  const std::string msg =
      r.resize == ResizeKind::ZeroExtended
          ? cat("assignment source (", r.src_bits, " bits) is narrower than destination '", des_name, "' (",
                r.des_bits, " bits); zero-extended (unsigned) to fit")
          : cat("assignment source (", r.src_bits, " bits) is wider than destination '", des_name, "' (", r.des_bits,
                " bits); MSBs dropped to fit");
  PyRef warnings = check(PyImport_ImportModule("warnings"));
  PyRef text = check(PyUnicode_FromStringAndSize(msg.data(), static_cast<Py_ssize_t>(msg.size())));
  PyRef name = check(PyUnicode_FromString("warn"));
  check(PyObject_CallMethodOneArg(warnings.get(), name.get(), text.get()));
}

// gen_basic_assign($self, des_i, src, src_slice=None, des_slice=None)
const ArgSpec gen_basic_assign_args{"gen_basic_assign", {"des_i", "src", "src_slice", "des_slice"}, 4, 2};
PyObject* gen_basic_assign_body(Args& a, ModelArena& m) {
  const HcpIdent des = a.hcp(0);
  PyOperand src = operand(a, 1);
  const std::optional<Slice> src_slice = a.slice_opt(2);
  const std::optional<Slice> des_slice = a.slice_opt(3);
  if (src.ident) check_readable(m, *src.ident);
  check_slice_fits(m, des, des_slice);
  Slice range = src_slice.value_or(Slice{});
  if (src.ident) {
    check_slice_fits(m, *src.ident, src_slice);
  } else {
    // An integer source is a constant as wide as the whole destination.
    const int32_t width = m.hcp_width_of(des);
    src.ident = const_from_int(m, "const", src.int_value, width);
    range = Slice{0, width};
  }
  const AsmReport report = m.gen_basic_assign(des, *src.ident, des_slice, range.start, range.stop);
  warn_asm_resize(report, m.get_hcp_assign(des).get_global_name());
  return none();
}
VQ_ENTRY(gen_basic_assign)

// mk_flow_block_seq($self, name)
const ArgSpec mk_flow_block_seq_args{"mk_flow_block_seq", {"name"}, 1, 1};
PyObject* mk_flow_block_seq_body(Args& a, ModelArena& m) { return wrap(a.state(), m.make_flow_block_seq(a.str(0))); }
VQ_ENTRY(mk_flow_block_seq)

// initialize_flow_block($self, block_i)
const ArgSpec initialize_flow_block_args{"initialize_flow_block", {"block_i"}, 1, 1};
PyObject* initialize_flow_block_body(Args& a, ModelArena& m) {
  m.initialize_flow_block(a.flow_block(0));
  return none();
}
VQ_ENTRY(initialize_flow_block)

// finalize_flow_block($self, block_i)
const ArgSpec finalize_flow_block_args{"finalize_flow_block", {"block_i"}, 1, 1};
PyObject* finalize_flow_block_body(Args& a, ModelArena& m) {
  m.finalize_flow_block(a.flow_block(0), false);
  return none();
}
VQ_ENTRY(finalize_flow_block)

// finalize_flow_procedure($self)
const ArgSpec finalize_flow_procedure_args{"finalize_flow_procedure", {}, 0, 0};
PyObject* finalize_flow_procedure_body(Args&, ModelArena& m) {
  m.finalize_flow_procedure();
  return none();
}
VQ_ENTRY(finalize_flow_procedure)

// check_flow_block_prefinalize($self, block_i)
const ArgSpec check_flow_block_prefinalize_args{"check_flow_block_prefinalize", {"block_i"}, 1, 1};
PyObject* check_flow_block_prefinalize_body(Args& a, ModelArena& m) {
  if (std::optional<std::string> msg = m.check_flow_block_prefinalize(a.flow_block(0))) raise_value_error(*msg);
  return none();
}
VQ_ENTRY(check_flow_block_prefinalize)

// get_last_skeleton_flow_block_type($self)
const ArgSpec get_last_skeleton_flow_block_type_args{"get_last_skeleton_flow_block_type", {}, 0, 0};
PyObject* get_last_skeleton_flow_block_type_body(Args&, ModelArena& m) {
  return PyLong_FromLong(static_cast<long>(m.get_last_skeleton_flow_block_type()));
}
VQ_ENTRY(get_last_skeleton_flow_block_type)

}  // namespace

PyMethodDef flow_block_methods[] = {
    VQ_METHOD(gen_basic_assign, "gen_basic_assign($self, des_i, src, src_slice=None, des_slice=None)",
              "Assign src (a signal or an int) to des_i in the innermost open flow block."),
    VQ_METHOD(mk_flow_block_seq, "mk_flow_block_seq($self, name)",
              "Make a sequence block: its elements run one after another."),
    VQ_METHOD(initialize_flow_block, "initialize_flow_block($self, block_i)",
              "Open the block: later assignments and closed blocks join it."),
    VQ_METHOD(finalize_flow_block, "finalize_flow_block($self, block_i)",
              "Close the innermost open block and join it to its parent."),
    VQ_METHOD(finalize_flow_procedure, "finalize_flow_procedure($self)",
              "End a flow procedure, closing a pending if-chain."),
    VQ_METHOD(check_flow_block_prefinalize, "check_flow_block_prefinalize($self, block_i)",
              "Raise ValueError when the block is incomplete."),
    VQ_METHOD(get_last_skeleton_flow_block_type, "get_last_skeleton_flow_block_type($self)",
              "Type of the innermost open sequence or parallel block (1 when none)."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
