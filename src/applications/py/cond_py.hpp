#pragma once
// The condition check shared by every method that takes a 1-bit condition
// with an optional slice: ValueError when the (sliced) signal is not 1 bit.

#include <optional>

#include "applications/py/args_py.hpp"
#include "model/model_arena.hpp"

namespace velquin::py {

void check_cond(ModelArena& m, const HcpIdent& sig, const std::optional<Slice>& slice);
// The same for the signal and slice given as arguments `sig_arg` and `slice_arg`.
void check_cond(const Args& a, ModelArena& m, int sig_arg, int slice_arg);

}  // namespace velquin::py
