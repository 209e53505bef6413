#pragma once
// Lookup of the IO wires routing can reuse, and creation of new ones.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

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
  // Position of a wire in the module's search order.
  struct Pos {
    bool user_list;
    size_t index;
    bool operator<(const Pos& o) const { return user_list != o.user_list ? !user_list : index < o.index; }
  };
  struct Key {
    uint64_t module;
    uint64_t src;  // global id of the origin; unused for the no-origin entries
    bool is_input;
    bool has_src;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      return std::hash<uint64_t>{}(k.module * 0x9E3779B97F4A7C15ull ^ k.src) ^ (k.is_input ? 1 : 0) ^
             (k.has_src ? 2 : 0);
    }
  };
  struct Entry {
    Pos pos;
    HcpIdent wire;
  };
  struct Progress {
    size_t internal = 0;
    size_t user = 0;
  };

  void catch_up(const ModelArena& arena, const ModuleIdent& module);
  void note(const Key& key, Pos pos, const HcpIdent& wire);

  std::unordered_map<Key, Entry, KeyHash> first_;
  std::unordered_map<uint64_t, Progress> indexed_;
};

// Makes an IO wire "IO_{direction}_{name_part}" in `module` (stamped into its
// generated components), carrying `actual_src` and driven by `agent_src`.
HcpIdent make_routing_io_wire(ModelArena& arena, const ModuleIdent& module, bool is_input, std::string_view name_part,
                              int32_t width, const std::optional<HcpIdent>& actual_src,
                              const std::optional<HcpIdent>& agent_src);

// Full destination width of a component.
int32_t hcp_des_width(const ModelArena& arena, const HcpIdent& ident);

}  // namespace velquin
