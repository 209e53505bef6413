#pragma once
// The Verilog backend: routes signals across module boundaries once, then
// writes one file per module into an existing directory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backends/verilog/report.hpp"
#include "model/model_arena.hpp"

namespace velquin {

// Routing changes the model for good, so it runs once per model. A model
// left in `Routing` had its routing aborted half-way and is never emitted.
enum class RoutingState : uint8_t { NotRouted, Routing, Routed };

class BackendVerilog {
 public:
  explicit BackendVerilog(ModelArena arena) : arena_(std::move(arena)) { arena_.drop_flow_data(); }

  void emit(std::string_view output_dir, std::string_view top_file_name);
  // The summary of the files the last emit wrote, one module at a time (see
  // report_design); returns the top module's name, or nothing, calling
  // nothing, until an emit has finished (and after one that failed). Read
  // from the model on demand: emission leaves the model as it found it.
  std::optional<VerilogName> report(const std::function<void(const ModuleReport&)>& on_module);

  ModelArena& arena() { return arena_; }
  RoutingState routing_state() const { return routing_; }

 private:
  void phase_route();
  void phase_init();
  void phase_emit(std::string_view output_dir, std::string_view top_file_name);

  ModelArena arena_;
  RoutingState routing_ = RoutingState::NotRouted;
  std::optional<std::string> emitted_top_file_;
};

}  // namespace velquin
