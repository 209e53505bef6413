/*
 * Turns Python arguments into model operands and checks them before they reach the model. operand
 * sorts a value into an HcpIdent or a borrowed int. The check functions refuse memory blocks and
 * write ports as sources, read ports as destinations, and slices that reach past a signal.
 * const_from_int turns an int of any size into a constant of a given width.
 */
#include "applications/py/operand_py.hpp"

#include <vector>

#include "applications/py/ident_py.hpp"

namespace velquin::py {

PyOperand operand(const PyValue& v) {
  // The type is compared exactly, so an instance of a subclass of the HcpIdent type is not taken
  // as an ident; it falls through to the int test and then to the TypeError.
  if (Py_TYPE(v.obj()) == v.state()->hcp_ident_type) return PyOperand{v.hcp(), nullptr};
  // PyLong_Check also accepts bool and int subclasses; the pointer is borrowed from the argument,
  // which must outlive the PyOperand.
  if (PyLong_Check(v.obj())) return PyOperand{std::nullopt, v.obj()};
  v.type_error("HcpIdent or int");
}

PyOperand operand(const Args& a, int i) { return operand(a.at(i)); }

void check_readable(const ModelArena& m, const HcpIdent& src) {
  if (src.hw_type == HwComponentType::MemBlock)
    raise_value_error(cat("memory block \"", src.ident_base.get_rel_name(),
                          "\" cannot be read directly; read it through a memory element"));
  if (src.hw_type == HwComponentType::MemBlockIndexer &&
      !m.mem_eles.get(src.ident_base.arena_handle, src.ident_base.global_id).is_read)
    raise_value_error(cat("memory element \"", src.ident_base.get_rel_name(), "\" is a write port and cannot be read"));
}

// A read port is a continuous read of its word: an assignment to it would
// have no place in the Verilog and be lost.
void check_assignable(const ModelArena& m, const HcpIdent& des) {
  if (des.hw_type == HwComponentType::MemBlockIndexer &&
      m.mem_eles.get(des.ident_base.arena_handle, des.ident_base.global_id).is_read)
    raise_value_error(cat("memory element \"", des.ident_base.get_rel_name(), "\" is a read port and cannot be assigned"));
}

void check_slice_fits(const ModelArena& m, const HcpIdent& sig, const std::optional<Slice>& slice) {
  if (std::optional<std::string> misfit = m.slice_misfit(sig, slice)) raise_value_error(*misfit);
}

HcpIdent const_from_int(ModelArena& m, std::string_view name, PyObject* int_value, int32_t width) {
  // With no positive width the int is never converted, so any int passes here and make_const_val
  // gets no limbs.
  if (width <= 0) return m.make_const_val(name, {}, width);
  const PyRef value = check(PyNumber_Index(int_value));  // an exact int
  // Rounds up to whole 64-bit limbs: width 64 gives 1, 65 gives 2, 130 gives 3.
  const size_t words = (static_cast<size_t>(width) + 63) / 64;
  if (words == 1) {
    // The low 64 bits in two's complement; make_const_val masks them to the width.
    unsigned long long low = PyLong_AsUnsignedLongLongMask(value.get());
    // All ones is also a valid result of the mask conversion, so only a set error tells a failure
    // apart.
    if (low == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PyErrSet{};
    return m.make_const_val(name, {low}, width);
  }
  PyRef one = check(PyLong_FromLong(1));
  PyRef shift = check(PyLong_FromLong(width));
  PyRef top = check(PyNumber_Lshift(one.get(), shift.get()));
  PyRef mask = check(PyNumber_Subtract(top.get(), one.get()));
  // A Python int ANDs as if in unbounded two's complement: width 70 and value -1 give 2**70 - 1,
  // which fits the words*8 bytes.
  PyRef masked = check(PyNumber_And(value.get(), mask.get()));  // never negative
  std::vector<unsigned char> bytes(words * 8);
#if PY_VERSION_HEX >= 0x030D0000
  if (PyLong_AsNativeBytes(masked.get(), bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                           Py_ASNATIVEBYTES_LITTLE_ENDIAN | Py_ASNATIVEBYTES_UNSIGNED_BUFFER) < 0)
    throw PyErrSet{};
#else
  if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject*>(masked.get()), bytes.data(), bytes.size(), 1, 0) < 0)
    throw PyErrSet{};
#endif
  std::vector<uint64_t> limbs(words, 0);
  // Byte i lands in limb i/8 at bit 8*(i%8): byte 9 fills bits 8..15 of limb 1.
  for (size_t i = 0; i < bytes.size(); ++i) limbs[i / 8] |= static_cast<uint64_t>(bytes[i]) << (8 * (i % 8));
  return m.make_const_val(name, std::move(limbs), width);
}

}  // namespace velquin::py
