/*
 * Checks that a condition signal, cut by its slice when that slice is valid, is exactly 1 bit
 * wide, and raises ValueError otherwise.
 */
#include "applications/py/cond_py.hpp"

namespace velquin::py {

void check_cond(ModelArena& m, const HcpIdent& sig, const std::optional<Slice>& slice) {
  int32_t w = m.hcp_width_of(sig);
  // An invalid or absent slice keeps the whole width: an 8-bit signal fails, while its slice [3,
  // 4) passes.
  if (slice && slice->is_valid()) {
    if (slice->stop > w)
      raise_value_error(cat("cond slice ", slice->debug_text(), " does not fit cond variable of width ", w));
    w = slice->size();
  }
  if (w != 1) raise_value_error(cat("cond must be 1-bit, got ", w, " (slice the cond variable down to one bit)"));
}

void check_cond(const Args& a, ModelArena& m, int sig_arg, int slice_arg) {
  check_cond(m, a.hcp(sig_arg), a.slice_opt(slice_arg));
}

}  // namespace velquin::py
