#pragma once
// Update events: trees that say how a component's value is produced. Leaves
// copy source bits into destination bits; inner events select or group.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/common/opt_ident.hpp"
#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"

namespace velquin {

class ModelArena;

inline constexpr int32_t DEFAULT_UE_PRI_MIN = 0;
inline constexpr int32_t DEFAULT_UE_PRI_FALLBACK = 1;
inline constexpr int32_t DEFAULT_UE_PRI_USER = 10;
inline constexpr int32_t DEFAULT_UE_PRI_INTERNAL_MIN = 50;
inline constexpr int32_t DEFAULT_UE_PRI_INTERNAL_MAX = 100;
inline constexpr int32_t DEFAULT_UE_PRI_RST = 2147483647;
inline constexpr uint64_t DEFAULT_UE_SUB_PRIORITY_USER = 0;

// Components an event or component reads (a list in walk order, duplicates
// kept: gathering allocates nothing once the list has room), sets of them,
// and reference rewrites (IO routing).
using HcpList = std::vector<HcpIdent>;
using HcpSet = std::unordered_set<HcpIdent>;
using HcpMap = std::unordered_map<HcpIdent, HcpIdent>;

struct UeCommon {
  OptHcpIdent clk_src_i;
  uint64_t sub_priority = 0;
  int32_t priority = DEFAULT_UE_PRI_USER;
  UeType ue_type = UeType::Untype;
  ClockMode clk_mode = ClockMode::ClkUnused;

  // Same priority, clock mode and clock source; sub_priority is not compared.
  bool is_joinable(const UeCommon& other) const {
    return priority == other.priority && clk_mode == other.clk_mode && clk_src_i == other.clk_src_i;
  }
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

  // Appends a branch; an absent condition is the else, after which no branch may follow.
  void add_branch(const std::optional<HcpIdent>& cond, const std::optional<UpdateEventIdent>& ue);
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

using UeAny = std::variant<UeBasic, UeGrp, UeCond, UeSwitch>;

// Adds every component the event tree `ident` reads (sources, conditions,
// selectors; the clock source of leaves).
void gather_ue_dep_hcps(const ModelArena& arena, const UpdateEventIdent& ident, HcpList& out);

// Replaces a reference that is a key of `map` (an absent one stays absent).
void remap_ident(HcpIdent& ref, const HcpMap& map);
void remap_ident(OptHcpIdent& ref, const HcpMap& map);
void remap_ident(std::optional<HcpIdent>& ref, const HcpMap& map);
// Rewrites the references of the event tree `ident` where it is stored:
// sources, conditions, selectors and clock sources. A rewrite cannot fail,
// so nothing is taken out of its store.
void remap_ue_dep_hcps(ModelArena& arena, const UpdateEventIdent& ident, const HcpMap& map);

// An update event taken out of its store, answering the update-event
// operations. It goes back into its store when it goes out of scope, or
// earlier by replace_back_into_arena.
class TakenUe {
 public:
  TakenUe(ModelArena& arena, const UpdateEventIdent& ident);
  TakenUe(const TakenUe&) = delete;
  TakenUe& operator=(const TakenUe&) = delete;
  ~TakenUe() { replace_back_into_arena(); }

  void replace_back_into_arena();

  UeAny& get() { return obj_; }
  template <class T>
  T& as() {
    return std::get<T>(obj_);
  }

  const UeCommon& get_ue_common() const;
  UeCommon& get_ue_common_mut();
  UeType get_type() const { return get_ue_common().ue_type; }
  int32_t get_priority() const { return get_ue_common().priority; }
  uint64_t get_sub_priority() const { return get_ue_common().sub_priority; }
  ClockMode get_clk_mode() const { return get_ue_common().clk_mode; }
  const OptHcpIdent& get_clk_src_i() const { return get_ue_common().clk_src_i; }
  bool is_joinable(const UeCommon& other) const { return get_ue_common().is_joinable(other); }
  void set_priority(int32_t p) { get_ue_common_mut().priority = p; }
  void set_sub_priority(uint64_t p) { get_ue_common_mut().sub_priority = p; }
  void set_clk_mode(ClockMode m) { get_ue_common_mut().clk_mode = m; }
  void set_clk_src_i(const std::optional<HcpIdent>& clk) { get_ue_common_mut().clk_src_i = clk; }
  bool is_leaf() const { return std::holds_alternative<UeBasic>(obj_); }

  void gather_dep_hcps(const ModelArena& arena, HcpList& out) const;

 private:
  ModelArena* arena_;
  UpdateEventIdent ident_;
  UeAny obj_;
};

}  // namespace velquin
