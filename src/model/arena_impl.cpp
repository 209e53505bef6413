// Construction and setters of the basic components.
#include "model/model_arena.hpp"

namespace velquin {
namespace {

// Aborts with both kind names, so a wrong handle reports what was passed before any store is
// touched.
void expect_kind(const HcpIdent& id, HwComponentType kind, std::string_view op) {
  if (id.hw_type != kind) abort_model(cat(op, ": expected ", kind_text(kind), ", got ", kind_text(id.hw_type)));
}

// An operand's bits: the slice when valid, else the whole operand.
Slice operand_range(const ModelArena& m, const HcpIdent& x, const std::optional<Slice>& s) {
  // A slice that is present but not valid counts as absent; the fallback is the operand's
  // destination slice, read from its assignment.
  if (s && s->is_valid()) return *s;
  return m.get_hcp_assign(x).get_des_slice();
}

// Every expression is read-only and carries its op (none for an empty expression) and its width;
// the caller fills in the operands.
Expression new_expression(bool is_user_com, std::string_view name, std::optional<LogicOp> op, int32_t bit_width) {
  Expression e;
  e.ident = HcpIdent::make(HwComponentType::Expression, SensitiveType::ReadOnly, is_user_com, name);
  e.op = op;
  e.bit_width = bit_width;
  return e;
}

}  // namespace

HcpIdent ModelArena::make_reg(bool is_user_com, std::string_view name, int32_t bit_width) {
  Reg r;
  // The sensitivity comes from the maker, not the caller: registers and memories are clocked,
  // wires combinational, values and expressions read-only.
  r.ident = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, is_user_com, name);
  r.bit_width = bit_width;
  return insert_hcp(regs, std::move(r));
}

HcpIdent ModelArena::make_wire(bool is_user_com, std::string_view name, int32_t bit_width) {
  Wire w;
  w.ident = HcpIdent::make(HwComponentType::Wire, SensitiveType::Combinational, is_user_com, name);
  w.bit_width = bit_width;
  return insert_hcp(wires, std::move(w));
}

// The value goes on as a single 64-bit limb, so a wider width gets only its low 64 bits from the
// caller; make_val_vv takes a full value.
HcpIdent ModelArena::make_val(bool is_user_com, std::string_view name, int32_t bit_width, uint64_t value) {
  // A negative width holds no bits, like width 0.
  return make_val_vv(is_user_com, name, bit_width,
                     VaryVal::from_limbs(std::span<const uint64_t>(&value, 1),
                                         bit_width > 0 ? static_cast<uint32_t>(bit_width) : 0));
}

HcpIdent ModelArena::make_val_vv(bool is_user_com, std::string_view name, int32_t bit_width, VaryVal value) {
  Val v;
  v.ident = HcpIdent::make(HwComponentType::Val, SensitiveType::ReadOnly, is_user_com, name);
  v.value = std::move(value);
  v.bit_width = bit_width;
  return insert_hcp(vals, std::move(v));
}

HcpIdent ModelArena::make_mem_blk(bool is_user_com, std::string_view name, int32_t bit_width, int32_t index_width) {
  // Memories reject non-positive widths here, while make_reg and make_wire take the width
  // unchecked.
  if (bit_width <= 0) abort_model(cat("bit_width must be positive, got ", bit_width));
  if (index_width <= 0) abort_model(cat("index_width must be positive, got ", index_width));
  MemBlk b;
  b.ident = HcpIdent::make(HwComponentType::MemBlock, SensitiveType::Clocked, is_user_com, name);
  b.bit_width = bit_width;
  b.index_width = index_width;
  return insert_hcp(mem_blks, std::move(b));
}

HcpIdent ModelArena::make_mem_ele(bool is_user_com, std::string_view name, const HcpIdent& master_mem_blk,
                                  const HcpIdent& index_ident, int32_t bit_width, bool is_read) {
  if (bit_width <= 0) abort_model(cat("bit_width must be positive, got ", bit_width));
  // The element is printed as "M[X]": M must be an array, X a signal, and the
  // element no wider than one word of M.
  expect_kind(master_mem_blk, HwComponentType::MemBlock, "make_mem_ele");
  if (index_ident.hw_type == HwComponentType::MemBlock)
    abort_model("make_mem_ele: the index must be a signal, got MEM_BLOCK");
  // The lookup uses the block's own handle and global id, so it aborts if the block is out of
  // range or belongs to another model.
  const MemBlk& mem = mem_blks.get(master_mem_blk.ident_base.arena_handle, master_mem_blk.ident_base.global_id);
  // An element narrower than the word is allowed: a memory with 32-bit words accepts elements of
  // width 1 to 32.
  if (bit_width > mem.bit_width)
    abort_model(cat("make_mem_ele: bit_width ", bit_width, " exceeds the word width ", mem.bit_width, " of memory \"",
                    master_mem_blk.ident_base.get_abs_name(), "\""));
  // The element names the memory's array, which exists only in the memory's
  // own module: no port can carry an array to another module.
  if (!module_trace_stack.empty() &&
      master_mem_blk.parent_module().ident_base.global_id != module_trace_stack.back().module.ident_base.global_id)
    abort_model(cat("make_mem_ele: memory element \"", name, "\" must be made in the module of its memory block \"",
                    master_mem_blk.ident_base.get_abs_name(), "\""));
  MemEle e;
  e.ident = HcpIdent::make(HwComponentType::MemBlockIndexer, SensitiveType::Clocked, is_user_com, name);
  e.master_mem_blk = master_mem_blk;
  e.index_ident = index_ident;
  e.bit_width = bit_width;
  e.is_read = is_read;
  return insert_hcp(mem_eles, std::move(e));
}

HcpIdent ModelArena::make_expression(bool is_user_com, std::string_view name, LogicOp op, const HcpIdent& a,
                                     const HcpIdent& b, const std::optional<Slice>& a_slice,
                                     const std::optional<Slice>& b_slice) {
  // Comparisons and logical and/or give one bit. The bitwise and arithmetic ops take the width of
  // a's range, so b never sets the result width: ArithPlus on an a whose range has 8 bits and a b
  // of 16 bits gives width 8.
  bool one_bit = false;
  switch (op) {
    case LogicOp::LogicalAnd:
    case LogicOp::LogicalOr:
    case LogicOp::RelationEq:
    case LogicOp::RelationNeq:
    case LogicOp::RelationLe:
    case LogicOp::RelationLeq:
    case LogicOp::RelationGe:
    case LogicOp::RelationGeq:
    case LogicOp::RelationSlt:
    case LogicOp::RelationSgt:
      one_bit = true;
      break;
    case LogicOp::BitwiseAnd:
    case LogicOp::BitwiseOr:
    case LogicOp::BitwiseXor:
    case LogicOp::BitwiseShl:
    case LogicOp::BitwiseShr:
    case LogicOp::ArithPlus:
    case LogicOp::ArithMinus:
    case LogicOp::ArithMul:
    case LogicOp::ArithDiv:
    case LogicOp::ArithDivr:
      break;
    // Any op outside both lists aborts, so single-operand and constant ops must go through their
    // own makers.
    default:
      abort_model(cat("Expression::new — unsupported op ", variant_name(op), " for this constructor"));
  }
  const Slice ra = operand_range(*this, a, a_slice);
  const Slice rb = operand_range(*this, b, b_slice);
  Expression e = new_expression(is_user_com, name, op, one_bit ? 1 : ra.size());
  e.a = a;
  e.b = b;
  // Both ranges are stored already resolved, never absent, so readers need not fall back again.
  e.a_slice = ra;
  e.b_slice = rb;
  return insert_hcp(expressions, std::move(e));
}

HcpIdent ModelArena::make_expression_single(bool is_user_com, std::string_view name, LogicOp op, const HcpIdent& a,
                                            const std::optional<Slice>& a_slice) {
  if (op != LogicOp::BitwiseInvr && op != LogicOp::SliceBit && op != LogicOp::LogicalNot)
    abort_model(cat("Expression::new_single_operand — unsupported op ", variant_name(op), " for this constructor"));
  const Slice ra = operand_range(*this, a, a_slice);
  // LogicalNot gives one bit; BitwiseInvr and SliceBit keep the width of a's range.
  Expression e = new_expression(is_user_com, name, op, op == LogicOp::LogicalNot ? 1 : ra.size());
  e.a = a;
  e.a_slice = ra;
  return insert_hcp(expressions, std::move(e));
}

HcpIdent ModelArena::make_expression_constant(bool is_user_com, std::string_view name, LogicOp op, const HcpIdent& a,
                                              int32_t width, const std::optional<Slice>& a_slice) {
  if (op != LogicOp::ExtendBit)
    abort_model(cat("Expression::new_with_const — unsupported op ", variant_name(op), " for this constructor"));
  const Slice ra = operand_range(*this, a, a_slice);
  Expression e = new_expression(is_user_com, name, op, width);
  e.a = a;
  e.a_slice = ra;
  // The target width is stored twice: as the result width and as the constant operand c.
  e.c = width;
  return insert_hcp(expressions, std::move(e));
}

HcpIdent ModelArena::make_expression_empty(bool is_user_com, std::string_view name, int32_t bit_width) {
  return insert_hcp(expressions, new_expression(is_user_com, name, std::nullopt, bit_width));
}

HcpIdent ModelArena::make_const_val(std::string_view name, std::vector<uint64_t> limbs, int32_t width) {
  // The suffix is added to the given name, so "x" becomes "x_c", and every constant made here is
  // marked as the user's.
  const std::string rel = cat(name, "_c");
  // A non-positive width skips the limbs entirely and makes a zero value.
  if (width <= 0) return make_val(true, rel, width, 0);
  VaryVal v = VaryVal::from_limbs(limbs, static_cast<uint32_t>(width));
  // Above 64 bits the whole limb vector is kept; at 64 or fewer only the first limb is passed on.
  if (width > 64) return make_val_vv(true, rel, width, std::move(v));
  return make_val(true, rel, width, v.limbs[0]);
}

void ModelArena::set_reg_reset(const HcpIdent& reg, const HcpIdent& reset_val) {
  expect_kind(reg, HwComponentType::Reg, "set_reg_reset");
  // The kind check runs first, so a wrong handle aborts naming its kind. The Taken guard then puts
  // the register back at scope end, even when a check below aborts.
  Taken<Reg> r(regs, reg.ident_base.arena_handle, reg.ident_base.global_id);
  if (r->reset_val) abort_model("reset_val is set already");
  r->reset_val = reset_val;
  // Setting a reset also fixes its clock mode to the positive edge.
  r->reset_clk_mode = ClockMode::PosEdge;
}

void ModelArena::set_wire_default(const HcpIdent& wire, const HcpIdent& default_val) {
  expect_kind(wire, HwComponentType::Wire, "set_wire_default");
  Taken<Wire> w(wires, wire.ident_base.arena_handle, wire.ident_base.global_id);
  if (w->default_val) abort_model("default_val is set already");
  // A wire's default can be disabled or set, never both, in either order: disabling first blocks
  // setting here, and setting first blocks disabling below.
  if (!w->default_enabled) abort_model("cannot set default_val on a no-default wire");
  w->default_val = default_val;
}

void ModelArena::disable_wire_default(const HcpIdent& wire) {
  expect_kind(wire, HwComponentType::Wire, "disable_wire_default");
  Taken<Wire> w(wires, wire.ident_base.arena_handle, wire.ident_base.global_id);
  if (w->default_val) abort_model("cannot disable default on a wire with a default_val");
  w->default_enabled = false;
}

}  // namespace velquin
