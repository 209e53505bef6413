#pragma once
// Argument parsing by position and keyword for METH_FASTCALL|METH_KEYWORDS
// entries, and the conversions every method shares. Converters set a Python
// error and throw PyErrSet on bad input.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "applications/py/module_py.hpp"
#include "model/common/identifier.hpp"
#include "model/common/slice.hpp"

namespace velquin::py {

inline constexpr int kMaxArgs = 8;

// One method's argument table: keyword names in order; the first `required`
// are mandatory, the others default to None (absent).
struct ArgSpec {
  const char* func;
  std::array<const char*, kMaxArgs> names;
  int count;
  int required;
};

class Args {
 public:
  Args(const ArgSpec& spec, ModuleState* st, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

  ModuleState* state() const { return st_; }
  // Null when an optional argument was not given.
  PyObject* raw(int i) const { return vals_[i]; }
  bool given(int i) const { return vals_[i] != nullptr && vals_[i] != Py_None; }

  std::string_view str(int i) const;
  bool boolean(int i) const;
  int32_t i32(int i) const;
  uint32_t u32(int i) const;
  uint64_t u64(int i) const;
  // An enumeration value: an unsigned int below `count`, else ValueError
  // "{enum_name} index out of range: {v}".
  uint32_t enum_index(int i, uint32_t count, std::string_view enum_name) const;

  HcpIdent hcp(int i) const;
  CcpIdent ccp(int i) const;
  FlowBlockIdent flow_block(int i) const;
  ModuleIdent module(int i) const;
  Slice slice(int i) const;
  std::optional<Slice> slice_opt(int i) const;

  [[noreturn]] void type_error(int i, std::string_view expected) const;

 private:
  const ArgSpec& spec_;
  ModuleState* st_;
  std::array<PyObject*, kMaxArgs> vals_{};
};

[[noreturn]] void raise_value_error(const std::string& msg);
// ValueError "{prefix}{repr(obj)}".
[[noreturn]] void raise_value_error_repr(std::string_view prefix, PyObject* obj);

}  // namespace velquin::py
