#include "applications/py/cond_py.hpp"

#include "applications/py/operand_py.hpp"

namespace velquin::py {

void check_cond(const Args& a, ModelArena& m, int sig_arg, int slice_arg) {
  check_readable(m, a.hcp(sig_arg));
  int32_t w = m.hcp_width_of(a.hcp(sig_arg));
  std::optional<Slice> s = a.slice_opt(slice_arg);
  if (s && s->is_valid()) {
    if (s->stop > w) raise_value_error(cat("cond slice ", s->debug_text(), " does not fit cond variable of width ", w));
    w = s->size();
  }
  if (w != 1) raise_value_error(cat("cond must be 1-bit, got ", w, " (slice the cond variable down to one bit)"));
}

}  // namespace velquin::py
