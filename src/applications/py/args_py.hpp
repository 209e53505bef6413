#pragma once
// Argument parsing by position and keyword for METH_FASTCALL|METH_KEYWORDS
// entries, and the conversions every method shares. Converters set a Python
// error and throw PyErrSet on bad input.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "applications/py/module_py.hpp"
#include "model/common/identifier.hpp"
#include "model/common/slice.hpp"
#include "model/flow_block/zync.hpp"

namespace velquin::py {

inline constexpr int kMaxArgs = 8;

// One method's argument table: keyword names in order; the first `required`
// are mandatory. An optional argument that is not given is absent; the
// converter that reads it says what absence (or None) means.
struct ArgSpec {
  const char* func;
  std::array<const char*, kMaxArgs> names;
  int count;
  int required;
};

// One Python value under conversion, with where it came from for messages:
// argument `arg` of the method and, inside lists and tuples, the item path
// ("[2][0]"). The object is borrowed from the call's arguments.
class PyValue {
 public:
  PyValue(const ArgSpec& spec, ModuleState* st, int arg, PyObject* obj, std::string path = {})
      : spec_(&spec), st_(st), arg_(arg), obj_(obj), path_(std::move(path)) {}

  PyObject* obj() const { return obj_; }
  ModuleState* state() const { return st_; }
  bool is_none() const { return obj_ == Py_None; }

  std::string_view str() const;
  bool boolean() const;
  int32_t i32() const;
  uint32_t u32() const;
  int64_t i64() const;
  uint64_t u64() const;
  HcpIdent hcp() const;
  CcpIdent ccp() const;
  FlowBlockIdent flow_block() const;
  ModuleIdent module() const;
  Slice slice() const;

  // The items of a list or tuple; `items(n)` also requires exactly n of them.
  std::vector<PyValue> items() const;
  std::vector<PyValue> items(size_t n) const;

  [[noreturn]] void type_error(std::string_view expected) const;

 private:
  // Raises `exc_type` with "{func}() argument '{name}'[ item {path}] {what}".
  [[noreturn]] void fail(PyObject* exc_type, std::string_view what) const;
  template <class T>
  T int_in_range(long long lo, unsigned long long hi) const;
  template <class T>
  T ident(PyTypeObject* type, std::string_view expected) const;

  const ArgSpec* spec_;
  ModuleState* st_;
  int arg_;
  PyObject* obj_;
  std::string path_;
};

class Args {
 public:
  Args(const ArgSpec& spec, ModuleState* st, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

  ModuleState* state() const { return st_; }
  // Null when an optional argument was not given.
  PyObject* raw(int i) const { return vals_[i]; }
  bool given(int i) const { return vals_[i] != nullptr && vals_[i] != Py_None; }
  // An argument that was passed (by position or by name), for converters of its own kind.
  PyValue at(int i) const { return PyValue(spec_, st_, i, vals_[i]); }

  std::string_view str(int i) const { return at(i).str(); }
  bool boolean(int i) const { return at(i).boolean(); }
  // `dflt` when the argument is not given.
  bool boolean_or(int i, bool dflt) const { return vals_[i] == nullptr ? dflt : boolean(i); }
  int32_t i32(int i) const { return at(i).i32(); }
  uint32_t u32(int i) const { return at(i).u32(); }
  int64_t i64(int i) const { return at(i).i64(); }
  uint64_t u64(int i) const { return at(i).u64(); }
  // An assignment priority: None or not given means DEFAULT_UE_PRI_USER (10),
  // whatever the current priority mode.
  int32_t priority(int i) const;
  // An enumeration value: an unsigned int below `count`, else ValueError
  // "{enum_name} index out of range: {v}".
  uint32_t enum_index(int i, uint32_t count, std::string_view enum_name) const;

  HcpIdent hcp(int i) const { return at(i).hcp(); }
  CcpIdent ccp(int i) const { return at(i).ccp(); }
  FlowBlockIdent flow_block(int i) const { return at(i).flow_block(); }
  ModuleIdent module(int i) const { return at(i).module(); }
  Slice slice(int i) const { return at(i).slice(); }
  std::optional<Slice> slice_opt(int i) const;

  // A list or tuple whose items are pairs (lists or tuples of two), each side
  // left for the caller to convert.
  std::vector<std::pair<PyValue, PyValue>> pairs(int i) const;
  // A list or tuple of synchroniser binds, each a 4-tuple (arb_i, priority or
  // None, auto_ack, cond_i or None); a None priority is `default_priority`.
  std::vector<ZyncBindSpec> zync_binds(int i, int32_t default_priority) const;

  [[noreturn]] void type_error(int i, std::string_view expected) const { at(i).type_error(expected); }

 private:
  const ArgSpec& spec_;
  ModuleState* st_;
  std::array<PyObject*, kMaxArgs> vals_{};
};

[[noreturn]] void raise_value_error(const std::string& msg);
// ValueError "{prefix}{repr(obj)}".
[[noreturn]] void raise_value_error_repr(std::string_view prefix, PyObject* obj);

}  // namespace velquin::py
