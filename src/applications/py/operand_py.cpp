#include "applications/py/operand_py.hpp"

#include <vector>

#include "applications/py/ident_py.hpp"

namespace velquin::py {

PyOperand operand(const Args& a, int i) {
  PyObject* o = a.raw(i);
  if (Py_TYPE(o) == a.state()->hcp_ident_type) return PyOperand{a.hcp(i), nullptr};
  if (PyLong_Check(o)) return PyOperand{std::nullopt, o};
  a.type_error(i, "HcpIdent or int");
}

HcpIdent const_from_int(ModelArena& m, std::string_view name, PyObject* value, int32_t width) {
  if (width <= 0) return m.make_const_val(name, {}, width);
  const size_t words = (static_cast<size_t>(width) + 63) / 64;
  if (words == 1) {
    // The low 64 bits in two's complement; make_const_val masks them to the width.
    unsigned long long low = PyLong_AsUnsignedLongLongMask(value);
    if (low == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PyErrSet{};
    return m.make_const_val(name, {low}, width);
  }
  PyRef one = check(PyLong_FromLong(1));
  PyRef shift = check(PyLong_FromLong(width));
  PyRef top = check(PyNumber_Lshift(one.get(), shift.get()));
  PyRef mask = check(PyNumber_Subtract(top.get(), one.get()));
  PyRef masked = check(PyNumber_And(value, mask.get()));  // never negative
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
  for (size_t i = 0; i < bytes.size(); ++i) limbs[i / 8] |= static_cast<uint64_t>(bytes[i]) << (8 * (i % 8));
  return m.make_const_val(name, std::move(limbs), width);
}

}  // namespace velquin::py
