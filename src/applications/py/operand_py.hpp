#pragma once
// Operands: where a signal is expected, a Python int of any size may stand
// for a constant.

#include <optional>
#include <string_view>

#include "applications/py/args_py.hpp"
#include "model/model_arena.hpp"

namespace velquin::py {

struct PyOperand {
  std::optional<HcpIdent> ident;
  PyObject* int_value = nullptr;  // borrowed; set when the operand is an int
};

// An HcpIdent, else an int, else the argument's TypeError.
PyOperand operand(const PyValue& v);
PyOperand operand(const Args& a, int i);

// ValueError unless `src` can be read where a source is taken: a write memory
// element declares no signal of its own, and a memory block is an array that
// only its elements index.
void check_readable(const ModelArena& m, const HcpIdent& src);
// Refuses a memory read port as a destination (ValueError).
void check_assignable(const ModelArena& m, const HcpIdent& des);

// ValueError with the model's message (slice_misfit) for a valid slice that
// reaches past `sig`; an absent or invalid slice (the whole signal) passes.
void check_slice_fits(const ModelArena& m, const HcpIdent& sig, const std::optional<Slice>& slice);

// The user constant "{name}_c": `value` masked to `width` bits in two's
// complement (make_const_val). An int subclass counts by its int value: its
// operators are never called.
HcpIdent const_from_int(ModelArena& m, std::string_view name, PyObject* value, int32_t width);

}  // namespace velquin::py
