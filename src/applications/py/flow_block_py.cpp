// ModelArena: flow-block construction and the flow-block life cycle.
#include "applications/py/model_arena_py.hpp"

#include "applications/py/cond_py.hpp"
#include "applications/py/ident_py.hpp"
#include "applications/py/operand_py.hpp"
#include "model/complex_hardware/arb.hpp"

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
  Slice range = src_slice.value_or(Slice{});
  if (!src.ident) {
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

// Every constructor converts all its arguments first, then checks that its
// arbiters are arbiters, then checks its conditions, and only then makes the
// block.

// The blocks made from a name alone.
using NamedBlockMaker = FlowBlockIdent (ModelArena::*)(std::string_view);
PyObject* named_block(Args& a, ModelArena& m, NamedBlockMaker make) { return wrap(a.state(), (m.*make)(a.str(0))); }

// The blocks made from a name and a 1-bit condition with an optional slice.
using CondBlockMaker = FlowBlockIdent (ModelArena::*)(std::string_view, const HcpIdent&, const std::optional<Slice>&);
PyObject* cond_block(Args& a, ModelArena& m, CondBlockMaker make) {
  std::string_view name = a.str(0);
  HcpIdent cond = a.hcp(1);
  std::optional<Slice> slice = a.slice_opt(2);
  check_cond(a, m, 1, 2);
  return wrap(a.state(), (m.*make)(name, cond, slice));
}

constexpr const char* kZyncBind = "ZyncArbBind::new";

// mk_flow_block_seq($self, name)
const ArgSpec mk_flow_block_seq_args{"mk_flow_block_seq", {"name"}, 1, 1};
PyObject* mk_flow_block_seq_body(Args& a, ModelArena& m) { return named_block(a, m, &ModelArena::make_flow_block_seq); }
VQ_ENTRY(mk_flow_block_seq)

// mk_flow_block_par_auto($self, name)
const ArgSpec mk_flow_block_par_auto_args{"mk_flow_block_par_auto", {"name"}, 1, 1};
PyObject* mk_flow_block_par_auto_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_par_auto);
}
VQ_ENTRY(mk_flow_block_par_auto)

// mk_flow_block_par_no_sync($self, name)
const ArgSpec mk_flow_block_par_no_sync_args{"mk_flow_block_par_no_sync", {"name"}, 1, 1};
PyObject* mk_flow_block_par_no_sync_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_par_no_sync);
}
VQ_ENTRY(mk_flow_block_par_no_sync)

// mk_flow_block_zync($self, name, arb_i, priority=None, auto_ack=False)
const ArgSpec mk_flow_block_zync_args{"mk_flow_block_zync", {"name", "arb_i", "priority", "auto_ack"}, 4, 2};
PyObject* mk_flow_block_zync_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  CcpIdent arb = a.ccp(1);
  int32_t priority = a.priority(2);
  bool auto_ack = a.boolean_or(3, false);
  require_arb(arb, kZyncBind);
  return wrap(a.state(), m.make_flow_block_zync(name, arb, priority, auto_ack));
}
VQ_ENTRY(mk_flow_block_zync)

// mk_flow_block_zync_multi($self, name, binds, match_all, priority=None)
const ArgSpec mk_flow_block_zync_multi_args{
    "mk_flow_block_zync_multi", {"name", "binds", "match_all", "priority"}, 4, 3};
PyObject* mk_flow_block_zync_multi_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  std::vector<ZyncBindSpec> binds = a.zync_binds(1, a.priority(3));
  bool match_all = a.boolean(2);
  if (binds.empty()) raise_value_error("zync requires at least one arb bind");
  for (const ZyncBindSpec& b : binds) require_arb(b.arb_i, kZyncBind);
  for (const ZyncBindSpec& b : binds)
    if (b.cond_i) check_cond(m, *b.cond_i, std::nullopt);
  return wrap(a.state(), m.make_flow_block_zync_multi(name, binds, match_all));
}
VQ_ENTRY(mk_flow_block_zync_multi)

// mk_flow_block_cif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_cif_args{"mk_flow_block_cif", {"name", "cond_i", "cond_slice"}, 3, 2};
PyObject* mk_flow_block_cif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_cif); }
VQ_ENTRY(mk_flow_block_cif)

// mk_flow_block_sif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_sif_args{"mk_flow_block_sif", {"name", "cond_i", "cond_slice"}, 3, 2};
PyObject* mk_flow_block_sif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_sif); }
VQ_ENTRY(mk_flow_block_sif)

// mk_flow_block_cselif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_cselif_args{"mk_flow_block_cselif", {"name", "cond_i", "cond_slice"}, 3, 2};
PyObject* mk_flow_block_cselif_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_cselif);
}
VQ_ENTRY(mk_flow_block_cselif)

// mk_flow_block_cselse($self, name)
const ArgSpec mk_flow_block_cselse_args{"mk_flow_block_cselse", {"name"}, 1, 1};
PyObject* mk_flow_block_cselse_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_cselse);
}
VQ_ENTRY(mk_flow_block_cselse)

// mk_flow_block_zif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_zif_args{"mk_flow_block_zif", {"name", "cond_i", "cond_slice"}, 3, 2};
PyObject* mk_flow_block_zif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_zif); }
VQ_ENTRY(mk_flow_block_zif)

// mk_flow_block_zelif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_zelif_args{"mk_flow_block_zelif", {"name", "cond_i", "cond_slice"}, 3, 2};
PyObject* mk_flow_block_zelif_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_zelif);
}
VQ_ENTRY(mk_flow_block_zelif)

// mk_flow_block_zelse($self, name)
const ArgSpec mk_flow_block_zelse_args{"mk_flow_block_zelse", {"name"}, 1, 1};
PyObject* mk_flow_block_zelse_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_zelse);
}
VQ_ENTRY(mk_flow_block_zelse)

// mk_flow_block_zstate($self, name, state_i)
const ArgSpec mk_flow_block_zstate_args{"mk_flow_block_zstate", {"name", "state_i"}, 2, 2};
PyObject* mk_flow_block_zstate_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  HcpIdent state = a.hcp(1);
  return wrap(a.state(), m.make_flow_block_zstate(name, state));
}
VQ_ENTRY(mk_flow_block_zstate)

// mk_flow_block_zcase($self, name, match_val)
const ArgSpec mk_flow_block_zcase_args{"mk_flow_block_zcase", {"name", "match_val"}, 2, 2};
PyObject* mk_flow_block_zcase_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t match_val = a.i32(1);
  if (match_val < 0) raise_value_error(cat("zcase match_val must be non-negative, got ", match_val));
  return wrap(a.state(), m.make_flow_block_zcase(name, match_val));
}
VQ_ENTRY(mk_flow_block_zcase)

// mk_flow_block_pick($self, name)
const ArgSpec mk_flow_block_pick_args{"mk_flow_block_pick", {"name"}, 1, 1};
PyObject* mk_flow_block_pick_body(Args& a, ModelArena& m) { return named_block(a, m, &ModelArena::make_flow_block_pick); }
VQ_ENTRY(mk_flow_block_pick)

// mk_flow_block_pif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_pif_args{"mk_flow_block_pif", {"name", "cond_i", "cond_slice"}, 3, 2};
PyObject* mk_flow_block_pif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_pif); }
VQ_ENTRY(mk_flow_block_pif)

// mk_flow_block_pidef($self, name)
const ArgSpec mk_flow_block_pidef_args{"mk_flow_block_pidef", {"name"}, 1, 1};
PyObject* mk_flow_block_pidef_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_pidef);
}
VQ_ENTRY(mk_flow_block_pidef)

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
    VQ_METHOD(mk_flow_block_par_auto, "mk_flow_block_par_auto($self, name)",
              "Make a parallel block whose elements start together; it exits when all are done."),
    VQ_METHOD(mk_flow_block_par_no_sync, "mk_flow_block_par_no_sync($self, name)",
              "Make a parallel block whose elements start together; it exits with the longest fixed branch, "
              "else with the first to finish."),
    VQ_METHOD(mk_flow_block_zync, "mk_flow_block_zync($self, name, arb_i, priority=None, auto_ack=False)",
              "Make a synchroniser: its assignments fire, and it exits, in the cycle the arbiter grants it."),
    VQ_METHOD(mk_flow_block_zync_multi, "mk_flow_block_zync_multi($self, name, binds, match_all, priority=None)",
              "Make a synchroniser over several arbiters, binds being (arb_i, priority, auto_ack, cond_i) tuples; "
              "granted by all of them with match_all, else by any."),
    VQ_METHOD(mk_flow_block_cif, "mk_flow_block_cif($self, name, cond_i, cond_slice=None)",
              "Make the head of an if-chain that decides in its entry cycle."),
    VQ_METHOD(mk_flow_block_sif, "mk_flow_block_sif($self, name, cond_i, cond_slice=None)",
              "Make the head of an if-chain that spends one state deciding."),
    VQ_METHOD(mk_flow_block_cselif, "mk_flow_block_cselif($self, name, cond_i, cond_slice=None)",
              "Make an elif branch of the pending cif/sif chain."),
    VQ_METHOD(mk_flow_block_cselse, "mk_flow_block_cselse($self, name)",
              "Make the else branch of the pending cif/sif chain."),
    VQ_METHOD(mk_flow_block_zif, "mk_flow_block_zif($self, name, cond_i, cond_slice=None)",
              "Make the head of a zero-cycle if-chain: one assignment step of its parent."),
    VQ_METHOD(mk_flow_block_zelif, "mk_flow_block_zelif($self, name, cond_i, cond_slice=None)",
              "Make an elif branch of the pending zif chain."),
    VQ_METHOD(mk_flow_block_zelse, "mk_flow_block_zelse($self, name)", "Make the else branch of the pending zif chain."),
    VQ_METHOD(mk_flow_block_zstate, "mk_flow_block_zstate($self, name, state_i)",
              "Make a zero-cycle switch on state_i: one assignment step of its parent."),
    VQ_METHOD(mk_flow_block_zcase, "mk_flow_block_zcase($self, name, match_val)",
              "Make a case of the enclosing zstate, taken when the selector equals match_val."),
    VQ_METHOD(mk_flow_block_pick, "mk_flow_block_pick($self, name)",
              "Make a pick: every branch whose condition holds at entry starts; it exits with the branch that ran."),
    VQ_METHOD(mk_flow_block_pif, "mk_flow_block_pif($self, name, cond_i, cond_slice=None)",
              "Make a pick branch taken when its condition holds."),
    VQ_METHOD(mk_flow_block_pidef, "mk_flow_block_pidef($self, name)",
              "Make the pick branch taken when no other condition holds."),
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
