#pragma once
// Builds a special register's events into its own update pool, in call
// order: every event PosEdge, clocked by the trigger's clk_sig_i.

#include <optional>

#include "model/hw_component/common/hcp_base.hpp"
#include "model/hw_component/sp_reg/trigger_sig.hpp"

namespace velquin {

class SpRegEvents {
 public:
  SpRegEvents(ModelArena& arena, const HcpIdent& reg, int32_t width, const TriggerSig& trigger, HcpAssign& assign)
      : arena_(arena), reg_(reg), width_(width), trigger_(trigger), assign_(assign) {}

  // src bits into register bits, guarded by `cond` AND `second_cond` (or the one present).
  void add(int32_t priority, const std::optional<HcpIdent>& cond, const std::optional<HcpIdent>& second_cond,
           const HcpIdent& src, Slice des, Slice src_bits);
  // The whole register every cycle, from a source of its width.
  void always(int32_t priority, const HcpIdent& src) {
    add(priority, std::nullopt, std::nullopt, src, whole(), whole());
  }
  // The whole register while `trigger` is 1; nothing when the trigger is absent.
  void when(int32_t priority, const std::optional<HcpIdent>& trigger, const HcpIdent& src) {
    if (trigger) add(priority, trigger, std::nullopt, src, whole(), whole());
  }
  // The register keeps its value while `trigger` is 1.
  void hold(int32_t priority, const std::optional<HcpIdent>& trigger) { when(priority, trigger, reg_); }
  // The whole register for each depend entry (s, c), guarded by c AND s (or s).
  void depends(int32_t priority, const HcpIdent& src) {
    for (const DependSig& d : trigger_.depend_sig_i) add(priority, d.cond, d.sig, src, whole(), whole());
  }

 private:
  Slice whole() const { return Slice{0, width_}; }

  ModelArena& arena_;
  HcpIdent reg_;
  int32_t width_;
  const TriggerSig& trigger_;
  HcpAssign& assign_;
};

// Aborts with "build_support_signal must be called first" when a support signal is absent.
const HcpIdent& support(const std::optional<HcpIdent>& signal);

}  // namespace velquin
