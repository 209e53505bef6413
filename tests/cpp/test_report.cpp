// The design summary of an emitted model, and its wide counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/verilog/hw_component/util_vb.hpp"
#include "backends/verilog/report.hpp"
#include "vb_test_util.hpp"

namespace velquin::test {
namespace {

struct WideCase {
  std::vector<std::pair<uint64_t, uint32_t>> adds;  // value, shift
  std::vector<uint64_t> limbs;
};

TEST(WideCount, SumsShiftedValuesWithCarriesAcrossLimbs) {
  const uint64_t max31 = (uint64_t{1} << 31) - 1;
  const WideCase cases[] = {
      {{}, {}},
      {{{0, 5}}, {}},
      {{{8, 4}}, {128}},
      {{{3, 64}}, {0, 3}},
      {{{5, 62}}, {uint64_t{1} << 62, 1}},
      {{{8, 1024}, {8, 1024}}, [] {
         std::vector<uint64_t> l(17, 0);
         l[16] = 16;
         return l;
       }()},
      // (2^31 - 1) << 33 twice overflows the low limb.
      {{{max31, 33}, {max31, 33}}, {~uint64_t{0} << 34, 1}},
      // A carry that runs through full limbs into a new one.
      {{{~uint64_t{0}, 0}, {~uint64_t{0}, 64}, {1, 0}}, {0, 0, 1}},
  };
  for (const WideCase& c : cases) {
    WideCount w;
    for (const auto& [value, shift] : c.adds) w.add_shifted(value, shift);
    EXPECT_EQ(w.limbs, c.limbs);
  }
}

// A summary as lines of text: per module its names and counts, then its
// ports ("in|out name width signal@module") and listed components.
std::vector<std::string> report_of(BackendVerilog& be) {
  std::vector<std::string> out;
  const std::optional<VerilogName> top = be.report([&](const ModuleReport& m) {
    out.push_back(norm(cat(text_of(m.verilog_name), ' ', m.file_name, " parent ",
                           m.parent ? text_of(*m.parent) : "-", " regs ", m.registers.count, '/', m.registers.bits,
                           " wires ", m.wires, " mems ", m.memories, '/',
                           m.memory_bits.limbs.empty() ? 0 : m.memory_bits.limbs[0])));
    for (const PortReport& p : m.ports)
      out.push_back(norm(cat("  ", p.is_input ? "in " : "out ", text_of(p.name), ' ', p.width, ' ',
                             p.routed ? cat(text_of(p.routed->signal), '@', text_of(p.routed->module)) : "-")));
    for (const ComponentReport& c : m.components)
      out.push_back(norm(cat("  ", c.name, ' ', variant_name(c.kind), ' ', c.width, ' ',
                             c.verilog_name ? text_of(*c.verilog_name) : "-")));
  });
  EXPECT_TRUE(top.has_value());
  return out;
}

TEST_F(VbTest, ReportListsModulesInFileOrderWithPortsAndUserComponents) {
  const ModuleIdent a = enter("a");
  HcpIdent s = m.make_wire(true, "s", 4);
  leave(a);
  const ModuleIdent b = enter("b");
  HcpIdent t = m.make_reg(true, "t", 4);
  assign(t, s);
  m.make_mem_blk(true, "mem", 8, 2);
  m.make_reg(false, "hidden", 3);
  leave(b);
  finish();
  BackendVerilog be(std::move(m));
  bool called = false;
  EXPECT_FALSE(be.report([&](const ModuleReport&) { called = true; }).has_value());
  EXPECT_FALSE(called);
  emit(be, "design");
  const std::vector<std::string> expected = {
      "MODULE_top_# design.v parent - regs 0/0 wires 2 mems 0/0",
      "  in clk 1 -",
      "  in mrst 1 -",
      "MODULE_a_# MODULE_a_#.v parent MODULE_top_# regs 0/0 wires 1 mems 0/0",
      "  out IO_WIRE_IO_OUT_WIRE_s_#_# 4 WIRE_s_#@MODULE_a_#",
      "  s Wire 4 WIRE_s_#",
      "MODULE_b_# MODULE_b_#.v parent MODULE_top_# regs 2/7 wires 0 mems 1/32",
      "  in IO_WIRE_IO_IN_WIRE_clk_#_# 1 WIRE_clk_#@MODULE_top_#",  // routed in order of global id
      "  in IO_WIRE_IO_IN_WIRE_s_#_# 4 WIRE_s_#@MODULE_a_#",
      "  t Reg 4 REG_t_#",
      "  mem MemBlock 8 MEM_BLOCK_mem_#",
  };
  EXPECT_EQ(report_of(be), expected);
  // A second emit is reported under its own top file name.
  emit(be, "again");
  EXPECT_EQ(report_of(be)[0], "MODULE_top_# again.v parent - regs 0/0 wires 2 mems 0/0");
}

}  // namespace
}  // namespace velquin::test
