#pragma once
// The control inputs a node hands its special register.

#include <optional>
#include <string_view>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

// One incoming transition: the predecessor's signal and an optional extra condition.
struct DependSig {
  HcpIdent sig;
  std::optional<HcpIdent> cond;
};

struct TriggerSig {
  std::optional<HcpIdent> hold_sig_i;
  std::optional<HcpIdent> int_reset_sig_i;
  std::optional<HcpIdent> int_start_sig_i;
  std::optional<HcpIdent> mrst_sig_i;
  std::optional<HcpIdent> clk_sig_i;
  std::vector<DependSig> depend_sig_i;

  void push_depend_node(const HcpIdent& signal, const std::optional<HcpIdent>& condition) {
    depend_sig_i.push_back(DependSig{signal, condition});
  }
  // Every present signal must be 1 bit wide; `owner` (held out of its store)
  // counts with `owner_width`.
  void integrity_check(std::string_view name, const ModelArena& arena, const HcpIdent& owner,
                       int32_t owner_width) const;
};

}  // namespace velquin
