#pragma once
// Shared set-up of the Verilog backend tests: a model with a top module,
// writing into temporary files, and text normalised for comparison.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "backends/verilog/backend.hpp"
#include "hw_test_util.hpp"
#include "util/file/file_writer.hpp"

namespace velquin::test {

// A fresh directory under the test temporary directory.
inline std::filesystem::path fresh_dir(const std::string& name) {
  static int counter = 0;
  std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("velquin_vb_" + std::to_string(::getpid()) + "_" + name + "_" +
                                                     std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// What `write` puts into a FileWriter.
inline std::string written(const std::function<void(FileWriter&)>& write) {
  const std::filesystem::path p = fresh_dir("piece") / "piece.txt";
  FileWriter w("test", p.string());
  write(w);
  w.finish();
  return read_file(p);
}

// Identifier numbers depend on what ran before: "REG_r_17" becomes "REG_r_#".
inline std::string norm(const std::string& text) {
  static const std::regex number("_[0-9]+(?![0-9A-Za-z])");
  return std::regex_replace(text, number, "_#");
}

// Emits into `dir` and returns the progress lines, also when the emission aborts.
inline std::string emit_into(BackendVerilog& backend, const std::filesystem::path& dir,
                             const std::string& top_file = "top") {
  ::testing::internal::CaptureStdout();
  try {
    backend.emit(dir.string(), top_file);
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return ::testing::internal::GetCapturedStdout();
}

// The model's top module "top" with the two wires the flow build gives it:
// "clk" and "mrst", marked as inputs. Components go into the module on top
// of the trace stack, which starts as "top".
struct VbTest : ::testing::Test {
  ModelArena m;
  ModuleIdent top;
  HcpIdent clk;
  HcpIdent mrst;

  VbTest() {
    top = m.mk_module("top");
    m.set_top_module(top);
    m.track_module_at_com_init(top);
    clk = m.make_wire(false, "clk", 1);
    m.mark_as_io(clk, true, "clk");
    m.disable_wire_default(clk);
    mrst = m.make_wire(false, "mrst", 1);
    m.mark_as_io(mrst, true, "mrst");
    m.disable_wire_default(mrst);
  }

  // A sub-module of the module on top of the stack, left tracked.
  ModuleIdent enter(std::string_view name) {
    ModuleIdent sub = m.mk_module(name);
    m.track_module_at_com_init(sub);
    return sub;
  }
  void leave(const ModuleIdent& sub) { m.untrack_module_at_com_init(sub); }

  // dst[whole] <= src[whole], clocked by clk for registers and memory elements.
  UpdateEventIdent assign(const HcpIdent& dst, const HcpIdent& src, int32_t priority = DEFAULT_UE_PRI_USER) {
    const int32_t w = m.get_hcp_assign(src).get_des_slice().size();
    const ClockMode mode = m.get_hcp_assign(dst).retrieve_clk_mode();
    UpdateEventIdent ue = m.make_ue_basic(src, 0, w, 0, w, priority, mode, false,
                                          is_edge(mode) ? std::optional<HcpIdent>(clk) : std::nullopt);
    m.take_hcp(dst).add_update_event(ue);
    return ue;
  }

  // Ends the description: pops "top" and marks the model built, as the flow
  // build leaves it.
  void finish() {
    while (!m.module_trace_stack.empty()) m.module_trace_stack.pop_back();
    m.build_state = BuildState::Built;
  }

  // Emits into a fresh directory; returns it.
  std::filesystem::path emit(BackendVerilog& backend, const std::string& top_file = "top") {
    std::filesystem::path dir = fresh_dir("emit");
    emit_into(backend, dir, top_file);
    return dir;
  }
};

}  // namespace velquin::test
