#pragma once
// Update events: trees that say how a component's value is produced. Leaves
// copy source bits into destination bits; inner events select or group.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"

namespace velquin {

inline constexpr int32_t DEFAULT_UE_PRI_MIN = 0;
inline constexpr int32_t DEFAULT_UE_PRI_FALLBACK = 1;
inline constexpr int32_t DEFAULT_UE_PRI_USER = 10;
inline constexpr int32_t DEFAULT_UE_PRI_INTERNAL_MIN = 50;
inline constexpr int32_t DEFAULT_UE_PRI_INTERNAL_MAX = 100;
inline constexpr int32_t DEFAULT_UE_PRI_RST = 2147483647;
inline constexpr uint64_t DEFAULT_UE_SUB_PRIORITY_USER = 0;

struct UeCommon {
  std::optional<HcpIdent> clk_src_i;
  uint64_t sub_priority = 0;
  int32_t priority = DEFAULT_UE_PRI_USER;
  UeType ue_type = UeType::Untype;
  ClockMode clk_mode = ClockMode::ClkUnused;
};

struct UeBasic {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
  HcpIdent src;
  UeCommon common;
  Slice des_slice;
  Slice src_slice;
};

struct UeCond {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
  UeCommon common;
  std::vector<std::optional<HcpIdent>> cond_rel_vecs;  // absent = the final else
  std::vector<std::optional<UpdateEventIdent>> update_events;  // absent = leave unchanged
  bool is_last_occure = false;
};

struct UeGrp {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
  UeCommon common;
  std::vector<UpdateEventIdent> update_events;
};

struct UeSwitch {
  static constexpr bool kTakeDrawsId = false;
  UpdateEventIdent ident;
  HcpIdent selector;
  UeCommon common;
  std::vector<int32_t> match_vals;
  std::vector<std::optional<UpdateEventIdent>> update_events;
};

}  // namespace velquin
