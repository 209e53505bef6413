#pragma once
// The Verilog backend: routes signals across module boundaries once, then
// writes one file per module into an existing directory.

#include <cstdint>
#include <string_view>

#include "model/model_arena.hpp"

namespace velquin {

// Routing changes the model for good, so it runs once per model. A model
// left in `Routing` had its routing aborted half-way and is never emitted.
enum class RoutingState : uint8_t { NotRouted, Routing, Routed };

class BackendVerilog {
 public:
  explicit BackendVerilog(ModelArena arena) : arena_(std::move(arena)) { arena_.drop_flow_data(); }

  void emit(std::string_view output_dir, std::string_view top_file_name);

  ModelArena& arena() { return arena_; }
  RoutingState routing_state() const { return routing_; }

 private:
  void phase_route();
  void phase_init();
  void phase_emit(std::string_view output_dir, std::string_view top_file_name);

  ModelArena arena_;
  RoutingState routing_ = RoutingState::NotRouted;
};

}  // namespace velquin
