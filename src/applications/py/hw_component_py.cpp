// ModelArena: hardware construction. Each entry converts its arguments,
// calls one model operation and wraps the result.
#include <vector>

#include "applications/py/ident_py.hpp"
#include "applications/py/model_arena_py.hpp"
#include "applications/py/operand_py.hpp"
#include "backends/verilog/verilog_names.hpp"

namespace velquin::py {
namespace {

// Negative widths are refused once the arguments are converted, before anything is made.
int32_t checked_width(int32_t w) {
  // Zero is not negative, so a width of 0 is returned unchanged; any refusal of it is left to the
  // model.
  if (w < 0) raise_value_error(cat("bit_width must not be negative, got ", w));
  return w;
}

// The argument must be an index below kLogicOpCount (the docstrings report ValueError otherwise).
// It is cast straight to LogicOp, so the enumerators must run from 0 to kLogicOpCount - 1 in that
// order for the index to name the right op.
LogicOp op_arg(const Args& a, int i) {
  return static_cast<LogicOp>(a.enum_index(i, kLogicOpCount, "LogicOp"));
}


// Turns argument i into the limb vector for VaryVal::from_limbs. An empty list gives an empty
// vector, which the mk_val_vv docstring treats as all missing limbs, i.e. the value 0.
std::vector<uint64_t> limbs_arg(const Args& a, int i) {
  PyObject* o = a.raw(i);
  // PyList_Check accepts list subclasses but refuses tuples and other sequences, so limbs must
  // really be a list.
  if (!PyList_Check(o)) a.type_error(i, "list");
  std::vector<uint64_t> limbs;
  // The list size is known up front, so one reservation avoids regrowth while pushing.
  limbs.reserve(static_cast<size_t>(PyList_GET_SIZE(o)));
  for (Py_ssize_t k = 0; k < PyList_GET_SIZE(o); ++k) {
    PyObject* item = PyList_GET_ITEM(o, k);
    // bool is an int subclass, so True and False pass this check as 1 and 0. The message names
    // mk_val_vv because that is the only caller.
    if (!PyLong_Check(item)) {
      PyErr_Format(PyExc_TypeError, "mk_val_vv() argument 'limbs' must hold ints, not %s", Py_TYPE(item)->tp_name);
      throw PyErrSet{};
    }
    // For an exact int, this raises OverflowError both for a negative value and for one of 2**64
    // or more.
    unsigned long long v = PyLong_AsUnsignedLongLong(item);
    // A return of all ones is also the legitimate value 2**64 - 1, so only PyErr_Occurred tells a
    // failure apart. The library's error is cleared and replaced by one that names the argument.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
      PyErr_SetString(PyExc_OverflowError, "mk_val_vv() argument 'limbs' holds a value out of unsigned 64-bit range");
      throw PyErrSet{};
    }
    limbs.push_back(v);
  }
  return limbs;
}

// mk_reg($self, name, bit_width)
const ArgSpec mk_reg_args{"mk_reg", {"name", "bit_width"}, 2, 2};
// Both arguments are converted before the width is checked, so a badly typed name is reported
// before a negative width. The ArgSpec counts 2, 2 make both arguments required.
PyObject* mk_reg_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t width = a.i32(1);
  // a.state() is the module state that holds the Python type objects wrap uses to box the returned
  // HcpIdent.
  return wrap(a.state(), m.make_reg(true, name, checked_width(width)));
}
VQ_ENTRY(mk_reg)

// mk_wire($self, name, bit_width)
const ArgSpec mk_wire_args{"mk_wire", {"name", "bit_width"}, 2, 2};
// Same order as mk_reg: convert name and width, then refuse a negative width, then make the wire.
PyObject* mk_wire_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t width = a.i32(1);
  return wrap(a.state(), m.make_wire(true, name, checked_width(width)));
}
VQ_ENTRY(mk_wire)

// mk_val($self, name, bit_width, init_val)
const ArgSpec mk_val_args{"mk_val", {"name", "bit_width", "init_val"}, 3, 3};
PyObject* mk_val_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t width = a.i32(1);
  // init_val is converted as an unsigned 64-bit int, so a negative or wider int fails here with
  // OverflowError. Cutting it to bit_width is left to make_val.
  uint64_t value = a.u64(2);
  return wrap(a.state(), m.make_val(true, name, checked_width(width), value));
}
VQ_ENTRY(mk_val)

// mk_val_vv($self, name, bit_width, limbs)
const ArgSpec mk_val_vv_args{"mk_val_vv", {"name", "bit_width", "limbs"}, 3, 3};
// The limbs are converted before the width check, so a malformed list is reported even when
// bit_width is also negative.
PyObject* mk_val_vv_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t width = a.i32(1);
  std::vector<uint64_t> limbs = limbs_arg(a, 2);
  // The result is discarded; the call is made only for its refusal of a negative width.
  checked_width(width);
  // Because a negative width has already raised, the cast to uint32_t only ever sees values from 0
  // up. For example, width 70 with two limbs keeps all 64 bits of the first and the low 6 bits of
  // the second, as the docstring describes.
  return wrap(a.state(),
              m.make_val_vv(true, name, width, VaryVal::from_limbs(limbs, static_cast<uint32_t>(width))));
}
VQ_ENTRY(mk_val_vv)

// mk_mem_blk($self, name, bit_width, index_width)
const ArgSpec mk_mem_blk_args{"mk_mem_blk", {"name", "bit_width", "index_width"}, 3, 3};
// Unlike the other constructors, no checked_width call is made here. Negative or zero widths go to
// make_mem_blk, which the docstring says answers with ModelAbort.
PyObject* mk_mem_blk_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  int32_t bit_width = a.i32(1);
  int32_t index_width = a.i32(2);
  // The declaration prints 2**index_width - 1 in decimal: keep that number printable.
  if (index_width > 1024) raise_value_error(cat("index_width must be at most 1024, got ", index_width));
  // An index_width of exactly 1024 passes the bound above.
  return wrap(a.state(), m.make_mem_blk(true, name, bit_width, index_width));
}
VQ_ENTRY(mk_mem_blk)

// mk_mem_ele($self, name, master_mem_blk_i, index_ident, bit_width, is_read)
const ArgSpec mk_mem_ele_args{
    "mk_mem_ele", {"name", "master_mem_blk_i", "index_ident", "bit_width", "is_read"}, 5, 5};
// Converts all five arguments first, then refuses an unreadable address before asking the model
// for the port.
PyObject* mk_mem_ele_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  // The memory argument is not checked here; make_mem_ele is left to judge whether it names a
  // memory.
  HcpIdent mem = a.hcp(1);
  HcpIdent index = a.hcp(2);
  int32_t width = a.i32(3);
  bool is_read = a.boolean(4);
  // A memory as the index is the model's own refusal.
  if (index.hw_type != HwComponentType::MemBlock) check_readable(m, index);
  // bit_width is passed as converted, without checked_width; the docstring reports ModelAbort when
  // it is not positive.
  return wrap(a.state(), m.make_mem_ele(true, name, mem, index, width, is_read));
}
VQ_ENTRY(mk_mem_ele)

// mk_expression($self, name, op, a, b, a_slice=None, b_slice=None)
const ArgSpec mk_expression_args{"mk_expression", {"name", "op", "a", "b", "a_slice", "b_slice"}, 6, 4};
// The counts 6 and 4 make a_slice and b_slice optional. The op, operand kinds, readability and
// slice fit are all checked before const_from_int runs, so a call refused by any check adds no
// constant to the model.
PyObject* mk_expression_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  LogicOp op = op_arg(a, 1);
  // operand yields either an identifier or an int value. The docstring reports TypeError for
  // anything else.
  PyOperand lhs = operand(a, 2);
  PyOperand rhs = operand(a, 3);
  std::optional<Slice> a_slice = a.slice_opt(4);
  std::optional<Slice> b_slice = a.slice_opt(5);
  if (!is_binary_op(op))
    raise_value_error(cat(variant_name(op), " is not a binary expression op "
                                            "(use mk_expression_single / mk_extend_bit / the assign path)"));
  // With both operands ints there is no signal to take a width from.
  if (!lhs.ident && !rhs.ident) raise_value_error("expression needs at least one signal operand, not two ints");
  // Only real signals are checked for readability; an int operand is turned into a constant later.
  if (lhs.ident) check_readable(m, *lhs.ident);
  if (rhs.ident) check_readable(m, *rhs.ident);
  // An int operand is a constant as wide as the whole other operand.
  const HcpIdent a_sig = lhs.ident ? *lhs.ident : *rhs.ident;
  // When one operand is an int, a_sig and b_sig are the same signal. For example, a = 3 and b = an
  // 8-bit wire w make both w, so a_slice is checked against w, and 3 becomes an 8-bit constant.
  const HcpIdent b_sig = rhs.ident ? *rhs.ident : *lhs.ident;
  check_slice_fits(m, a_sig, a_slice);
  check_slice_fits(m, b_sig, b_slice);
  // The constant takes the width of the whole other signal, not of its slice. At most one of this
  // line and the next makes a constant, since two ints were refused above.
  if (!lhs.ident) lhs.ident = const_from_int(m, name, lhs.int_value, m.hcp_width_of(a_sig));
  if (!rhs.ident) rhs.ident = const_from_int(m, name, rhs.int_value, m.hcp_width_of(b_sig));
  return wrap(a.state(), m.make_expression(true, name, op, *lhs.ident, *rhs.ident, a_slice, b_slice));
}
VQ_ENTRY(mk_expression)

// mk_expression_single($self, name, op, a, a_slice=None)
const ArgSpec mk_expression_single_args{"mk_expression_single", {"name", "op", "a", "a_slice"}, 4, 3};
// There is no int-operand path here; operand a must be an identifier, and the spec counts 4, 3
// make a_slice optional.
PyObject* mk_expression_single_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  LogicOp op = op_arg(a, 1);
  HcpIdent operand_a = a.hcp(2);
  std::optional<Slice> a_slice = a.slice_opt(3);
  if (!is_unary_op(op))
    raise_value_error(cat(variant_name(op), " is not a unary expression op (use mk_expression / the assign path)"));
  check_readable(m, operand_a);
  check_slice_fits(m, operand_a, a_slice);
  return wrap(a.state(), m.make_expression_single(true, name, op, operand_a, a_slice));
}
VQ_ENTRY(mk_expression_single)

// mk_extend_bit($self, name, a, c, a_slice=None)
const ArgSpec mk_extend_bit_args{"mk_extend_bit", {"name", "a", "c", "a_slice"}, 4, 3};
// Argument c is the target width of the zero extension and is refused only when negative. The
// extension goes through make_expression_constant with LogicOp::ExtendBit, carrying c as the
// constant operand.
PyObject* mk_extend_bit_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  HcpIdent operand_a = a.hcp(1);
  int32_t width = a.i32(2);
  std::optional<Slice> a_slice = a.slice_opt(3);
  checked_width(width);
  check_readable(m, operand_a);
  check_slice_fits(m, operand_a, a_slice);
  return wrap(a.state(),
              m.make_expression_constant(true, name, LogicOp::ExtendBit, operand_a, width, a_slice));
}
VQ_ENTRY(mk_extend_bit)

// mark_as_io($self, hcp_i, is_input, io_name)
const ArgSpec mark_as_io_args{"mark_as_io", {"hcp_i", "is_input", "io_name"}, 3, 3};
// The port name is validated before the model is touched, so a refused name leaves any earlier
// mark on hcp_i as it was.
PyObject* mark_as_io_body(Args& a, ModelArena& m) {
  const HcpIdent hcp = a.hcp(0);
  const bool is_input = a.boolean(1);
  const std::string_view io_name = a.str(2);
  // The name becomes a port name of the top module as it stands.
  if (const std::string_view problem = io_name_problem(io_name); !problem.empty())
    raise_value_error_repr(problem, a.raw(2));
  m.mark_as_io(hcp, is_input, io_name);
  return none();
}
VQ_ENTRY(mark_as_io)

// is_marked_as_io($self, hcp_i)
const ArgSpec is_marked_as_io_args{"is_marked_as_io", {"hcp_i"}, 1, 1};
PyObject* is_marked_as_io_body(Args& a, ModelArena& m) {
  // Reads the flag from the component's assignment record without changing anything.
  return PyBool_FromLong(m.get_hcp_assign(a.hcp(0)).is_marked_as_io());
}
VQ_ENTRY(is_marked_as_io)

// set_reg_reset and set_wire_default share one body: the value must be
// readable and not the component itself (of `kind`; another kind is refused
// by the model, naming the kind it got).
using ValueSetter = void (ModelArena::*)(const HcpIdent&, const HcpIdent&);
// The setter is a pointer to a ModelArena member, so one body serves both public methods. The
// target's kind is not checked here. The self-value test applies only when the target has the
// expected kind, and it compares global ids, which the HcpIdent getter documents as unique per
// component.
PyObject* set_value(Args& a, ModelArena& m, HwComponentType kind, std::string_view own_value, ValueSetter setter) {
  const HcpIdent target = a.hcp(0);
  const HcpIdent value = a.hcp(1);
  // Readability is checked first, so a memory or write port given as the value is reported before
  // the self-value case.
  check_readable(m, value);
  if (target.hw_type == kind && value.ident_base.global_id == target.ident_base.global_id)
    raise_value_error(std::string(own_value));
  (m.*setter)(target, value);
  return none();
}

// set_reg_reset($self, reg_i, reset_val_i)
const ArgSpec set_reg_reset_args{"set_reg_reset", {"reg_i", "reset_val_i"}, 2, 2};
// Passes the register kind, the message for a register used as its own reset, and the model
// setter.
PyObject* set_reg_reset_body(Args& a, ModelArena& m) {
  return set_value(a, m, HwComponentType::Reg, "set_reg_reset: a register cannot be its own reset value",
                   &ModelArena::set_reg_reset);
}
VQ_ENTRY(set_reg_reset)

// set_wire_default($self, wire_i, default_val_i)
const ArgSpec set_wire_default_args{"set_wire_default", {"wire_i", "default_val_i"}, 2, 2};
// Same shared body, with the wire kind and the model's default setter.
PyObject* set_wire_default_body(Args& a, ModelArena& m) {
  return set_value(a, m, HwComponentType::Wire, "set_wire_default: a wire cannot be its own default",
                   &ModelArena::set_wire_default);
}
VQ_ENTRY(set_wire_default)

// get_hw_bit_sz($self, hcp_i)
const ArgSpec get_hw_bit_sz_args{"get_hw_bit_sz", {"hcp_i"}, 1, 1};
PyObject* get_hw_bit_sz_body(Args& a, ModelArena& m) {
  // The docstring reports ModelAbort from hcp_width_of for a memory.
  return PyLong_FromLong(m.hcp_width_of(a.hcp(0)));
}
VQ_ENTRY(get_hw_bit_sz)

}  // namespace

// Each VQ_METHOD pairs an entry defined above with its signature and docstring. CPython requires
// the table to end with the all-null sentinel.
PyMethodDef hw_component_methods[] = {
    VQ_METHOD(mk_reg, "mk_reg($self, name, bit_width)",
              "Make a register of bit_width bits in the tracked module. It changes at the\n"
              "rising edge of \"clk\"; give it a reset value with set_reg_reset.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError for a negative bit_width; ModelAbort\n"
              "when no module is tracked or the name is too long."),
    VQ_METHOD(mk_wire, "mk_wire($self, name, bit_width)",
              "Make a wire of bit_width bits in the tracked module, driven combinationally\n"
              "by its assignments; set_wire_default gives the value it takes when none of\n"
              "them applies.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError for a negative bit_width; ModelAbort\n"
              "when no module is tracked or the name is too long."),
    VQ_METHOD(mk_val, "mk_val($self, name, bit_width, init_val)",
              "Make a constant of bit_width bits holding init_val (an unsigned 64-bit int),\n"
              "cut to the width. mk_val_vv makes wider values.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError for a negative bit_width;\n"
              "OverflowError when init_val is negative or does not fit 64 bits; ModelAbort\n"
              "when no module is tracked."),
    VQ_METHOD(mk_val_vv, "mk_val_vv($self, name, bit_width, limbs)",
              "Make a constant of any width from limbs, a list of unsigned 64-bit ints,\n"
              "least significant first; bits above bit_width are dropped and missing limbs\n"
              "are 0.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError for a negative bit_width; TypeError\n"
              "when limbs is not a list of ints; OverflowError for a limb outside 64 bits;\n"
              "ModelAbort when no module is tracked."),
    VQ_METHOD(mk_mem_blk, "mk_mem_blk($self, name, bit_width, index_width)",
              "Make a memory of 2**index_width words of bit_width bits. It is read and\n"
              "written only through ports made with mk_mem_ele.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError when index_width is above 1024;\n"
              "ModelAbort when a width is not positive or no module is tracked."),
    VQ_METHOD(mk_mem_ele, "mk_mem_ele($self, name, master_mem_blk_i, index_ident, bit_width, is_read)",
              "Make a port of the memory master_mem_blk_i at the address signal\n"
              "index_ident: a read port (is_read True) is a signal of bit_width bits\n"
              "carrying the word there, read combinationally (no clock cycle); a write port\n"
              "(is_read False) writes the word there when gen_basic_assign assigns it. A\n"
              "memory has no reset and no initial contents.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError when index_ident is a memory or a\n"
              "write port; ModelAbort when bit_width is not positive or no module is\n"
              "tracked."),
    VQ_METHOD(mk_expression, "mk_expression($self, name, op, a, b, a_slice=None, b_slice=None)",
              "Make the expression a op b (op a two-operand LogicOp). It is as wide as\n"
              "operand a (or a_slice), or 1 bit for a relation or a logical operator.\n"
              "a_slice and b_slice pick half-open bit ranges [start, stop) of the operands;\n"
              "None means the whole signal. An int operand becomes a constant \"<name>_c\" as\n"
              "wide as the whole other operand.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError when op is out of range or not a\n"
              "two-operand operator, when both operands are ints, when a slice does not fit\n"
              "its operand, or when an operand is a memory or a write port; TypeError when\n"
              "an operand is neither an HcpIdent nor an int; ModelAbort when no module is\n"
              "tracked."),
    VQ_METHOD(mk_expression_single, "mk_expression_single($self, name, op, a, a_slice=None)",
              "Make the one-operand expression op a, op being LogicOp.BitwiseInvr (as wide\n"
              "as a) or LogicOp.LogicalNot (1 bit). a_slice picks the half-open bit range\n"
              "[start, stop) of a; None means the whole signal.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError when op is out of range or not one\n"
              "of the two, when a_slice does not fit a, or when a is a memory or a write\n"
              "port; ModelAbort when no module is tracked."),
    VQ_METHOD(mk_extend_bit, "mk_extend_bit($self, name, a, c, a_slice=None)",
              "Make an expression that zero-extends a (or its bits a_slice, a half-open\n"
              "range [start, stop)) to c bits. Use it to keep the carry of a sum: the sum\n"
              "is as wide as its first operand.\n"
              "\n"
              "Returns its HcpIdent. Raises ValueError for a negative c, when a_slice does\n"
              "not fit a, or when a is a memory or a write port; ModelAbort when no module\n"
              "is tracked."),
    VQ_METHOD(mark_as_io, "mark_as_io($self, hcp_i, is_input, io_name)",
              "Make hcp_i a port of the top module named io_name: an input when is_input is\n"
              "True, else an output. A signal of a sub-module is routed through the modules\n"
              "in between. A signal has one mark: marking it again replaces the first\n"
              "(name and direction). An input port drives the signal: do not assign it\n"
              "as well. emit refuses an io_name marked on two signals or taken by a signal\n"
              "of the top module.\n"
              "\n"
              "Returns None. Raises ValueError when io_name is not a Verilog identifier or\n"
              "is a reserved word."),
    VQ_METHOD(is_marked_as_io, "is_marked_as_io($self, hcp_i)",
              "Whether hcp_i is marked as a port (mark_as_io).\n"
              "\n"
              "Returns a bool."),
    VQ_METHOD(set_reg_reset, "set_reg_reset($self, reg_i, reset_val_i)",
              "Give the register reg_i the reset value reset_val_i (usually a constant from\n"
              "mk_val): it loads it at a rising edge of \"clk\" while \"mrst\" is 1, whatever\n"
              "else assigns it.\n"
              "\n"
              "Returns None. Raises ValueError when reset_val_i is reg_i itself, a memory\n"
              "or a write port; ModelAbort when reg_i is not a register or already has a\n"
              "reset value."),
    VQ_METHOD(set_wire_default, "set_wire_default($self, wire_i, default_val_i)",
              "Give the wire wire_i the value default_val_i for the cycles in which no\n"
              "assignment drives it.\n"
              "\n"
              "Returns None. Raises ValueError when default_val_i is wire_i itself, a\n"
              "memory or a write port; ModelAbort when wire_i is not a wire or already has\n"
              "a default."),
    VQ_METHOD(get_hw_bit_sz, "get_hw_bit_sz($self, hcp_i)",
              "The width of hcp_i in bits (1 for a state flag).\n"
              "\n"
              "Returns an int. Raises ModelAbort for a memory (use its ports)."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
