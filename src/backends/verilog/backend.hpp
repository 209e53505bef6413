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

// The name of a module's file: `top_file_name`.v for the top module, the
// module's Verilog name and ".v" for every other.
std::string module_file_name(const ModelArena& arena, const ModuleIdent& module, std::string_view top_file_name);

// The number of threads that render modules when none is set: the
// machine's cores.
unsigned default_emit_threads();
// A thread count as the setting VELQUIN_EMIT_THREADS gives it: a decimal
// integer of at least 1; nothing for any other text.
std::optional<unsigned> parse_emit_threads(std::string_view text);

class BackendVerilog {
 public:
  explicit BackendVerilog(ModelArena arena) : arena_(std::move(arena)) { arena_.drop_flow_data(); }

  // With several threads, modules are rendered in parallel while this thread
  // writes the files and progress lines in the order of one thread, with the
  // same bytes and the same first abort. One thread renders and writes each
  // module in turn.
  void emit(std::string_view output_dir, std::string_view top_file_name, unsigned threads = default_emit_threads());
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
  void phase_emit(std::string_view output_dir, std::string_view top_file_name, unsigned threads);

  ModelArena arena_;
  RoutingState routing_ = RoutingState::NotRouted;
  std::optional<std::string> emitted_top_file_;
};

}  // namespace velquin
