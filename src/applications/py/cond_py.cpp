#include "applications/py/cond_py.hpp"

#include "applications/py/operand_py.hpp"

namespace velquin::py {

void check_cond(ModelArena& m, const HcpIdent& sig, const std::optional<Slice>& slice) {
  check_readable(m, sig);
  if (std::optional<std::string> msg = m.cond_misfit(sig, slice)) raise_value_error(*msg);
}

void check_cond(const Args& a, ModelArena& m, int sig_arg, int slice_arg) {
  check_cond(m, a.hcp(sig_arg), a.slice_opt(slice_arg));
}

}  // namespace velquin::py
