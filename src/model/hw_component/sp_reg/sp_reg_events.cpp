/*
 * Turns each event request of a special register into one full update event in that register's
 * pool. It also guards reads of support signals, which exist only after build_support_signal has
 * run.
 */
#include "model/hw_component/sp_reg/sp_reg_events.hpp"

#include "model/model_arena.hpp"

namespace velquin {

void SpRegEvents::add(int32_t priority, const std::optional<HcpIdent>& cond,
                      const std::optional<HcpIdent>& second_cond, const HcpIdent& src, Slice des, Slice src_bits) {
  // The slice bounds go in unchecked as start/stop pairs; make_ue_full receives them as they are.
  assign_.add_update_event(arena_.make_ue_full(cond, second_cond, src, des.start, des.stop, src_bits.start,
                                               src_bits.stop, priority, ClockMode::PosEdge, false,
                                               trigger_.clk_sig_i));
}

const HcpIdent& support(const std::optional<HcpIdent>& signal) {
  if (!signal) abort_model("build_support_signal must be called first");
  return *signal;
}

}  // namespace velquin
