#pragma once
// What every component kind shares: the assignment record embedded after its
// identifier (update pool and IO mark), the descriptor of a pending
// assignment, and the per-kind answers of the assignment interface.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/inline_first_vec.hpp"
#include "model/common/identifier.hpp"
#include "model/common/slice.hpp"
#include "model/controller/clock_mode.hpp"
#include "model/hw_component/common/update_event.hpp"

namespace velquin {

class ModelArena;

// The IO name is kept in the name table (as an entry's relative name), so
// every component record stays small.
struct IoMark {
  uint32_t io_name_id = 0;
  bool is_input = false;

  std::string_view io_name() const { return name_table_get(io_name_id).rel; }
};

enum class IoState : uint8_t { Unmarked, Output, Input };

// The events that drive a component; insertion order until sorted.
using UpdatePool = InlineFirstVec<UpdateEventIdent>;

// Stable sort by ascending priority, then ascending sub-priority.
void sort_events(UpdatePool& pool, const ModelArena& arena);
void gather_dep_hcps(const UpdatePool& pool, const ModelArena& arena, HcpList& out);
void remap_dep_hcps(UpdatePool& pool, const HcpMap& map, ModelArena& arena);

struct HcpAssign {
  UpdatePool update_pool;
  // The IO mark unpacked, so the record needs no optional wrapper.
  uint32_t io_name_id = 0;
  IoState io_state = IoState::Unmarked;

  void add_update_event(const UpdateEventIdent& ue) { update_pool.push_back(ue); }
  // Replaces an earlier mark.
  void mark_as_io(bool is_input, std::string_view io_name) {
    io_name_id = name_table_add(io_name, "");
    io_state = is_input ? IoState::Input : IoState::Output;
  }
  bool is_marked_as_io() const { return io_state != IoState::Unmarked; }
  std::optional<IoMark> io_mark() const {
    if (!is_marked_as_io()) return std::nullopt;
    return IoMark{io_name_id, io_state == IoState::Input};
  }
};

// One pending assignment on its way to the destination's update pool.
struct AssignMeta {
  HcpIdent des;
  OptHcpIdent pending_pre_cond;
  OptUeIdent ue;       // the root, replaced by each wrapping condition
  OptUeIdent base_ue;  // the event as generated, never replaced
  ClockMode clk_mode = ClockMode::ClkUnused;

  // Wraps `ue` in a one-branch condition on `cond` after checking its clock rules.
  void add_specific_pre_condition(const HcpIdent& cond, ModelArena& arena);
  void apply_pending_pre_cond(ModelArena& arena);
};

// Per-kind answers of the assignment interface (MemBlock aborts with
// "MemBlk is not an assignment destination").
ClockMode hcp_clk_mode(HwComponentType kind);
// The current assignment priority for user-assignable kinds, 50 for the special registers.
int32_t hcp_priority(HwComponentType kind);
// Aborts with the kind's message when it refuses do_asm; returns for Reg, Wire, MemEle and CntReg.
void check_do_asm(HwComponentType kind);

// The event construction every destination shares: destination range
// `des_slice` (an absent or invalid slice is the whole destination of
// `des_width` bits), source range [a, b), both of equal size.
UpdateEventIdent gen_hcp_update_event(ModelArena& arena, HwComponentType kind, int32_t des_width, const HcpIdent& src,
                                      const std::optional<Slice>& des_slice, int32_t a, int32_t b, int32_t priority,
                                      ClockMode clk_mode, const std::optional<HcpIdent>& clk_src);

// Makes a UeBasic (given priority or 50, given clock mode or ClkFree, clock
// source only for edge modes) and appends it to `assign` at once.
void bind_src(HcpAssign& assign, HwComponentType kind, int32_t des_width, const HcpIdent& src,
              const std::optional<Slice>& des_slice, int32_t a, int32_t b, bool has_priority, int32_t priority,
              const std::optional<ClockMode>& clk_mode, const std::optional<HcpIdent>& clk_src, ModelArena& arena);

// A component currently held out of its store, with its width.
using KnownWidth = std::pair<HcpIdent, int32_t>;

// Aborts with "'{context}': signal '{name}' must be {expected}-bit, got {actual}".
void check_ident_bit_size(const HcpIdent& ident, int32_t expected, std::string_view context, const ModelArena& arena,
                          const std::optional<KnownWidth>& known = std::nullopt);

}  // namespace velquin
