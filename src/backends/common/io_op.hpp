#pragma once
// Lookup of the IO wires routing can reuse, and creation of new ones.

#include <cstdint>
#include <optional>
#include <string_view>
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
  // origin is named by its kind and store position, unique within one model.
  struct Slot {
    uint32_t src = 0;    // position of the origin in its kind's store
    uint32_t index = 0;  // position in the module's list
    HwComponentType src_kind = HwComponentType::Reg;
    uint8_t flags = 0;   // kInput, kHasSrc, kUserList; kUsed unless the slot is free
  };
  static constexpr uint8_t kInput = 1;
  static constexpr uint8_t kHasSrc = 2;
  static constexpr uint8_t kUserList = 4;
  static constexpr uint8_t kUsed = 8;
  static constexpr uint8_t kKeyFlags = kInput | kHasSrc;

  // The wires of one module: a flat open-addressed table of wires with an
  // origin (one per module keeps the lookups of one routing step within a
  // few cache-warm tables), the first wire without an origin by direction,
  // and how far each list has been indexed.
  struct ModuleIndex {
    std::vector<Slot> slots;
    size_t used = 0;
    size_t internal = 0;
    size_t user = 0;
    Slot unsourced[2];  // kUsed when there is one

    const Slot* find(const Slot& key) const;
    // Keeps the wire that comes first in the search order.
    void note(const Slot& entry);
    size_t home(const Slot& key) const;
    void grow();
  };

  static bool same_key(const Slot& a, const Slot& b) {
    return a.src == b.src && a.src_kind == b.src_kind && (a.flags & kKeyFlags) == (b.flags & kKeyFlags);
  }
  static bool before(const Slot& a, const Slot& b);
  // Indexes the wires added to the module since its last search.
  const ModuleIndex& catch_up(const ModelArena& arena, const ModuleIdent& module);

  std::vector<ModuleIndex> modules_;  // by position in the module store
};

// Makes an IO wire "IO_{direction}_{name_part}" in `module` (stamped into its
// generated components), carrying `actual_src` and driven by `agent_src`.
HcpIdent make_routing_io_wire(ModelArena& arena, const ModuleIdent& module, bool is_input, std::string_view name_part,
                              int32_t width, const std::optional<HcpIdent>& actual_src,
                              const std::optional<HcpIdent>& agent_src);

}  // namespace velquin
