// Emission on several threads against one thread: the same files, progress
// lines and first abort, for a tree of modules that read each other.
#include <map>
#include <vector>

#include "vb_test_util.hpp"

namespace velquin::test {
namespace {

using Files = std::map<std::string, std::string>;

Files files_in(const std::filesystem::path& dir) {
  Files out;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.is_regular_file()) out[f.path().filename().string()] = read_file(f.path());
  return out;
}

struct Emitted {
  std::string progress;  // with the directory as "DIR"
  std::string abort;     // empty when the emission succeeded
  Files files;
};

Emitted emit_on(BackendVerilog& be, unsigned threads, const std::string& name) {
  const std::filesystem::path dir = fresh_dir(name);
  Emitted e;
  ::testing::internal::CaptureStdout();
  try {
    be.emit(dir.string(), "top", threads);
  } catch (const ModelAbort& a) {
    e.abort = a.what();
  }
  e.progress = ::testing::internal::GetCapturedStdout();
  for (size_t at; (at = e.progress.find(dir.string())) != std::string::npos;)
    e.progress.replace(at, dir.string().size(), "DIR");
  e.files = files_in(dir);
  return e;
}

// Top, then `kChildren` sub-modules, each with `kGrandChildren` of its own.
// Every module has registers that read registers of its parent and of its
// previous sibling's subtree, one reset to a register of the top, and a
// memory, so routing adds ports on the way.
struct ParallelEmitTest : VbTest {
  static constexpr int kChildren = 10;  // more than one part of nets and instances
  static constexpr int kGrandChildren = 3;
  std::vector<HcpIdent> regs;  // one per module, in creation order

  HcpIdent module_body(std::string_view name, const std::optional<HcpIdent>& parent_reg) {
    HcpIdent r = m.make_reg(true, cat(name, "_r"), 8);
    HcpIdent plus = m.make_expression(true, cat(name, "_sum"), LogicOp::ArithPlus, r, parent_reg.value_or(r),
                                      std::nullopt, std::nullopt);
    assign(r, plus);
    if (!regs.empty()) {
      HcpIdent x = m.make_reg(true, cat(name, "_x"), 8);
      assign(x, regs.back());
      // A reset value of the top module: the implied reset reads a routed port.
      m.set_reg_reset(x, regs.front());
      m.take_hcp(x).as<Reg>().try_build_reset(clk, mrst, m);
    }
    HcpIdent mem = m.make_mem_blk(true, cat(name, "_mem"), 8, 4);
    HcpIdent wr = m.make_mem_ele(true, cat(name, "_wr"), mem, r, 8, false);
    assign(wr, r);
    regs.push_back(r);
    return r;
  }

  void describe() {
    const HcpIdent t = module_body("top", std::nullopt);
    m.mark_as_io(t, false, "t_out");
    for (int c = 0; c < kChildren; ++c) {
      const ModuleIdent child = enter(cat("c", c));
      const HcpIdent cr = module_body(cat("c", c), t);
      for (int g = 0; g < kGrandChildren; ++g) {
        const ModuleIdent grand = enter(cat("c", c, "g", g));
        module_body(cat("c", c, "g", g), cr);
        leave(grand);
      }
      leave(child);
    }
  }

  // A register of the module on top of the stack whose clocked event has no
  // clock: its always block aborts with the sensitivity message.
  void unclocked_reg(std::string_view name) {
    HcpIdent s = m.make_reg(true, cat(name, "_s"), 8);
    HcpIdent q = m.make_reg(true, cat(name, "_q"), 8);
    m.take_hcp(q).add_update_event(m.make_ue_basic(s, 0, 8, 0, 8, 10, ClockMode::PosEdge, false, std::nullopt));
  }
};

TEST_F(ParallelEmitTest, EveryThreadCountWritesTheSameBytesAndProgress) {
  describe();
  finish();
  BackendVerilog be(std::move(m));
  const Emitted one = emit_on(be, 1, "one");
  EXPECT_EQ(one.abort, "");
  EXPECT_EQ(one.files.size(), size_t{1 + kChildren * (1 + kGrandChildren)});
  for (unsigned threads : {2u, 3u, 8u, 64u}) {
    const Emitted many = emit_on(be, threads, cat("many", threads));
    EXPECT_EQ(many.abort, "") << threads;
    EXPECT_EQ(many.progress, one.progress) << threads;
    EXPECT_EQ(many.files, one.files) << threads;
  }
}

TEST_F(ParallelEmitTest, TheFirstAbortInModuleOrderWinsWithTheSameText) {
  describe();
  // Two failing modules: the second child's first grandchild fails first in
  // module order, the fourth child fails later.
  m.track_module_at_com_init(m.get_module(m.get_module(top).sub_modules[1]).sub_modules[0]);
  unclocked_reg("bad1");
  finish();
  m.track_module_at_com_init(m.get_module(top).sub_modules[3]);
  unclocked_reg("bad3");
  finish();
  BackendVerilog be(std::move(m));
  const Emitted one = emit_on(be, 1, "abort_one");
  EXPECT_EQ(one.abort, "sensitivity_list: PosEdge with no clk source");
  // top, c0 and its 3 grandchildren, c1, and the failing c1g0 with its text so far.
  EXPECT_EQ(one.files.size(), 7u);
  for (unsigned threads : {2u, 4u, 64u}) {
    const Emitted many = emit_on(be, threads, cat("abort_many", threads));
    EXPECT_EQ(many.abort, one.abort) << threads;
    EXPECT_EQ(many.progress, one.progress) << threads;
    EXPECT_EQ(many.files, one.files) << threads;
  }
}

TEST_F(ParallelEmitTest, AFileThatCannotBeOpenedAbortsAsOnOneThread) {
  describe();
  finish();
  const std::string blocked = m.module_sim_name_vb(m.get_module(top).sub_modules[2]) + ".v";
  BackendVerilog be(std::move(m));
  std::vector<Emitted> runs;
  for (unsigned threads : {1u, 2u, 4u}) {
    const std::filesystem::path dir = fresh_dir(cat("blocked", threads));
    std::filesystem::create_directory(dir / blocked);
    Emitted e;
    ::testing::internal::CaptureStdout();
    e.abort = abort_text([&] { be.emit(dir.string(), "top", threads); });
    e.progress = ::testing::internal::GetCapturedStdout();
    e.abort.replace(e.abort.find(dir.string()), dir.string().size(), "DIR");
    for (size_t at; (at = e.progress.find(dir.string())) != std::string::npos;)
      e.progress.replace(at, dir.string().size(), "DIR");
    e.files = files_in(dir);
    runs.push_back(e);
  }
  EXPECT_EQ(runs[0].abort.rfind(cat("BackendVerilog::phase_emit — cannot open DIR/", blocked, ": "), 0), 0u)
      << runs[0].abort;
  // top, c0 and its grandchildren, c1 and its grandchildren.
  EXPECT_EQ(runs[0].files.size(), 9u);
  for (size_t i = 1; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].abort, runs[0].abort);
    EXPECT_EQ(runs[i].progress, runs[0].progress);
    EXPECT_EQ(runs[i].files, runs[0].files);
  }
}

TEST(EmitThreadsSetting, ParsesWholeNumbersOfAtLeastOne) {
  struct Case {
    std::string_view text;
    std::optional<unsigned> threads;
  };
  for (const Case& c : {Case{"1", 1u}, Case{"2", 2u}, Case{"16", 16u}, Case{"0", std::nullopt},
                        Case{"-1", std::nullopt}, Case{"", std::nullopt}, Case{"2x", std::nullopt},
                        Case{" 2", std::nullopt}, Case{"+2", std::nullopt},
                        Case{"99999999999999999999", std::nullopt}})
    EXPECT_EQ(parse_emit_threads(c.text), c.threads) << c.text;
  EXPECT_GE(default_emit_threads(), 1u);
}

}  // namespace
}  // namespace velquin::test
