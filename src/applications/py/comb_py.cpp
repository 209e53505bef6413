// ModelArena: the ready-made combinational circuits. A generator's message
// is raised as ValueError; None stands where it made nothing.
#include "applications/py/ident_py.hpp"
#include "applications/py/model_arena_py.hpp"
#include "applications/py/operand_py.hpp"
#include "applications/py/warn_py.hpp"

namespace velquin::py {
namespace {

PyObject* outcome(const Args& a, const GenOutcome& out) {
  if (out.error) raise_value_error(*out.error);
  return out.sig ? wrap(a.state(), *out.sig) : none();
}

// A list of (HcpIdent, Slice) pairs.
std::vector<SliceTerm> slice_terms(const Args& a, int i) {
  std::vector<SliceTerm> out;
  for (const auto& [sig, slice] : a.pairs(i)) out.push_back({sig.hcp(), slice.slice()});
  return out;
}

void check_terms_readable(const ModelArena& m, const std::vector<SliceTerm>& terms) {
  for (const SliceTerm& t : terms) check_readable(m, t.sig);
}

std::optional<int32_t> width_opt(const Args& a, int i) {
  return a.given(i) ? std::optional<int32_t>(a.i32(i)) : std::nullopt;
}

// gen_mux($self, name, cond_i, cond_slice, if_true, if_false, true_slice=None, false_slice=None, width=None)
const ArgSpec gen_mux_args{
    "gen_mux", {"name", "cond_i", "cond_slice", "if_true", "if_false", "true_slice", "false_slice", "width"}, 8, 5};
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
  if (!width && f.ident) width = f_slice ? f_slice->size() : m.hcp_width_of(*f.ident);
  if (!width)
    raise_value_error(
        "cannot infer a width from int operands alone — pass width=<bits> (an int literal is sized by whatever it is "
        "used with)");
  // Everything the generator would refuse is refused before an int branch
  // becomes a constant.
  check_readable(m, cond);
  if (t.ident) check_readable(m, *t.ident);
  if (f.ident) check_readable(m, *f.ident);
  std::optional<std::string> err = m.cond_misfit(cond, cond_slice);
  if (!err && t.ident) err = m.slice_misfit(*t.ident, t_slice);
  if (!err && f.ident) err = m.slice_misfit(*f.ident, f_slice);
  if (!err && *width < 1) err = cat("mux needs a width >= 1, got ", *width);
  if (err) raise_value_error(*err);
  auto branch = [&](const PyOperand& op, const std::optional<Slice>& slice) {
    if (op.ident) return SliceTerm{*op.ident, slice};
    return SliceTerm{const_from_int(m, name, op.int_value, *width), Slice{0, *width}};
  };
  const SliceTerm if_true = branch(t, t_slice);
  const SliceTerm if_false = branch(f, f_slice);
  const MuxOutcome out = m.gen_mux(name, cond, cond_slice, if_true, if_false, width);
  if (out.error) raise_value_error(*out.error);
  const std::string wire_name(m.get_hcp_assign(*out.wire).get_global_name());
  warn_asm_resize(out.true_report, wire_name);
  warn_asm_resize(out.false_report, wire_name);
  return wrap(a.state(), *out.wire);
}
VQ_ENTRY(gen_mux)

// gen_any_of($self, name, terms)
const ArgSpec gen_any_of_args{"gen_any_of", {"name", "terms"}, 2, 2};
PyObject* gen_any_of_body(Args& a, ModelArena& m) {
  const std::string_view name = a.str(0);
  const std::vector<SliceTerm> terms = slice_terms(a, 1);
  check_terms_readable(m, terms);
  return outcome(a, m.gen_any_of(name, terms));
}
VQ_ENTRY(gen_any_of)

// gen_sum_cnt($self, name, bits, width=None)
const ArgSpec gen_sum_cnt_args{"gen_sum_cnt", {"name", "bits", "width"}, 3, 2};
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

PyMethodDef comb_methods[] = {
    VQ_METHOD(gen_mux,
              "gen_mux($self, name, cond_i, cond_slice, if_true, if_false, true_slice=None, false_slice=None, "
              "width=None)",
              "A wire driven by if_true when the condition is 1, else by if_false (signals or ints)."),
    VQ_METHOD(gen_any_of, "gen_any_of($self, name, terms)",
              "1 when any (signal, slice) term is non-zero; None for a single term."),
    VQ_METHOD(gen_sum_cnt, "gen_sum_cnt($self, name, bits, width=None)",
              "The sum of the (signal, slice) terms, wide enough for the largest sum unless width is given."),
    VQ_METHOD(gen_rotate_left, "gen_rotate_left($self, name, sig_i, sig_slice, amount, width=None)",
              "The signal rotated left by amount (over its low width bits); None for a rotation by 0."),
    VQ_METHOD(gen_rotate_right, "gen_rotate_right($self, name, sig_i, sig_slice, amount, width=None)",
              "The signal rotated right by amount (over its low width bits); None for a rotation by 0."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
