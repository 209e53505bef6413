// ModelArena: flow-block construction and the flow-block life cycle.
#include "applications/py/model_arena_py.hpp"

#include "applications/py/cond_py.hpp"
#include "applications/py/ident_py.hpp"
#include "applications/py/operand_py.hpp"
#include "applications/py/warn_py.hpp"
#include "model/complex_hardware/arb.hpp"

namespace velquin::py {
namespace {

// gen_basic_assign($self, des_i, src, src_slice=None, des_slice=None)
const ArgSpec gen_basic_assign_args{"gen_basic_assign", {"des_i", "src", "src_slice", "des_slice"}, 4, 2};
// Converts every argument before any check, so a wrongly typed src or slice fails before any
// ValueError. The checks then run destination first and source second. A constant for an int
// source is made only after they all pass, so a refused call creates none.
PyObject* gen_basic_assign_body(Args& a, ModelArena& m) {
  const HcpIdent des = a.hcp(0);
  PyOperand src = operand(a, 1);
  const std::optional<Slice> src_slice = a.slice_opt(2);
  const std::optional<Slice> des_slice = a.slice_opt(3);
  // The destination is checked before anything about src, so an unassignable des_i is reported
  // even when src is also unusable.
  check_assignable(m, des);
  if (src.ident) check_readable(m, *src.ident);
  // des_slice is checked against des_i itself and reaches gen_basic_assign still as an optional.
  check_slice_fits(m, des, des_slice);
  // range starts as the given src_slice, or a default Slice when None. gen_basic_assign receives
  // its start and stop as two numbers, never the optional itself.
  Slice range = src_slice.value_or(Slice{});
  if (src.ident) {
    // Only a signal source has src_slice checked; for an int source the given src_slice is never
    // read and is replaced below.
    check_slice_fits(m, *src.ident, src_slice);
  } else {
    // An integer source is a constant as wide as the whole destination.
    const int32_t width = m.hcp_width_of(des);
    // The constant is named "const" and takes the destination's full width, whatever des_slice
    // says. For example, a 12-bit des_i and src 5 give a 12-bit constant read through [0, 12).
    src.ident = const_from_int(m, "const", src.int_value, width);
    range = Slice{0, width};
  }
  // The assignment is made only after all checks; its report carries any width mismatch between
  // source range and destination.
  const AsmReport report = m.gen_basic_assign(des, *src.ident, des_slice, range.start, range.stop);
  // The destination's global name is fetched after the assignment, and any resize warning is
  // raised under it.
  warn_asm_resize(report, m.get_hcp_assign(des).get_global_name());
  return none();
}
VQ_ENTRY(gen_basic_assign)

// Every constructor converts all its arguments first, then checks that its
// arbiters are arbiters, then checks its conditions, and only then makes the
// block.

// The blocks made from a name alone.
using NamedBlockMaker = FlowBlockIdent (ModelArena::*)(std::string_view);
// Reads argument 0 as the block name and calls the given ModelArena maker through the member
// pointer; the new FlowBlockIdent is wrapped with this call's state. No check runs here, so a
// constructor built on it refuses nothing of its own.
PyObject* named_block(Args& a, ModelArena& m, NamedBlockMaker make) { return wrap(a.state(), (m.*make)(a.str(0))); }

// The blocks made from a name and a 1-bit condition with an optional slice.
using CondBlockMaker = FlowBlockIdent (ModelArena::*)(std::string_view, const HcpIdent&, const std::optional<Slice>&);
// Reads name, condition and optional slice at positions 0, 1 and 2, then has check_cond read
// positions 1 and 2 again, so every constructor routed here must keep that argument order. The
// maker runs only after check_cond passes, and it gets the slice exactly as given, including an
// absent or invalid one.
PyObject* cond_block(Args& a, ModelArena& m, CondBlockMaker make) {
  std::string_view name = a.str(0);
  HcpIdent cond = a.hcp(1);
  std::optional<Slice> slice = a.slice_opt(2);
  check_cond(a, m, 1, 2);
  return wrap(a.state(), (m.*make)(name, cond, slice));
}

// The label passed to require_arb by both zync constructors; the pipeline constructor passes its
// own.
constexpr const char* kZyncBind = "ZyncArbBind::new";

// mk_flow_block_seq($self, name)
const ArgSpec mk_flow_block_seq_args{"mk_flow_block_seq", {"name"}, 1, 1};
// A sequence needs only a name; whether it has an element is checked later by
// check_flow_block_prefinalize, not here.
PyObject* mk_flow_block_seq_body(Args& a, ModelArena& m) { return named_block(a, m, &ModelArena::make_flow_block_seq); }
VQ_ENTRY(mk_flow_block_seq)

// mk_flow_block_par_auto($self, name)
const ArgSpec mk_flow_block_par_auto_args{"mk_flow_block_par_auto", {"name"}, 1, 1};
// The same name-only path as the sequence; nothing about its branches is known or checked at
// construction.
PyObject* mk_flow_block_par_auto_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_par_auto);
}
VQ_ENTRY(mk_flow_block_par_auto)

// mk_flow_block_par_no_sync($self, name)
const ArgSpec mk_flow_block_par_no_sync_args{"mk_flow_block_par_no_sync", {"name"}, 1, 1};
// Name-only as well; how it exits is decided by the model, not here.
PyObject* mk_flow_block_par_no_sync_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_par_no_sync);
}
VQ_ENTRY(mk_flow_block_par_no_sync)

// mk_flow_block_zync($self, name, arb_i, priority=None, auto_ack=False)
const ArgSpec mk_flow_block_zync_args{"mk_flow_block_zync", {"name", "arb_i", "priority", "auto_ack"}, 4, 2};
// Converts name, arbiter, priority and flag in that order. a.priority deals with a priority left
// out, and auto_ack is false when not given. The arbiter test comes after every conversion, so a
// wrongly typed priority is reported before a non-arbiter arb_i.
PyObject* mk_flow_block_zync_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  CcpIdent arb = a.ccp(1);
  // A priority outside 32 bits fails here, in conversion, before require_arb is reached.
  int32_t priority = a.priority(2);
  bool auto_ack = a.boolean_or(3, false);
  require_arb(arb, kZyncBind);
  return wrap(a.state(), m.make_flow_block_zync(name, arb, priority, auto_ack));
}
VQ_ENTRY(mk_flow_block_zync)

// mk_flow_block_zync_multi($self, name, binds, match_all, priority=None)
const ArgSpec mk_flow_block_zync_multi_args{
    "mk_flow_block_zync_multi", {"name", "binds", "match_all", "priority"}, 4, 3};
// a.priority(3) is evaluated before zync_binds runs and becomes the priority for each bind that
// gives None, so the shared default is known before any bind is read. match_all is converted only
// after all binds.
PyObject* mk_flow_block_zync_multi_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  std::vector<ZyncBindSpec> binds = a.zync_binds(1, a.priority(3));
  bool match_all = a.boolean(2);
  // An empty list is refused before the model is asked for a synchroniser with no leaves.
  if (binds.empty()) raise_value_error("zync requires at least one arb bind");
  // All arbiters are checked in one pass before any condition, so a non-arbiter in a later bind is
  // reported ahead of a bad condition in an earlier one.
  for (const ZyncBindSpec& b : binds) require_arb(b.arb_i, kZyncBind);
  for (const ZyncBindSpec& b : binds)
    if (b.cond_i) check_cond(m, *b.cond_i, std::nullopt);
  // The binds reach the model in list order; match_all chooses between needing every grant and
  // needing any one.
  return wrap(a.state(), m.make_flow_block_zync_multi(name, binds, match_all));
}
VQ_ENTRY(mk_flow_block_zync_multi)

// mk_flow_block_cif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_cif_args{"mk_flow_block_cif", {"name", "cond_i", "cond_slice"}, 3, 2};
// The head of a clocked chain; its condition goes through cond_block, so a bad slice or a
// wider-than-1-bit condition is refused before the block exists.
PyObject* mk_flow_block_cif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_cif); }
VQ_ENTRY(mk_flow_block_cif)

// mk_flow_block_sif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_sif_args{"mk_flow_block_sif", {"name", "cond_i", "cond_slice"}, 3, 2};
// Same checks as cif; the two differ only in the maker, which decides whether a state is spent on
// the test.
PyObject* mk_flow_block_sif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_sif); }
VQ_ENTRY(mk_flow_block_sif)

// mk_flow_block_cselif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_cselif_args{"mk_flow_block_cselif", {"name", "cond_i", "cond_slice"}, 3, 2};
// Construction checks only the condition. Whether a cif or sif chain is pending is not looked at
// here.
PyObject* mk_flow_block_cselif_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_cselif);
}
VQ_ENTRY(mk_flow_block_cselif)

// mk_flow_block_cselse($self, name)
const ArgSpec mk_flow_block_cselse_args{"mk_flow_block_cselse", {"name"}, 1, 1};
// A name-only else; as with cselif, no pending chain is required to make it.
PyObject* mk_flow_block_cselse_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_cselse);
}
VQ_ENTRY(mk_flow_block_cselse)

// mk_flow_block_zif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_zif_args{"mk_flow_block_zif", {"name", "cond_i", "cond_slice"}, 3, 2};
// The zero-cycle chain head; the condition check is the same as for the clocked heads.
PyObject* mk_flow_block_zif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_zif); }
VQ_ENTRY(mk_flow_block_zif)

// mk_flow_block_zelif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_zelif_args{"mk_flow_block_zelif", {"name", "cond_i", "cond_slice"}, 3, 2};
// Like cselif, this checks only its own condition; pairing with a zif chain is not checked at
// construction.
PyObject* mk_flow_block_zelif_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_zelif);
}
VQ_ENTRY(mk_flow_block_zelif)

// mk_flow_block_zelse($self, name)
const ArgSpec mk_flow_block_zelse_args{"mk_flow_block_zelse", {"name"}, 1, 1};
// Name-only, so it can be made with no zif chain open or pending.
PyObject* mk_flow_block_zelse_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_zelse);
}
VQ_ENTRY(mk_flow_block_zelse)

// mk_flow_block_zstate($self, name, state_i)
const ArgSpec mk_flow_block_zstate_args{"mk_flow_block_zstate", {"name", "state_i"}, 2, 2};
// state_i is passed on unchecked: neither its width nor its readability is tested here, and any
// check is left to make_flow_block_zstate.
PyObject* mk_flow_block_zstate_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  HcpIdent state = a.hcp(1);
  return wrap(a.state(), m.make_flow_block_zstate(name, state));
}
VQ_ENTRY(mk_flow_block_zstate)

// mk_flow_block_zcase($self, name, match_val)
const ArgSpec mk_flow_block_zcase_args{"mk_flow_block_zcase", {"name", "match_val"}, 2, 2};
// match_val is converted with i32 before the sign test; zero is accepted, and nothing here
// compares match_val with the width of the enclosing zstate's signal.
PyObject* mk_flow_block_zcase_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t match_val = a.i32(1);
  // A negative value is refused before any block is made. For example, -1 raises, while 0 and 7 go
  // on to the model.
  if (match_val < 0) raise_value_error(cat("zcase match_val must be non-negative, got ", match_val));
  return wrap(a.state(), m.make_flow_block_zcase(name, match_val));
}
VQ_ENTRY(mk_flow_block_zcase)

// mk_flow_block_pick($self, name)
const ArgSpec mk_flow_block_pick_args{"mk_flow_block_pick", {"name"}, 1, 1};
// Name-only; its pif and pidef branches are separate blocks opened inside it later.
PyObject* mk_flow_block_pick_body(Args& a, ModelArena& m) { return named_block(a, m, &ModelArena::make_flow_block_pick); }
VQ_ENTRY(mk_flow_block_pick)

// mk_flow_block_pif($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_pif_args{"mk_flow_block_pif", {"name", "cond_i", "cond_slice"}, 3, 2};
// A pick branch; its condition goes through cond_block like any if-chain head.
PyObject* mk_flow_block_pif_body(Args& a, ModelArena& m) { return cond_block(a, m, &ModelArena::make_flow_block_pif); }
VQ_ENTRY(mk_flow_block_pif)

// mk_flow_block_pidef($self, name)
const ArgSpec mk_flow_block_pidef_args{"mk_flow_block_pidef", {"name"}, 1, 1};
// Name-only; nothing here checks that an enclosing pick is open.
PyObject* mk_flow_block_pidef_body(Args& a, ModelArena& m) {
  return named_block(a, m, &ModelArena::make_flow_block_pidef);
}
VQ_ENTRY(mk_flow_block_pidef)

// mk_flow_block_cwhile($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_cwhile_args{"mk_flow_block_cwhile", {"name", "cond_i", "cond_slice"}, 3, 2};
// A loop whose condition goes through cond_block; only the maker tells it apart from swhile.
PyObject* mk_flow_block_cwhile_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_cwhile);
}
VQ_ENTRY(mk_flow_block_cwhile)

// mk_flow_block_swhile($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_swhile_args{"mk_flow_block_swhile", {"name", "cond_i", "cond_slice"}, 3, 2};
// Same checks as cwhile; the maker decides that a state is spent on each test.
PyObject* mk_flow_block_swhile_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_swhile);
}
VQ_ENTRY(mk_flow_block_swhile)

// mk_flow_block_do_while($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_do_while_args{"mk_flow_block_do_while", {"name", "cond_i", "cond_slice"}, 3, 2};
// Same checks as the other condition loops; the body-first order is the maker's.
PyObject* mk_flow_block_do_while_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_do_while);
}
VQ_ENTRY(mk_flow_block_do_while)

// mk_flow_block_counter_loop($self, name, last_loop_cnt)
const ArgSpec mk_flow_block_counter_loop_args{"mk_flow_block_counter_loop", {"name", "last_loop_cnt"}, 2, 2};
// count goes through unchecked, so 0 or a negative reaches the model, unlike sywait's cycle, which
// is refused here.
PyObject* mk_flow_block_counter_loop_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const int32_t count = a.i32(1);
  return wrap(a.state(), m.make_flow_block_counter_loop(name, count));
}
VQ_ENTRY(mk_flow_block_counter_loop)

// mk_flow_block_scwait($self, name, cond_i, cond_slice=None)
const ArgSpec mk_flow_block_scwait_args{"mk_flow_block_scwait", {"name", "cond_i", "cond_slice"}, 3, 2};
// A wait on a condition, checked through cond_block; it takes no body block.
PyObject* mk_flow_block_scwait_body(Args& a, ModelArena& m) {
  return cond_block(a, m, &ModelArena::make_flow_block_scwait);
}
VQ_ENTRY(mk_flow_block_scwait)

// mk_flow_block_sywait($self, name, cycle)
const ArgSpec mk_flow_block_sywait_args{"mk_flow_block_sywait", {"name", "cycle"}, 2, 2};
// The cycle count is read as 32 bits; 0 or -3 raise ValueError before any block is made, and 1 is
// the smallest accepted.
PyObject* mk_flow_block_sywait_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const int32_t cycle = a.i32(1);
  if (cycle < 1) raise_value_error(cat("sywait cycle must be positive, got ", cycle));
  return wrap(a.state(), m.make_flow_block_sywait(name, cycle));
}
VQ_ENTRY(mk_flow_block_sywait)

// mk_flow_block_pip($self, name, arb_i, priority=None, auto_req=False, auto_restart=False)
const ArgSpec mk_flow_block_pip_args{
    "mk_flow_block_pip", {"name", "arb_i", "priority", "auto_req", "auto_restart"}, 5, 2};
// Same shape as zync, with two flags that are false when left out. The arbiter check runs after
// every conversion and uses its own label.
PyObject* mk_flow_block_pip_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const CcpIdent arb = a.ccp(1);
  const int32_t priority = a.priority(2);
  const bool auto_req = a.boolean_or(3, false);
  const bool auto_restart = a.boolean_or(4, false);
  // This is the only check before the model is called, so priority and flags are not tested
  // against each other here.
  require_arb(arb, "PipSchematic::new");
  return wrap(a.state(), m.make_flow_block_pip(name, arb, priority, auto_req, auto_restart));
}
VQ_ENTRY(mk_flow_block_pip)

// initialize_flow_block($self, block_i)
const ArgSpec initialize_flow_block_args{"initialize_flow_block", {"block_i"}, 1, 1};
// Converts block_i and hands it to the model; what opening does to a pending chain is decided
// there.
PyObject* initialize_flow_block_body(Args& a, ModelArena& m) {
  m.initialize_flow_block(a.flow_block(0));
  return none();
}
VQ_ENTRY(initialize_flow_block)

// finalize_flow_block($self, block_i)
const ArgSpec finalize_flow_block_args{"finalize_flow_block", {"block_i"}, 1, 1};
// Every call from Python passes false as the second argument, and no Python argument can change
// it.
PyObject* finalize_flow_block_body(Args& a, ModelArena& m) {
  m.finalize_flow_block(a.flow_block(0), false);
  return none();
}
VQ_ENTRY(finalize_flow_block)

// finalize_flow_procedure($self)
const ArgSpec finalize_flow_procedure_args{"finalize_flow_procedure", {}, 0, 0};
// Takes no arguments, so Args is left unnamed; all the work, and any refusal, is the model's.
PyObject* finalize_flow_procedure_body(Args&, ModelArena& m) {
  m.finalize_flow_procedure();
  return none();
}
VQ_ENTRY(finalize_flow_procedure)

// check_flow_block_prefinalize($self, block_i)
const ArgSpec check_flow_block_prefinalize_args{"check_flow_block_prefinalize", {"block_i"}, 1, 1};
// The model reports what is missing as a message instead of raising; an empty optional means
// block_i is complete, and None is returned.
PyObject* check_flow_block_prefinalize_body(Args& a, ModelArena& m) {
  if (std::optional<std::string> msg = m.check_flow_block_prefinalize(a.flow_block(0))) raise_value_error(*msg);
  return none();
}
VQ_ENTRY(check_flow_block_prefinalize)

// get_last_skeleton_flow_block_type($self)
const ArgSpec get_last_skeleton_flow_block_type_args{"get_last_skeleton_flow_block_type", {}, 0, 0};
// The model's block type is cast to long for PyLong_FromLong, so Python sees its underlying
// integer value.
PyObject* get_last_skeleton_flow_block_type_body(Args&, ModelArena& m) {
  return PyLong_FromLong(static_cast<long>(m.get_last_skeleton_flow_block_type()));
}
VQ_ENTRY(get_last_skeleton_flow_block_type)

}  // namespace

// Each entry pairs an entry point with its signature and docstring; the all-null entry at the end
// closes the table, as CPython requires.
PyMethodDef flow_block_methods[] = {
    VQ_METHOD(gen_basic_assign, "gen_basic_assign($self, des_i, src, src_slice=None, des_slice=None)",
              "Assign src to des_i. The assignment joins the innermost open flow block and\n"
              "happens when the flow reaches it; with no block open it goes to the top\n"
              "module (set_top_module) and holds in every cycle, whichever module is\n"
              "tracked. A register takes the value at the next rising clock edge, a wire at\n"
              "once. Its priority is this thread's (set_asm_pri_to_manual).\n"
              "\n"
              "src is a signal or an int (a constant \"const_c\" as wide as the whole\n"
              "destination). src_slice and des_slice pick half-open bit ranges\n"
              "[start, stop); None means the whole signal. A source of another width is\n"
              "zero-extended or cut, with a UserWarning.\n"
              "\n"
              "Returns None. Raises ValueError when a slice does not fit, src is a\n"
              "memory or a write port, or des_i is a memory read port; TypeError when src\n"
              "is neither an HcpIdent nor an int; ModelAbort when des_i cannot be assigned\n"
              "(a constant, an expression, a port made by routing, a memory or a state\n"
              "flag) or when no block is open and no top module is set."),
    VQ_METHOD(mk_flow_block_seq, "mk_flow_block_seq($self, name)",
              "Make a sequence block: its elements (assignments and blocks) run one after\n"
              "another, each assignment taking one clock cycle. Open it with\n"
              "initialize_flow_block, close it with finalize_flow_block.\n"
              "\n"
              "Returns its FlowBlockIdent."),
    VQ_METHOD(mk_flow_block_par_auto, "mk_flow_block_par_auto($self, name)",
              "Make a parallel block: its elements start in the same cycle, and it exits\n"
              "when all of them are done. Open it with initialize_flow_block, close it with\n"
              "finalize_flow_block.\n"
              "\n"
              "Returns its FlowBlockIdent."),
    VQ_METHOD(mk_flow_block_par_no_sync, "mk_flow_block_par_no_sync($self, name)",
              "Make a parallel block whose elements start in the same cycle and which does\n"
              "not wait for all of them: it exits with its longest branch of fixed length,\n"
              "else with the first branch to finish. Open it with initialize_flow_block,\n"
              "close it with finalize_flow_block.\n"
              "\n"
              "Returns its FlowBlockIdent."),
    VQ_METHOD(mk_flow_block_zync, "mk_flow_block_zync($self, name, arb_i, priority=None, auto_ack=False)",
              "Make a synchroniser on the arbiter arb_i: on entry it requests a new leaf of\n"
              "arb_i at priority (None means 10; a larger number wins) and waits; its\n"
              "assignments happen, and it exits, in the cycle the leaf is granted. With\n"
              "auto_ack the leaf is granted at once (its acknowledge is 1).\n"
              "\n"
              "Returns its FlowBlockIdent. Raises OverflowError for a priority outside 32\n"
              "bits; ModelAbort when arb_i is not an arbiter."),
    VQ_METHOD(mk_flow_block_zync_multi, "mk_flow_block_zync_multi($self, name, binds, match_all, priority=None)",
              "Make a synchroniser over several arbiters. binds is a list of (arb_i,\n"
              "priority or None, auto_ack, cond_i or None) tuples, one leaf each; a None\n"
              "priority is priority (itself None meaning 10); a 1-bit cond_i qualifies that\n"
              "bind's request and grant. The block proceeds when all binds are granted\n"
              "(match_all True) or any of them (False).\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError for an empty binds or a cond_i\n"
              "that is not 1 bit; TypeError for a bind that is not a 4-tuple; ModelAbort\n"
              "when an arb_i is not an arbiter."),
    VQ_METHOD(mk_flow_block_cif, "mk_flow_block_cif($self, name, cond_i, cond_slice=None)",
              "Make the head of a clocked if-chain that tests its condition in its entry\n"
              "cycle and runs its body when it is 1; follow it with cselif and cselse\n"
              "blocks. cond_i is a 1-bit signal, or a wider one cut down by cond_slice (a\n"
              "half-open bit range [start, stop) of it; None means the whole signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_sif, "mk_flow_block_sif($self, name, cond_i, cond_slice=None)",
              "Make the head of a clocked if-chain that spends one state testing its\n"
              "condition, then runs its body when it was 1; follow it with cselif and\n"
              "cselse blocks. cond_i is a 1-bit signal, or a wider one cut down by\n"
              "cond_slice (a half-open bit range [start, stop) of it; None means the whole\n"
              "signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_cselif, "mk_flow_block_cselif($self, name, cond_i, cond_slice=None)",
              "Make an elif branch of the cif/sif chain just closed: open it right after\n"
              "the previous branch. cond_i is a 1-bit signal, or a wider one cut down by\n"
              "cond_slice (a half-open bit range [start, stop) of it; None means the whole\n"
              "signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port. Closing it raises ModelAbort when no chain of its kind is\n"
              "pending."),
    VQ_METHOD(mk_flow_block_cselse, "mk_flow_block_cselse($self, name)",
              "Make the else branch of the cif/sif chain just closed: open it right after\n"
              "the previous branch.\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Closing it raises ModelAbort when no chain of\n"
              "its kind is pending."),
    VQ_METHOD(mk_flow_block_zif, "mk_flow_block_zif($self, name, cond_i, cond_slice=None)",
              "Make the head of a zero-cycle if-chain: its assignments happen in the same\n"
              "cycle as one assignment step of the enclosing block, guarded by the\n"
              "condition; follow it with zelif and zelse blocks. cond_i is a 1-bit signal,\n"
              "or a wider one cut down by cond_slice (a half-open bit range [start, stop)\n"
              "of it; None means the whole signal).\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_zelif, "mk_flow_block_zelif($self, name, cond_i, cond_slice=None)",
              "Make an elif branch of the zif chain just closed. cond_i is a 1-bit signal,\n"
              "or a wider one cut down by cond_slice (a half-open bit range [start, stop)\n"
              "of it; None means the whole signal).\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port. Closing it raises ModelAbort when no chain of its kind is\n"
              "pending."),
    VQ_METHOD(mk_flow_block_zelse, "mk_flow_block_zelse($self, name)",
              "Make the else branch of the zif chain just closed.\n"
              "\n"
              "Returns its FlowBlockIdent. Closing it raises ModelAbort when no chain of\n"
              "its kind is pending."),
    VQ_METHOD(mk_flow_block_zstate, "mk_flow_block_zstate($self, name, state_i)",
              "Make a zero-cycle switch on the signal state_i: one assignment step of the\n"
              "enclosing block, whose zcase blocks inside it pick the assignments for the\n"
              "value state_i has.\n"
              "\n"
              "Returns its FlowBlockIdent."),
    VQ_METHOD(mk_flow_block_zcase, "mk_flow_block_zcase($self, name, match_val)",
              "Make a case of the enclosing zstate, taken when the switch signal equals\n"
              "match_val (a non-negative int).\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError for a negative match_val."),
    VQ_METHOD(mk_flow_block_pick, "mk_flow_block_pick($self, name)",
              "Make a pick: in its entry cycle every pif branch whose condition is 1 starts\n"
              "(pidef when none is); it exits with the first branch that finishes, without\n"
              "waiting for the others.\n"
              "\n"
              "Returns its FlowBlockIdent."),
    VQ_METHOD(mk_flow_block_pif, "mk_flow_block_pif($self, name, cond_i, cond_slice=None)",
              "Make a branch of the enclosing pick, started when its condition is 1 at the\n"
              "pick's entry. cond_i is a 1-bit signal, or a wider one cut down by\n"
              "cond_slice (a half-open bit range [start, stop) of it; None means the whole\n"
              "signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_pidef, "mk_flow_block_pidef($self, name)",
              "Make the default branch of the enclosing pick, started when no pif condition\n"
              "is 1 at its entry.\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent."),
    VQ_METHOD(mk_flow_block_cwhile, "mk_flow_block_cwhile($self, name, cond_i, cond_slice=None)",
              "Make a while loop that tests its condition in its entry cycle (no cycle of\n"
              "its own), runs its body while it is 1 and exits when it is 0. cond_i is a\n"
              "1-bit signal, or a wider one cut down by cond_slice (a half-open bit range\n"
              "[start, stop) of it; None means the whole signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_swhile, "mk_flow_block_swhile($self, name, cond_i, cond_slice=None)",
              "Make a while loop that spends one state on each test of its condition, runs\n"
              "its body while it is 1 and exits when it is 0. cond_i is a 1-bit signal, or\n"
              "a wider one cut down by cond_slice (a half-open bit range [start, stop) of\n"
              "it; None means the whole signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_do_while, "mk_flow_block_do_while($self, name, cond_i, cond_slice=None)",
              "Make a do-while loop: it runs its body, then again while the condition is 1.\n"
              "cond_i is a 1-bit signal, or a wider one cut down by cond_slice (a half-open\n"
              "bit range [start, stop) of it; None means the whole signal).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_counter_loop, "mk_flow_block_counter_loop($self, name, last_loop_cnt)",
              "Make a loop that runs its body last_loop_cnt times (at least 1).\n"
              "Its body is a block opened inside it (a sequence, say): an assignment made\n"
              "directly inside it is refused with ModelAbort.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ModelAbort when last_loop_cnt is not\n"
              "positive."),
    VQ_METHOD(mk_flow_block_scwait, "mk_flow_block_scwait($self, name, cond_i, cond_slice=None)",
              "Make a wait that holds the flow, one cycle at a time, until the condition is\n"
              "1. It has no body. cond_i is a 1-bit signal, or a wider one cut down by\n"
              "cond_slice (a half-open bit range [start, stop) of it; None means the whole\n"
              "signal).\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cond_slice does not fit\n"
              "cond_i or the condition is not 1 bit wide, or when cond_i is a memory or a\n"
              "write port."),
    VQ_METHOD(mk_flow_block_sywait, "mk_flow_block_sywait($self, name, cycle)",
              "Make a wait that holds the flow for cycle clock cycles (at least 1). It has\n"
              "no body.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ValueError when cycle is below 1."),
    VQ_METHOD(mk_flow_block_pip,
              "mk_flow_block_pip($self, name, arb_i, priority=None, auto_req=False, "
              "auto_restart=False)",
              "Make a pipeline stage that serves the arbiter arb_i for ever: it waits until\n"
              "arb_i's master request is 1, acknowledges it through a new leaf at priority\n"
              "(None means 10), runs its one body block and comes back; it never exits.\n"
              "auto_req locks the leaf's request to 1; auto_restart makes the arbiter's\n"
              "reset (arb_set_reset) also start it again.\n"
              "\n"
              "Returns its FlowBlockIdent. Raises ModelAbort when arb_i is not an arbiter."),
    VQ_METHOD(initialize_flow_block, "initialize_flow_block($self, block_i)",
              "Open block_i: later assignments and closed blocks join it until it is\n"
              "closed. Opening a block other than an elif/else branch ends a pending\n"
              "if-chain first.\n"
              "\n"
              "Returns None."),
    VQ_METHOD(finalize_flow_block, "finalize_flow_block($self, block_i)",
              "Close block_i and join it to the block below it, or, with none, make it a\n"
              "root block of the module tracked with track_module_at_flow_init. block_i is\n"
              "the innermost open block, or the one just below it: the innermost is then\n"
              "closed first. An if-chain head stays pending for its elif and else\n"
              "branches.\n"
              "\n"
              "Returns None. Raises ModelAbort when no block is open, block_i is neither\n"
              "of those two, a root block has no module tracked for flow, or block_i is an\n"
              "elif, else, case or pick branch that continues no chain."),
    VQ_METHOD(finalize_flow_procedure, "finalize_flow_procedure($self)",
              "End the description of a module's behaviour: close the pending if-chain, if\n"
              "any, as a root block.\n"
              "\n"
              "Returns None. Raises ModelAbort when a block other than a pending chain is\n"
              "still open."),
    VQ_METHOD(check_flow_block_prefinalize, "check_flow_block_prefinalize($self, block_i)",
              "Check that block_i is complete for its kind (for example that a sequence has\n"
              "an element, a pipeline exactly one body block).\n"
              "\n"
              "Returns None. Raises ValueError with what is missing."),
    VQ_METHOD(get_last_skeleton_flow_block_type, "get_last_skeleton_flow_block_type($self)",
              "The kind of the innermost open sequence or parallel block.\n"
              "\n"
              "Returns an int: FlowBlockType.Sequential (0) or Parallel (1); 1 when none is\n"
              "open."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
