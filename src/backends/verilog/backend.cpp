#include "backends/verilog/backend.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
    for (int k = 0; k < kHwComponentTypeCount; ++k) {
      if (static_cast<HwComponentType>(k) == HwComponentType::MemBlock) {
        // A memory's word width is checked when it is made; its depth is not:
        // verilator refuses an array of 2^29 words, yosys and iverilog fail
        // from 2^31 and 2^32, so a deeper memory would be written but never
        // compile.
        mod.for_each_hcp(HwComponentType::MemBlock, [&](const HcpIdent& id) {
          const MemBlk& mem = arena.mem_blks.get(id.ident_base.arena_handle, id.ident_base.global_id);
          if (mem.index_width > kMaxMemIndexWidth)
            abort_model(cat("BackendVerilog::emit — memory ", id.ident_base.get_abs_name(), " has an index of ",
                            mem.index_width, " bits; the Verilog tools take at most ", kMaxMemIndexWidth,
                            " (2^", kMaxMemIndexWidth, " words)"));
        });
        continue;
      }
      mod.for_each_hcp(static_cast<HwComponentType>(k), [&](const HcpIdent& id) {
        if (const int32_t width = arena.hcp_width_of(id); width < 1)
          abort_model(cat("BackendVerilog::emit — ", id.ident_base.get_abs_name(), " is ", width,
                          " bits wide; a Verilog signal has at least 1 bit"));
      });
    }
  }
}

// A module made with no module tracked is a root of its own: no file would
// hold what was described in it. Routing has refused such a module that the
// design reads; one it does not read would be left out silently.
void check_single_tree(const ModelArena& arena) {
  for (size_t i = 0; i < arena.modules.size(); ++i) {
    const Module& m = arena.modules.node_at(i).value;
    if (same_module(m.ident, *arena.top_module) || !m.ident.master_module_handle.is_unset() || !m.holds_design())
      continue;
    abort_model(cat("BackendVerilog::emit — module '", m.ident.ident_base.get_abs_name(),
                    "' is not part of the design tree: it was made with no module tracked"));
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

constexpr std::string_view kEmitContext = "BackendVerilog::phase_emit";

// A module and the path of its file.
struct ModuleFile {
  ModuleIdent module;
  std::string path;
};

// Every module in depth-first pre-order from the top, with its file's path.
std::vector<ModuleFile> module_files(const ModelArena& arena, std::string_view output_dir,
                                     std::string_view top_file_name) {
  std::vector<ModuleFile> files;
  DfsModuleIter modules(*arena.top_module);
  while (std::optional<ModuleIdent> m = modules.next_module(arena))
    files.push_back({*m, cat(output_dir, '/', module_file_name(arena, *m, top_file_name))});
  return files;
}

// One part of a module's text (`Module::gen_module_part_vb`), the unit the
// threads render.
struct TextPart {
  size_t file;  // index into the module files
  int part;
  bool last;  // the module's last part
};

std::vector<TextPart> text_parts(const ModelArena& arena, const std::vector<ModuleFile>& files) {
  std::vector<TextPart> parts;
  for (size_t f = 0; f < files.size(); ++f) {
    const int n = arena.get_module(files[f].module).amt_module_part_vb();
    for (int p = 0; p < n; ++p) parts.push_back({f, p, p + 1 == n});
  }
  return parts;
}

// The text of one part, or the abort that ended its rendering with the text
// written before it.
struct RenderSlot {
  std::string text;
  std::exception_ptr error;
  bool ready = false;
};

// `threads` threads render parts in order into a ring of slots, at most one
// ring ahead of the part being written, so memory stays bounded: the
// workers, and the writing thread while the part it waits for is not ready.
// Rendering only reads the model. Destroying the pool stops and joins every
// worker.
class ModuleRenderPool {
 public:
  ModuleRenderPool(const ModelArena& arena, const std::vector<ModuleFile>& files, const std::vector<TextPart>& parts,
                   size_t threads)
      : arena_(arena), files_(files), parts_(parts), slots_(kSlotsPerThread * threads) {
    try {
      for (size_t i = 1; i < threads; ++i) {
        try {
          workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
          break;  // the system gives no more threads: those started (and the writer) render everything
        }
        std::unique_lock lock(mu_);
        started_.wait(lock, [&] { return window_ == kSlotsPerThread * (workers_.size() + 1); });
      }
    } catch (...) {
      stop();
      throw;
    }
  }
  ModuleRenderPool(const ModuleRenderPool&) = delete;
  ModuleRenderPool& operator=(const ModuleRenderPool&) = delete;
  ~ModuleRenderPool() { stop(); }

  // Part i's slot once it is rendered; the caller owns it until release(i).
  // Meanwhile the caller renders parts no worker has taken yet.
  RenderSlot& wait_rendered(size_t i) {
    RenderSlot& slot = slots_[i % slots_.size()];
    std::unique_lock lock(mu_);
    while (!slot.ready) {
      if (can_claim()) {
        render_claimed(lock);
      } else {
        rendered_.wait(lock);
      }
    }
    return slot;
  }

  // Part i is written; its slot takes a later part.
  void release(size_t i) {
    {
      std::lock_guard lock(mu_);
      RenderSlot& slot = slots_[i % slots_.size()];
      slot.ready = false;
      slot.error = nullptr;
      released_ = i + 1;
    }
    freed_.notify_all();
  }

 private:
  // Texts in flight per rendering thread: enough that a large part does not
  // hold the other threads up for long.
  static constexpr size_t kSlotsPerThread = 4;

  // Under the lock.
  bool can_claim() const { return !stopping_ && next_ < parts_.size() && next_ < released_ + window_; }

  // Claims the next part, renders it with the lock released, and marks its
  // slot ready; the lock is held again on return.
  void render_claimed(std::unique_lock<std::mutex>& lock) {
    const size_t i = next_++;
    lock.unlock();
    RenderSlot& slot = slots_[i % slots_.size()];
    FileWriter sink;
    slot.text.clear();
    sink.swap_text(slot.text);
    try {
      arena_.get_module(files_[parts_[i].file].module).gen_module_part_vb(parts_[i].part, arena_, sink);
    } catch (...) {
      slot.error = std::current_exception();
    }
    sink.swap_text(slot.text);
    lock.lock();
    slot.ready = true;
  }

  void work() {
    // A thread gets the library's thread-local block on first use, and the C
    // library ends the process when it cannot allocate it: the block is taken
    // before the next thread's stack may use up what memory is left.
    thread_local char block_taken = 0;
    *static_cast<volatile char*>(&block_taken) = 1;
    std::unique_lock lock(mu_);
    window_ += kSlotsPerThread;
    started_.notify_one();
    for (;;) {
      freed_.wait(lock, [&] { return stopping_ || next_ >= parts_.size() || can_claim(); });
      if (!can_claim()) return;
      render_claimed(lock);
      rendered_.notify_one();
    }
  }

  void stop() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    freed_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  const ModelArena& arena_;
  const std::vector<ModuleFile>& files_;
  const std::vector<TextPart>& parts_;
  std::vector<RenderSlot> slots_;
  std::mutex mu_;
  std::condition_variable rendered_;  // a slot became ready (the writing thread waits)
  std::condition_variable freed_;     // a slot was released, or the pool stops (workers wait)
  std::condition_variable started_;   // a worker is ready (the constructor waits)
  size_t next_ = 0;                   // the next part to render
  size_t released_ = 0;               // parts written
  // Parts that may be rendered ahead of released_: grows with the threads
  // that started, so threads the system refused hold no text.
  size_t window_ = kSlotsPerThread;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

std::string module_file_name(const ModelArena& arena, const ModuleIdent& module, std::string_view top_file_name) {
  const bool is_top = arena.top_module && same_module(module, *arena.top_module);
  return cat(is_top ? std::string(top_file_name) : arena.module_sim_name_vb(module), ".v");
}

unsigned default_emit_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::optional<unsigned> parse_emit_threads(std::string_view text) {
  unsigned n = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || ptr != end || n < 1) return std::nullopt;
  return n;
}

void BackendVerilog::emit(std::string_view output_dir, std::string_view top_file_name, unsigned threads) {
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
  check_single_tree(arena_);
  progress("[BackendVerilog] Phase 1: done\n");
  progress("[BackendVerilog] Phase 2: initialising HCP update pools\n");
  phase_init();
  progress("[BackendVerilog] Phase 2: done\n");
  progress(cat("[BackendVerilog] Phase 3: emitting Verilog to '", output_dir, "'\n"));
  phase_emit(output_dir, top_file_name, threads);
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

void BackendVerilog::phase_emit(std::string_view output_dir, std::string_view top_file_name, unsigned threads) {
  if (!arena_.top_module) abort_model("BackendVerilog::phase_emit — no top module set on arena");
  std::vector<ModuleFile> files = module_files(arena_, output_dir, top_file_name);
  if (threads <= 1 || files.size() <= 1) {
    for (ModuleFile& f : files) {
      progress(cat("[BackendVerilog] Phase 3:   writing ", f.path, '\n'));
      FileWriter w(kEmitContext, std::move(f.path));
      arena_.get_module(f.module).gen_module_blk_vb(arena_, w);
      w.finish();
    }
    return;
  }
  // Files, progress lines and the first abort follow the module order; an
  // abort here stops the pool (joining its threads) before it leaves.
  const std::vector<TextPart> parts = text_parts(arena_, files);
  ModuleRenderPool pool(arena_, files, parts, std::min<size_t>(threads, parts.size()));
  std::optional<FileWriter> file;
  for (size_t i = 0; i < parts.size(); ++i) {
    RenderSlot& slot = pool.wait_rendered(i);
    const TextPart& part = parts[i];
    if (part.part == 0) {
      progress(cat("[BackendVerilog] Phase 3:   writing ", files[part.file].path, '\n'));
      file.emplace(kEmitContext, files[part.file].path);
    }
    // The file holds no text between parts: the part's text goes in whole.
    file->swap_text(slot.text);
    // The text rendered before the abort stays in the file, as with one thread.
    if (slot.error) std::rethrow_exception(slot.error);
    if (part.last) {
      file->finish();
    } else {
      file->flush();
    }
    file->swap_text(slot.text);
    pool.release(i);
  }
}

}  // namespace velquin
