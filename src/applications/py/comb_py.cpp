// ModelArena: the ready-made combinational circuits. A generator's message
// is raised as ValueError; None stands where it made nothing.
#include "applications/py/ident_py.hpp"
#include "applications/py/model_arena_py.hpp"
#include "applications/py/operand_py.hpp"
#include "applications/py/warn_py.hpp"

namespace velquin::py {
namespace {

// Turns a generator's result into the Python return value. The error is tested first, and
// raise_value_error does not come back, so a result with a message never reaches wrap; with no
// message and no signal the caller gets None.
PyObject* outcome(const Args& a, const GenOutcome& out) {
  if (out.error) raise_value_error(*out.error);
  return out.sig ? wrap(a.state(), *out.sig) : none();
}

// A list of (HcpIdent, Slice) pairs.
std::vector<SliceTerm> slice_terms(const Args& a, int i) {
  std::vector<SliceTerm> out;
  // Each pair in list argument i becomes one term: its first member read as a signal through
  // hcp(), its second as a Slice. List order is kept, and an empty list gives no terms.
  for (const auto& [sig, slice] : a.pairs(i)) out.push_back({sig.hcp(), slice.slice()});
  return out;
}

// Runs check_readable on each term in list order, so the first unreadable signal is the one
// reported, and the generator runs only after every term has passed.
void check_terms_readable(const ModelArena& m, const std::vector<SliceTerm>& terms) {
  for (const SliceTerm& t : terms) check_readable(m, t.sig);
}

// An argument left out gives nullopt, so the width is chosen further on. A given one is converted
// with i32 and passed on unchecked, so 0 or a negative reaches the callee; gen_mux refuses it at
// its own width test.
std::optional<int32_t> width_opt(const Args& a, int i) {
  return a.given(i) ? std::optional<int32_t>(a.i32(i)) : std::nullopt;
}

// gen_mux($self, name, cond_i, cond_slice, if_true, if_false, true_slice=None, false_slice=None, width=None)
const ArgSpec gen_mux_args{
    "gen_mux", {"name", "cond_i", "cond_slice", "if_true", "if_false", "true_slice", "false_slice", "width"}, 8, 5};
// Converts all eight arguments, settles the width, checks, and only then turns int branches into
// constants and calls the generator. Example: if_true an 8-bit signal with no true_slice, if_false
// the int 3, width None: width becomes 8, the false branch becomes an 8-bit constant read as [0,
// 8), and an 8-bit wire is made.
PyObject* gen_mux_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const HcpIdent cond = a.hcp(1);
  const Slice cond_slice = a.slice(2);
  PyOperand t = operand(a, 3);
  PyOperand f = operand(a, 4);
  const std::optional<Slice> t_slice = a.slice_opt(5);
  const std::optional<Slice> f_slice = a.slice_opt(6);
  std::optional<int32_t> width = width_opt(a, 7);
  // A given slice sizes its branch even when it is not a valid range.
  if (!width && t.ident) width = t_slice ? t_slice->size() : m.hcp_width_of(*t.ident);
  // The false branch is consulted only when the true branch left the width unset, so a signal in
  // if_true decides it; with if_true an int and if_false a 4-bit signal, the width is 4.
  if (!width && f.ident) width = f_slice ? f_slice->size() : m.hcp_width_of(*f.ident);
  // Reached only when both branches are ints and no width was given.
  if (!width)
    raise_value_error(
        "cannot infer a width from int operands alone — pass width=<bits> (an int literal is sized by whatever it is "
        "used with)");
  // Everything the generator would refuse is refused before an int branch
  // becomes a constant.
  check_readable(m, cond);
  if (t.ident) check_readable(m, *t.ident);
  if (f.ident) check_readable(m, *f.ident);
  // Each later test runs only while err is still empty, so only the first failure is raised, in
  // the order condition, true slice, false slice, width.
  std::optional<std::string> err = m.cond_misfit(cond, cond_slice);
  if (!err && t.ident) err = m.slice_misfit(*t.ident, t_slice);
  if (!err && f.ident) err = m.slice_misfit(*f.ident, f_slice);
  // The width test comes last, so a width of 0 is reported only when the condition and both slices
  // passed.
  if (!err && *width < 1) err = cat("mux needs a width >= 1, got ", *width);
  if (err) raise_value_error(*err);
  // A signal branch keeps its own optional slice; an int branch becomes a constant of exactly
  // width bits under the mux name and is read whole through [0, width).
  auto branch = [&](const PyOperand& op, const std::optional<Slice>& slice) {
    if (op.ident) return SliceTerm{*op.ident, slice};
    return SliceTerm{const_from_int(m, name, op.int_value, *width), Slice{0, *width}};
  };
  // if_true is built before if_false, so with two int branches the true constant is made first.
  const SliceTerm if_true = branch(t, t_slice);
  const SliceTerm if_false = branch(f, f_slice);
  // width is passed as an optional, but it is always set at this point.
  const MuxOutcome out = m.gen_mux(name, cond, cond_slice, if_true, if_false, width);
  if (out.error) raise_value_error(*out.error);
  // The wire's global name is looked up once the wire exists, so the resize warnings can name it.
  const std::string wire_name(m.get_hcp_assign(*out.wire).get_global_name());
  // Each branch has its own report, so a call may warn once per branch.
  warn_asm_resize(out.true_report, wire_name);
  warn_asm_resize(out.false_report, wire_name);
  return wrap(a.state(), *out.wire);
}
VQ_ENTRY(gen_mux)

// gen_any_of($self, name, terms)
const ArgSpec gen_any_of_args{"gen_any_of", {"name", "terms"}, 2, 2};
// Every term is checked readable before the generator runs. An empty or single-term list still
// reaches gen_any_of, and outcome returns None when nothing is made.
PyObject* gen_any_of_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const std::vector<SliceTerm> terms = slice_terms(a, 1);
  check_terms_readable(m, terms);
  return outcome(a, m.gen_any_of(name, terms));
}
VQ_ENTRY(gen_any_of)

// gen_sum_cnt($self, name, bits, width=None)
const ArgSpec gen_sum_cnt_args{"gen_sum_cnt", {"name", "bits", "width"}, 3, 2};
// A width left out reaches the generator as nullopt rather than being computed here.
PyObject* gen_sum_cnt_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const std::vector<SliceTerm> bits = slice_terms(a, 1);
  const std::optional<int32_t> width = width_opt(a, 2);
  check_terms_readable(m, bits);
  return outcome(a, m.gen_sum_cnt(name, bits, width));
}
VQ_ENTRY(gen_sum_cnt)

PyObject* rotate(Args& a, ModelArena& m, RotateDir dir) {
  const std::string_view name = a.str(0);
  const HcpIdent sig = a.hcp(1);
  const Slice slice = a.slice(2);
  const int64_t amount = a.i64(3);
  const std::optional<int32_t> width = width_opt(a, 4);
  check_readable(m, sig);
  return outcome(a, m.gen_rotate(dir, name, sig, slice, amount, width));
}

// gen_rotate_left($self, name, sig_i, sig_slice, amount, width=None)
const ArgSpec gen_rotate_left_args{"gen_rotate_left", {"name", "sig_i", "sig_slice", "amount", "width"}, 5, 4};
PyObject* gen_rotate_left_body(Args& a, ModelArena& m) { return rotate(a, m, RotateDir::Left); }
VQ_ENTRY(gen_rotate_left)

// gen_rotate_right($self, name, sig_i, sig_slice, amount, width=None)
const ArgSpec gen_rotate_right_args{"gen_rotate_right", {"name", "sig_i", "sig_slice", "amount", "width"}, 5, 4};
PyObject* gen_rotate_right_body(Args& a, ModelArena& m) { return rotate(a, m, RotateDir::Right); }
VQ_ENTRY(gen_rotate_right)

}  // namespace

// Ends with an all-null entry, the terminator CPython expects of a PyMethodDef array.
PyMethodDef comb_methods[] = {
    VQ_METHOD(gen_mux,
              "gen_mux($self, name, cond_i, cond_slice, if_true, if_false, true_slice=None, "
              "false_slice=None, width=None)",
              "Make a wire that carries if_true when the condition (bits cond_slice of\n"
              "cond_i, a half-open range [start, stop) that must be 1 bit) is 1, else\n"
              "if_false. A branch is a signal, optionally cut by true_slice or false_slice,\n"
              "or an int (a constant \"<name>_c\"). The wire is width bits wide; None takes\n"
              "the width of the first signal branch (of its slice, when given). A branch of\n"
              "another width is zero-extended or cut, with a UserWarning.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError when both branches are ints and\n"
              "width is None, when the width is below 1, when a slice does not fit or the\n"
              "condition is not 1 bit; TypeError when a branch is neither an HcpIdent nor\n"
              "an int."),
    VQ_METHOD(gen_any_of, "gen_any_of($self, name, terms)",
              "Make a 1-bit signal that is 1 when any term is non-zero. terms is a list of\n"
              "(signal, Slice) pairs; a slice is a half-open bit range [start, stop), an\n"
              "invalid one (Slice()) the whole signal.\n"
              "\n"
              "Returns its HcpIdent; None for exactly one term (nothing is made); a\n"
              "constant 0 named name for no terms. Raises ValueError when a signal is a\n"
              "memory or a write port."),
    VQ_METHOD(gen_sum_cnt, "gen_sum_cnt($self, name, bits, width=None)",
              "Make the sum of bits, a list of (signal, Slice) pairs (a population count\n"
              "for 1-bit signals); a slice is a half-open bit range [start, stop), an\n"
              "invalid one (Slice()) the whole signal. The result is width bits wide; None\n"
              "makes it wide enough for the largest sum.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError for no terms, a width below 1, a\n"
              "slice that does not fit, or a memory or write-port signal."),
    VQ_METHOD(gen_rotate_left, "gen_rotate_left($self, name, sig_i, sig_slice, amount, width=None)",
              "Make the bits of sig_i rotated towards the most significant end by amount.\n"
              "sig_slice picks the half-open bit range [start, stop) rotated; an invalid\n"
              "one (Slice()) means the whole signal. amount is a signed 64-bit int taken\n"
              "modulo the range's width, or modulo width when given (1 up to the range's\n"
              "width); the result is as wide as the range.\n"
              "\n"
              "Returns its HcpIdent; None when the rotation reduces to 0 (nothing is made).\n"
              "Raises ValueError when the slice does not fit, for a bad width, or when\n"
              "sig_i is a memory or a write port."),
    VQ_METHOD(gen_rotate_right, "gen_rotate_right($self, name, sig_i, sig_slice, amount, width=None)",
              "Make the bits of sig_i rotated towards the least significant end by amount.\n"
              "sig_slice picks the half-open bit range [start, stop) rotated; an invalid\n"
              "one (Slice()) means the whole signal. amount is a signed 64-bit int taken\n"
              "modulo the range's width, or modulo width when given (1 up to the range's\n"
              "width); the result is as wide as the range.\n"
              "\n"
              "Returns its HcpIdent; None when the rotation reduces to 0 (nothing is made).\n"
              "Raises ValueError when the slice does not fit, for a bad width, or when\n"
              "sig_i is a memory or a write port."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
