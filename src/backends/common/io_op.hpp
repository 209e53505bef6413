#pragma once
// Lookup of the IO wires routing can reuse, and creation of new ones.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

// Finds the first IO wire of a module (generated list first, then user list)
// with a given direction and origin, in constant time: each module's wires
// are indexed once, when they are first searched or after they are added.
class IoWireIndex {
 public:
  // Aborts with "IoWire: actual_src_signal_i is None" when a wire of that
  // direction without an origin comes before the match, as a scan would meet it.
  std::optional<HcpIdent> find_reusable_io_wire(const ModelArena& arena, const ModuleIdent& module,
                                                const HcpIdent& actual_src, bool is_input);

 private:
  // One wire that is first in its module's search order for its key. The
  // table is open-addressed and flat: routing a large design indexes millions
  // of wires, and a node per entry would cost more than the wires themselves.
  // Wires without an origin are kept per module instead, next to the progress.
  // Module and origin are named by store positions (an origin also by its
  // kind), which are unique within one model and keep a slot at 16 bytes.
  struct Slot {
    uint32_t module = 0;     // position in the module store
    uint32_t src = 0;        // position of the origin in its kind's store
    uint32_t index = 0;      // position in the module's list
    HwComponentType src_kind = HwComponentType::Reg;
    uint8_t flags = 0;       // kInput, kHasSrc, kUserList; kUsed unless the slot is free
  };
  static constexpr uint8_t kInput = 1;
  static constexpr uint8_t kHasSrc = 2;
  static constexpr uint8_t kUserList = 4;
  static constexpr uint8_t kUsed = 8;
  static constexpr uint8_t kKeyFlags = kInput | kHasSrc;

  struct Progress {
    size_t internal = 0;
    size_t user = 0;
    Slot unsourced[2];  // the first wire without an origin, by direction (kUsed when there is one)
  };

  static bool before(const Slot& a, const Slot& b);
  // Indexes the wires added to the module since its last search.
  const Progress& catch_up(const ModelArena& arena, const ModuleIdent& module);
  void note(const Slot& entry);
  static bool same_key(const Slot& a, const Slot& b) {
    return a.module == b.module && a.src == b.src && a.src_kind == b.src_kind &&
           (a.flags & kKeyFlags) == (b.flags & kKeyFlags);
  }
  const Slot* find(const Slot& key) const;
  size_t home(const Slot& key) const;
  void grow();

  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::unordered_map<uint64_t, Progress> indexed_;
};

// Makes an IO wire "IO_{direction}_{name_part}" in `module` (stamped into its
// generated components), carrying `actual_src` and driven by `agent_src`.
HcpIdent make_routing_io_wire(ModelArena& arena, const ModuleIdent& module, bool is_input, std::string_view name_part,
                              int32_t width, const std::optional<HcpIdent>& actual_src,
                              const std::optional<HcpIdent>& agent_src);

}  // namespace velquin
