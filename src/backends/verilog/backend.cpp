#include "backends/verilog/backend.hpp"

#include <cstdio>
#include <string>

#include "backends/common/glob_routing.hpp"
#include "backends/common/graph.hpp"
#include "backends/common/internal_routing.hpp"
#include "backends/verilog/verilog_names.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {
namespace {

void progress(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

constexpr int32_t kMaxMemIndexWidth = 28;

// Verilog has no zero-width signal, and the model accepts one: refuse it
// before anything is routed or written.
void check_widths(const ModelArena& arena) {
  if (!arena.top_module) return;  // routing reports it
  DfsModuleIter modules(*arena.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena)) {
    const Module& mod = arena.get_module(*m);
    // A memory's word width is checked when it is made; its depth is not:
    // verilator refuses an array of 2^29 words, yosys and iverilog fail from
    // 2^31 and 2^32, so a deeper memory would be written but never compile.
    mod.for_each_hcp(HwComponentType::MemBlock, [&](const HcpIdent& id) {
      const MemBlk& mem = arena.mem_blks.get(id.ident_base.arena_handle, id.ident_base.global_id);
      if (mem.index_width > kMaxMemIndexWidth)
        abort_model(cat("BackendVerilog::emit — memory ", id.ident_base.get_abs_name(), " has an index of ",
                        mem.index_width, " bits; the Verilog tools take at most ", kMaxMemIndexWidth,
                        " (2^", kMaxMemIndexWidth, " words)"));
    });
    for (int k = 0; k < kHwComponentTypeCount; ++k) {
      if (static_cast<HwComponentType>(k) == HwComponentType::MemBlock) continue;
      mod.for_each_hcp(static_cast<HwComponentType>(k), [&](const HcpIdent& id) {
        if (const int32_t width = arena.hcp_width_of(id); width < 1)
          abort_model(cat("BackendVerilog::emit — ", id.ident_base.get_abs_name(), " is ", width,
                          " bits wide; a Verilog signal has at least 1 bit"));
      });
    }
  }
}

// A sub-module's file is named after the plain form of its global name, which
// may be three times as long as the name: refuse a file name the file system
// cannot hold before anything is routed or written.
void check_file_names(const ModelArena& arena) {
  if (!arena.top_module) return;  // routing reports it
  constexpr size_t kMaxFileName = 255;
  DfsModuleIter modules(*arena.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena)) {
    if (same_module(*m, *arena.top_module)) continue;
    const VerilogName name{m->ident_base.get_abs_name()};
    if (const size_t size = name.size() + 2; size > kMaxFileName)
      abort_model(cat("BackendVerilog::emit — the file name of module \"", m->ident_base.get_abs_name(), "\" is ",
                      size, " bytes long in Verilog form; a file name holds at most ", kMaxFileName));
  }
}

}  // namespace

void BackendVerilog::emit(std::string_view output_dir, std::string_view top_file_name) {
  emitted_top_file_.reset();
  // Without a finished build the modules lack their clock, reset and state
  // logic; a model without a top module is refused by routing.
  if (arena_.top_module) {
    switch (arena_.build_state) {
      case BuildState::NotBuilt: abort_model("BackendVerilog::emit — build_flow has not run on this model");
      case BuildState::Building:
        abort_model("BackendVerilog::emit — build_flow of this model was aborted; it cannot be emitted");
      case BuildState::Built: break;
    }
  }
  if (routing_ == RoutingState::Routing)
    abort_model("BackendVerilog::emit — routing of this model was aborted; it cannot be emitted");
  progress("[BackendVerilog] Phase 1: routing cross-module IO dependencies\n");
  phase_route();
  progress("[BackendVerilog] Phase 1: done\n");
  progress("[BackendVerilog] Phase 2: initialising HCP update pools\n");
  phase_init();
  progress("[BackendVerilog] Phase 2: done\n");
  progress(cat("[BackendVerilog] Phase 3: emitting Verilog to '", output_dir, "'\n"));
  phase_emit(output_dir, top_file_name);
  progress("[BackendVerilog] Phase 3: done\n");
  emitted_top_file_ = std::string(top_file_name);
}

std::optional<VerilogName> BackendVerilog::report(const std::function<void(const ModuleReport&)>& on_module) {
  if (!emitted_top_file_) return std::nullopt;
  return report_design(arena_, *emitted_top_file_, on_module);
}

void BackendVerilog::phase_route() {
  if (routing_ == RoutingState::Routed) return;
  // Checked before anything changes, so a refused model is left unrouted.
  check_widths(arena_);
  check_file_names(arena_);
  const std::vector<HcpIdent> marked = io_marked_components(arena_);
  check_glob_io_names(arena_, marked);
  routing_ = RoutingState::Routing;
  route_and_remap_io_model(arena_);
  route_glob_io_model(arena_, marked);
  routing_ = RoutingState::Routed;
}

void BackendVerilog::phase_init() {
  if (!arena_.top_module) abort_model("BackendVerilog::phase_init — no top module set on arena");
  DfsModuleIter modules(*arena_.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena_)) arena_.take_module(*m)->init_module_vb(arena_);
}

void BackendVerilog::phase_emit(std::string_view output_dir, std::string_view top_file_name) {
  if (!arena_.top_module) abort_model("BackendVerilog::phase_emit — no top module set on arena");
  const ModuleIdent top = *arena_.top_module;
  DfsModuleIter modules(top);
  while (std::optional<ModuleIdent> m = modules.next_module(arena_)) {
    const std::string stem = same_module(*m, top) ? std::string(top_file_name) : arena_.module_sim_name_vb(*m);
    std::string path = cat(output_dir, '/', stem, ".v");
    progress(cat("[BackendVerilog] Phase 3:   writing ", path, '\n'));
    FileWriter w("BackendVerilog::phase_emit", std::move(path));
    arena_.take_module(*m)->gen_module_blk_vb(arena_, w);
    w.finish();
  }
}

}  // namespace velquin
