#pragma once
// Fixed-priority combinational arbiter: leaves request, the arbiter drives a
// master request and acknowledges requesting leaves by priority.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

enum class ArbSamePriPolicy : uint8_t { AckOne, AckAll, NotAck };
inline constexpr uint32_t kArbSamePriPolicyCount = 3;
enum class ArbLockedChannel : uint8_t { Req, Ack };
inline constexpr uint32_t kArbLockedChannelCount = 2;

struct ArbLeaf {
  HcpIdent req;
  HcpIdent ack;
  int32_t priority = 0;  // larger wins
  bool ack_locked = false;
};

struct Arb {
  static constexpr bool kTakeDrawsId = true;
  HcpIdent master_req;
  std::optional<HcpIdent> master_ack;
  std::optional<HcpIdent> hold;   // kept for the pipeline block; the grant logic ignores it
  std::optional<HcpIdent> reset;  // likewise
  std::vector<ArbLeaf> leaves;
  CcpIdent ident;
  ArbSamePriPolicy policy = ArbSamePriPolicy::AckOne;
  bool built = false;  // its grant logic exists: a later master acknowledge would be ignored

  static Arb make(ModelArena& arena, bool is_user, std::string_view name, ArbSamePriPolicy policy);
  uint32_t add_leaf(ModelArena& arena, int32_t priority);
  uint32_t add_leaf_locked(ModelArena& arena, int32_t priority, ArbLockedChannel channel);
  void set_user_hold(const HcpIdent& cond, int32_t width);
  void set_user_reset(const HcpIdent& cond, int32_t width);
  void set_master_ack_src(const HcpIdent& src, int32_t width);
  void set_master_ack_locked(ModelArena& arena);
  const ArbLeaf& leaf(uint32_t idx) const;
  // Creates the grant logic; runs once, during the flow build.
  void build(ModelArena& arena);
};

// Aborts with "{method}: ccp must be an Arb" unless `ccp` names an arbiter.
void require_arb(const CcpIdent& ccp, std::string_view method);

}  // namespace velquin
