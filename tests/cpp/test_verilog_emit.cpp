// Verilog text of components, update events and whole modules, and the
// backend driver: files, progress lines and failures.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/mem_blk_vb.hpp"
#include "backends/verilog/hw_component/update_event_vb.hpp"
#include "backends/verilog/hw_component/util_vb.hpp"
#include "backends/verilog/hw_component/val_vb.hpp"
#include "vb_test_util.hpp"

namespace velquin::test {
namespace {

// ---- shared routines ----

TEST(VerilogName, KeepsLettersDigitsAndUnderscoreAndWritesOtherBytesInHex) {
  // Letters, digits and underscore pass through; every other byte becomes an underscore and two
  // lowercase hex digits, one byte at a time, so the two UTF-8 bytes of ä give _c3_a4 and a space
  // gives _20. The embedded NUL needs the explicit length 3, and an empty name stays empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"REG_count_7", "REG_count_7"},
      {"REG_my reg_1", "REG_my_20reg_1"},
      {"a.b", "a_2eb"},
      {"x[3]{}", "x_5b3_5d_7b_7d"},
      {"z\xc3\xa4hler", "z_c3_a4hler"},
      {std::string_view("a\0b", 3), "a_00b"},
      {"\xff\x01", "_ff_01"},
      {"_9Az", "_9Az"},
      {"", ""},
  };
  // Streaming the raw name labels which case failed.
  for (const auto& [raw, plain] : cases) EXPECT_EQ(text_of(VerilogName{raw}), plain) << raw;
}

TEST(VaryValToVerilog, Constants) {
  struct Case {
    std::vector<uint64_t> limbs;
    uint32_t width;
    const char* text;
  };
  // Width 1 is written in binary and wider values in hex without leading zeros; an empty limb list
  // reads as zero. For {5, 1} at width 100 the high word 1 comes first and the low word 5 is
  // padded to 16 hex digits.
  const Case cases[] = {
      {{1}, 1, "1'b1"},
      {{0}, 1, "1'b0"},
      {{}, 1, "1'b0"},
      {{255}, 8, "8'hff"},
      {{0}, 64, "64'h0"},
      {{0, 0}, 70, "70'h0"},
      {{0, 1}, 65, "65'h10000000000000000"},
      {{5, 1}, 100, "100'h10000000000000005"},
      {{~uint64_t{0}}, 64, "64'hffffffffffffffff"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vary_val_to_verilog(VaryVal::from_limbs(c.limbs, c.width)), c.text) << c.text;
}

// The text is 2^n - 1 in decimal: n = 4 gives 15, n = 64 gives 18446744073709551615, and widths
// past 64 bits stay exact instead of wrapping.
TEST(MemDepthText, IsExactAtAnyWidth) {
  EXPECT_EQ(mem_depth_text(1), "1");
  EXPECT_EQ(mem_depth_text(4), "15");
  EXPECT_EQ(mem_depth_text(63), "9223372036854775807");
  EXPECT_EQ(mem_depth_text(64), "18446744073709551615");
  EXPECT_EQ(mem_depth_text(70), "1180591620717411303423");
  EXPECT_EQ(mem_depth_text(128), "340282366920938463463374607431768211455");
  EXPECT_EQ(mem_depth_text(1024),
            "1797693134862315907729305190789024733617976978942306572734300811577326758055009631327084773224075360211"
            "2011387987139335765878976881441662249284743063947412437776789342486548527630221960124609411945308295208"
            "5005768838150682342462881473913110540827237163350510684586298239947245938479716304835356329624224137215");
}

// RelationLe gives "<" and RelationGe gives ">" as the names stand; the signed compares share the
// unsigned tokens, their signedness being written around the operands in the expression tests
// below.
TEST(LogicOpToVerilog, Tokens) {
  const std::pair<LogicOp, const char*> tokens[] = {
      {LogicOp::BitwiseAnd, "&"},   {LogicOp::BitwiseOr, "|"},    {LogicOp::BitwiseXor, "^"},
      {LogicOp::BitwiseInvr, "~"},  {LogicOp::BitwiseShl, "<<"},  {LogicOp::BitwiseShr, ">>"},
      {LogicOp::LogicalAnd, "&&"},  {LogicOp::LogicalOr, "||"},   {LogicOp::LogicalNot, "!"},
      {LogicOp::RelationEq, "=="},  {LogicOp::RelationNeq, "!="}, {LogicOp::RelationLe, "<"},
      {LogicOp::RelationLeq, "<="}, {LogicOp::RelationGe, ">"},   {LogicOp::RelationGeq, ">="},
      {LogicOp::RelationSlt, "<"},  {LogicOp::RelationSgt, ">"},  {LogicOp::ArithPlus, "+"},
      {LogicOp::ArithMinus, "-"},   {LogicOp::ArithMul, "*"},     {LogicOp::ArithDiv, "/"},
      {LogicOp::ArithDivr, "%"},
  };
  for (const auto& [op, token] : tokens) EXPECT_EQ(logic_op_to_verilog(op), token) << variant_name(op);
  // These four operators have no token, and each must abort with exactly its message.
  const std::pair<LogicOp, const char*> refused[] = {
      {LogicOp::ExtendBit, "logic_op_to_verilog: ExtendBit has no direct Verilog operator; not yet implemented"},
      {LogicOp::SliceBit, "logic_op_to_verilog: SliceBit has no operator token; handle as wire-through"},
      {LogicOp::Assign, "logic_op_to_verilog: Assign has no operator token; handle as wire-through"},
      {LogicOp::Dummy, "logic_op_to_verilog: Dummy op must not reach the Verilog backend"},
  };
  for (const auto& [op, msg] : refused) EXPECT_EQ(abort_text([&] { logic_op_to_verilog(op); }), msg);
}

// An edge mode needs a clock source and names it; every other mode gives "*" whether or not a
// source is passed.
TEST(SensitivityList, EdgesAndLevels) {
  const OperandVb c{"c", {1, std::nullopt}};
  EXPECT_EQ(text_of(sensitivity_list(ClockMode::PosEdge, c)), "posedge c");
  EXPECT_EQ(text_of(sensitivity_list(ClockMode::NegEdge, c)), "negedge c");
  for (ClockMode mode : {ClockMode::ClkFree, ClockMode::ClkUnused, ClockMode::Amt}) {
    EXPECT_EQ(text_of(sensitivity_list(mode, std::nullopt)), "*");
    EXPECT_EQ(text_of(sensitivity_list(mode, c)), "*");
  }
  EXPECT_EQ(abort_text([] { sensitivity_list(ClockMode::PosEdge, std::nullopt); }),
            "sensitivity_list: PosEdge with no clk source");
  EXPECT_EQ(abort_text([] { sensitivity_list(ClockMode::NegEdge, std::nullopt); }),
            "sensitivity_list: NegEdge with no clk source");
}

// A width n gives "[n-1:0] " with a trailing space, while widths 1 and 0 give nothing at all;
// INT32_MAX shows that n - 1 is taken without overflow.
TEST(RangeText, Widths) {
  EXPECT_EQ(text_of(RangeVb{8}), "[7:0] ");
  EXPECT_EQ(text_of(RangeVb{2}), "[1:0] ");
  EXPECT_EQ(text_of(RangeVb{1}), "");
  EXPECT_EQ(text_of(RangeVb{0}), "");
  EXPECT_EQ(text_of(RangeVb{INT32_MAX}), "[2147483646:0] ");
}

// A slice {lo, hi} is half-open and written [hi-1:lo], so {2, 5} selects [4:2]. No slice, or the
// {-1, -1} slice, writes the bare name, and a 1-bit signal never gets a select.
TEST_F(VbTest, FmtOperandSelectsBitsOfMultiBitSignalsOnly) {
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent b = m.make_reg(true, "b", 1);
  // An owner whose id is all ones matches none of the registers made here, so every operand is
  // looked up in the model.
  const OwnerVb other{~uint64_t{0}, "o", 4};
  auto text = [&](const HcpIdent& x, std::optional<Slice> s) { return norm(text_of(fmt_operand(x, s, m, other))); };
  EXPECT_EQ(text(r, Slice{0, 8}), "REG_r_#[7:0]");
  EXPECT_EQ(text(r, Slice{2, 5}), "REG_r_#[4:2]");
  EXPECT_EQ(text(r, std::nullopt), "REG_r_#");
  EXPECT_EQ(text(r, Slice{-1, -1}), "REG_r_#");
  EXPECT_EQ(text(b, Slice{0, 1}), "REG_b_#");
  // The owner is out of the model; its name and width come with it.
  const OwnerVb owner{r.ident_base.global_id, "own", 1};
  // When the operand is the owner itself its text comes from the owner, and the owner's width of 1
  // drops the select.
  EXPECT_EQ(text_of(fmt_operand(r, Slice{0, 8}, m, owner)), "own");
}

// ---- components ----

struct KindCase {
  // Label shown through SCOPED_TRACE when a case fails.
  const char* what;
  HcpIdent id;
  // Expected text of gen_type_vb.
  const char* type;
  // Expected port, declaration and block text, each in the form part_text writes it.
  const char* ports;
  const char* decls;
  const char* blocks;
};

// Which of the three per-component generators part_text runs.
enum class Part { Ports, Decls, Blocks };

// Port lines, declaration lines (each ending in "\n") or behaviour blocks
// (each ending in "|") of a component, all the indices the counts give.
std::string part_text(ModelArena& m, const HcpIdent& id, Part part) {
  // The component is taken inside the writer callback so that its counts and its generator calls
  // work on the same instance.
  return written([&](FileWriter& w) {
    HcpBaseVb c = m.take_hcp_vb(id);
    // The count is read with the same Part as the generator below, so every index passed lies in 0
    // to n - 1.
    const int n = part == Part::Ports   ? c.amt_io_line_vb()
                  : part == Part::Decls ? c.amt_init_line_vb()
                                        : c.amt_precedure_blk_vb();
    for (int i = 0; i < n; ++i) {
      switch (part) {
        case Part::Ports: c.gen_io_line_vb(i, m, w); break;
        case Part::Decls: c.gen_init_line_vb(i, m, w); break;
        case Part::Blocks: c.gen_procedure_blk_vb(i, m, w); break;
      }
      // The separator tells "one item that writes nothing" from "no items": a register without
      // events gives "|", while a constant gives "" because it has no blocks.
      w.write(part == Part::Blocks ? '|' : '\n');
    }
  });
}
// The three wrappers fix the Part so the cases read as one call per part.
std::string port_text(ModelArena& m, const HcpIdent& id) { return part_text(m, id, Part::Ports); }
std::string decl_text(ModelArena& m, const HcpIdent& id) { return part_text(m, id, Part::Decls); }
std::string block_text(ModelArena& m, const HcpIdent& id) { return part_text(m, id, Part::Blocks); }

TEST_F(VbTest, TextOfEveryComponentKind) {
  HcpIdent c8 = m.make_val(true, "c", 8, 255);
  HcpIdent c1 = m.make_val(true, "one", 1, 1);
  HcpIdent r = m.make_reg(true, "r", 8);
  assign(r, c8);
  HcpIdent b = m.make_reg(true, "b", 1);
  assign(b, c1);
  HcpIdent idle = m.make_reg(true, "idle", 8);
  HcpIdent w = m.make_wire(true, "w", 8);
  assign(w, r);
  HcpIdent e = m.make_expression(true, "e", LogicOp::ArithPlus, r, c8, std::nullopt, std::nullopt);
  HcpIdent idx = m.make_reg(true, "i", 4);
  HcpIdent mem = m.make_mem_blk(true, "m", 8, 4);
  HcpIdent rd = m.make_mem_ele(true, "rd", mem, idx, 8, true);
  HcpIdent wr = m.make_mem_ele(true, "wr", mem, idx, 8, false);
  assign(wr, r);
  // Each IO wire is built with r on both sides, so the output wire's block copies REG_r.
  HcpIdent in = m.take_hcp(m.insert_hcp(m.io_wires, IoWire::new_opt_src(false, "IO_IN_x", true, 8, r, r, m)))
                    .get_ident();
  HcpIdent out = m.insert_hcp(m.io_wires, IoWire::new_opt_src(false, "IO_OUT_y", false, 8, r, r, m));
  {
    // The braces end t before the cases below take the same wire again.
    Taken<IoWire> t(m.io_wires, out.ident_base.arena_handle, out.ident_base.global_id);
    // With a port name set, the output wire is declared and driven as q in place of its generated
    // name.
    t->port_name_id = name_table_add("q", "");
  }
  HcpIdent st = m.make_state_reg("s");
  HcpIdent cnt = m.make_cnt_reg("n", 1, 5);

  // A wire is declared as reg and driven inside always @(*). The memory's 4 index bits give a
  // depth of 2^4 - 1 = 15, the write element declares nothing and writes through the memory, and
  // the counter made with 1 and 5 gets a 3-bit range.
  const KindCase cases[] = {
      {"8-bit register", r, "reg  [7:0] ", "", "reg  [7:0]  REG_r_#;\n",
       "always @(posedge WIRE_clk_#) begin\n    REG_r_#[7:0] <= VAL_c_#[7:0];\nend\n|"},
      {"1-bit register", b, "reg  ", "", "reg   REG_b_#;\n",
       "always @(posedge WIRE_clk_#) begin\n    REG_b_# <= VAL_one_#;\nend\n|"},
      {"register without events", idle, "reg  [7:0] ", "", "reg  [7:0]  REG_idle_#;\n", "|"},
      {"wire", w, "reg  [7:0] ", "", "reg  [7:0]  WIRE_w_#;\n",
       "always @(*) begin\n    WIRE_w_#[7:0] <= REG_r_#[7:0];\nend\n|"},
      {"constant", c8, "wire [7:0] ", "", "wire [7:0]  VAL_c_# = 8'hff;\n", ""},
      {"1-bit constant", c1, "wire ", "", "wire  VAL_one_# = 1'b1;\n", ""},
      {"expression", e, "wire [7:0] ", "", "wire [7:0]  EXPR_e_#;\n",
       "assign EXPR_e_# = REG_r_#[7:0] + VAL_c_#[7:0];\n|"},
      {"memory", mem, "reg [7:0] ", "", "reg [7:0]  MEM_BLOCK_m_# [0:15];\n", ""},
      {"read element", rd, "wire [7:0] ", "", "wire [7:0]  MEM_BLOCK_INDEXER_rd_#;\n",
       "assign MEM_BLOCK_INDEXER_rd_# = MEM_BLOCK_m_#[REG_i_#];\n|"},
      {"write element", wr, "wire [7:0] ", "", "",
       "always @(posedge WIRE_clk_#) begin\n    MEM_BLOCK_m_#[REG_i_#][7:0] <= REG_r_#[7:0];\nend\n|"},
      {"input IO wire", in, "reg  [7:0] ", "input wire [7:0] IO_WIRE_IO_IN_x_#\n", "reg  [7:0]  IO_WIRE_IO_IN_x_#;\n",
       ""},
      {"output IO wire with IO name", out, "reg  [7:0] ", "output reg  [7:0] q\n", "reg  [7:0]  q;\n",
       "always @(*) begin\n    q[7:0] <= REG_r_#[7:0];\nend\n|"},
      {"state register", st, "reg  ", "", "reg   SR_ST_s_#;\n", "|"},
      {"counter register", cnt, "reg  [2:0] ", "", "reg  [2:0]  CNT_REG_n_#;\n", "|"},
  };
  for (const KindCase& c : cases) {
    // The label names the component kind in any failure inside this iteration.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text_of(m.take_hcp_vb(c.id).gen_type_vb()), c.type);
    EXPECT_EQ(norm(port_text(m, c.id)), c.ports);
    EXPECT_EQ(norm(decl_text(m, c.id)), c.decls);
    EXPECT_EQ(norm(block_text(m, c.id)), c.blocks);
  }
}

// Like RangeVb{1}, a 1-bit port is written without a range.
TEST_F(VbTest, OneBitInputPortHasNoRange) {
  HcpIdent a = m.make_reg(true, "a", 1);
  HcpIdent in = m.insert_hcp(m.io_wires, IoWire::new_opt_src(false, "IO_IN_a", true, 1, a, a, m));
  EXPECT_EQ(norm(port_text(m, in)), "input wire IO_WIRE_IO_IN_a_#\n");
}

// Kinds that have no text for a part abort with a fixed message instead of writing something.
TEST_F(VbTest, ComponentsWithoutTextRefuseIt) {
  HcpIdent c = m.make_val(true, "c", 8, 1);
  HcpIdent r = m.make_reg(true, "r", 8);
  EXPECT_EQ(abort_text([&] { written([&](FileWriter& w) { m.take_hcp_vb(r).gen_io_line_vb(0, m, w); }); }),
            "gen_io_line_vb not implemented for this HCP type");
  EXPECT_EQ(abort_text([&] { written([&](FileWriter& w) { m.take_hcp_vb(c).gen_procedure_blk_vb(0, m, w); }); }),
            "gen_procedure_blk_vb not implemented for this HCP type");
  HcpIdent nest = r;
  // Only the type in the ident changes, so the refusal comes from take_hcp_vb looking at that
  // type.
  nest.hw_type = HwComponentType::Nest;
  EXPECT_EQ(abort_text([&] { m.take_hcp_vb(nest); }), "take_hcp_vb: Nest not yet ported to Verilog backend");
  // An aborted emission leaves the component in its store.
  EXPECT_EQ(text_of(m.take_hcp_vb(r).gen_var_name_vb()), r.ident_base.get_abs_name());
}

// Two-operand, one-operand and width-changing expressions, with and without slices on their
// operands.
TEST_F(VbTest, ExpressionOfEveryOperatorClass) {
  HcpIdent a = m.make_reg(true, "a", 8);
  HcpIdent b = m.make_reg(true, "b", 8);
  HcpIdent a5 = m.make_reg(true, "f", 5);
  struct Case {
    HcpIdent e;
    const char* text;
  };
  // Slices use the same half-open rule as fmt_operand, so {0, 1} becomes [0:0]. The signed
  // compares wrap each operand in $signed, SliceBit writes only the operand's select, ExtendBit
  // from 5 to 8 bits adds 8 - 5 = 3 zero bits in front, while ExtendBit to the operand's own width
  // adds nothing. An empty expression writes no text yet still counts as one block.
  const Case cases[] = {
      {m.make_expression(true, "x", LogicOp::BitwiseXor, a, b, std::nullopt, std::nullopt),
       "assign EXPR_x_# = REG_a_#[7:0] ^ REG_b_#[7:0];\n"},
      {m.make_expression(true, "x", LogicOp::RelationLe, a, b, Slice{0, 4}, Slice{4, 8}),
       "assign EXPR_x_# = REG_a_#[3:0] < REG_b_#[7:4];\n"},
      {m.make_expression(true, "x", LogicOp::RelationGeq, a, b, std::nullopt, std::nullopt),
       "assign EXPR_x_# = REG_a_#[7:0] >= REG_b_#[7:0];\n"},
      {m.make_expression(true, "x", LogicOp::RelationSlt, a, b, std::nullopt, std::nullopt),
       "assign EXPR_x_# = $signed(REG_a_#[7:0]) < $signed(REG_b_#[7:0]);\n"},
      {m.make_expression(true, "x", LogicOp::RelationSgt, a, b, std::nullopt, std::nullopt),
       "assign EXPR_x_# = $signed(REG_a_#[7:0]) > $signed(REG_b_#[7:0]);\n"},
      {m.make_expression(true, "x", LogicOp::LogicalOr, a, b, Slice{0, 1}, Slice{7, 8}),
       "assign EXPR_x_# = REG_a_#[0:0] || REG_b_#[7:7];\n"},
      {m.make_expression_single(true, "x", LogicOp::BitwiseInvr, a, std::nullopt),
       "assign EXPR_x_# = ~REG_a_#[7:0];\n"},
      {m.make_expression_single(true, "x", LogicOp::LogicalNot, a, Slice{3, 4}), "assign EXPR_x_# = !REG_a_#[3:3];\n"},
      {m.make_expression_single(true, "x", LogicOp::SliceBit, a, Slice{2, 6}), "assign EXPR_x_# = REG_a_#[5:2];\n"},
      {m.make_expression_constant(true, "x", LogicOp::ExtendBit, a5, 8, std::nullopt),
       "assign EXPR_x_# = {{3{1'b0}}, REG_f_#[4:0]};\n"},
      {m.make_expression_constant(true, "x", LogicOp::ExtendBit, a, 8, std::nullopt),
       "assign EXPR_x_# = REG_a_#[7:0];\n"},
      {m.make_expression_empty(true, "x", 8), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(norm(block_text(m, c.e)), std::string(c.text) + "|");
}

// Braces in a name are written as hex like any other byte (_7b, _7d), so text that looks like a
// placeholder reaches the output as part of the name.
TEST_F(VbTest, SignalNamesAreNeverReinterpreted) {
  HcpIdent src = m.make_reg(true, "{DES_SLICE}", 8);
  HcpIdent dst = m.make_reg(true, "x{SRC}y{DES_SLICE}", 8);
  assign(dst, src);
  EXPECT_EQ(norm(block_text(m, dst)),
            "always @(posedge WIRE_clk_#) begin\n"
            "    REG_x_7bSRC_7dy_7bDES_SLICE_7d_#[7:0] <= REG__7bDES_SLICE_7d_#[7:0];\nend\n|");
}

// ---- update events ----

template <class T>
UpdateEventIdent insert_ue(ArenaGroup<T>& store, T ue) {
  // The ident is copied before ue is moved into the store, and then gets the handle that insert
  // returns.
  UpdateEventIdent id = ue.ident;
  id.ident_base.arena_handle = store.insert(std::move(ue));
  return id;
}

std::string transpiled(ModelArena& m, const UpdateEventIdent& ue, const HcpIdent& owner, int32_t width) {
  return written([&](FileWriter& w) {
    const VerilogName name{owner.ident_base.get_abs_name()};
    // The owner's name is both the assignment target and the owner passed on; every expected line
    // starts at the four spaces given here, and nested branches add four more.
    m.take_ue_vb(ue).transpile({name, std::nullopt}, 4, m, {owner.ident_base.global_id, name, width}, w);
  });
}

TEST_F(VbTest, TextOfEveryEventKind) {
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent s = m.make_reg(true, "s", 8);
  HcpIdent c1 = m.make_reg(true, "c1", 1);
  HcpIdent c2 = m.make_reg(true, "c2", 1);
  // The same lo..hi slice is used on the source and on the owner, with priority 10 and a positive
  // clock edge.
  auto leaf = [&](const HcpIdent& src, int32_t lo, int32_t hi) {
    return m.make_ue_basic(src, lo, hi, lo, hi, 10, ClockMode::PosEdge, false, clk);
  };
  const UpdateEventIdent basic = leaf(s, 2, 6);
  EXPECT_EQ(norm(transpiled(m, basic, r, 8)), "    REG_r_#[5:2] <= REG_s_#[5:2];\n");
  // A 1-bit owner never gets a bit-select.
  EXPECT_EQ(norm(transpiled(m, m.make_ue_basic(c1, 0, 1, 0, 1, 10, ClockMode::PosEdge, false, clk), c2, 1)),
            "    REG_c2_# <= REG_c1_#;\n");

  // With c1 as its condition this event writes an if branch; the branches added next follow it as
  // else-if and else.
  const UpdateEventIdent chain = m.make_ue_full(c1, std::nullopt, s, 0, 8, 0, 8, 10, ClockMode::PosEdge, false, clk);
  {
    TakenUe t = m.take_ue(chain);
    t.as<UeCond>().add_branch(c2, leaf(s, 0, 4));
    // A branch with neither condition nor event becomes an else with an empty body.
    t.as<UeCond>().add_branch(std::nullopt, std::nullopt);
  }
  EXPECT_EQ(norm(transpiled(m, chain, r, 8)),
            "    if (REG_c1_#) begin\n"
            "        REG_r_#[7:0] <= REG_s_#[7:0];\n"
            "    end else if (REG_c2_#) begin\n"
            "        REG_r_#[3:0] <= REG_s_#[3:0];\n"
            "    end else begin\n"
            "    end\n");

  // A condition event whose only branch has no condition writes a plain begin/end block.
  UeCond bare;
  bare.ident = UpdateEventIdent::make(UeType::Cond);
  bare.common.ue_type = UeType::Cond;
  bare.add_branch(std::nullopt, leaf(s, 0, 8));
  EXPECT_EQ(norm(transpiled(m, insert_ue(m.ue_conds, bare), r, 8)),
            "    begin\n"
            "        REG_r_#[7:0] <= REG_s_#[7:0];\n"
            "    end\n");

  UeSwitch sw;
  sw.ident = UpdateEventIdent::make(UeType::Switch);
  sw.common.ue_type = UeType::Switch;
  sw.selector = s;
  // Match values are written as given, the negative one included, and the missing sub-event gives
  // an empty begin/end.
  sw.match_vals = {0, -3};
  sw.update_events = {leaf(s, 0, 8), std::nullopt};
  const UpdateEventIdent sw_id = insert_ue(m.ue_switches, sw);
  const std::string switch_text =
      "    case (REG_s_#)\n"
      "        0: begin\n"
      "            REG_r_#[7:0] <= REG_s_#[7:0];\n"
      "        end\n"
      "        -3: begin\n"
      "        end\n"
      "    endcase\n";
  EXPECT_EQ(norm(transpiled(m, sw_id, r, 8)), switch_text);

  UeGrp grp;
  grp.ident = UpdateEventIdent::make(UeType::Grp);
  grp.common.ue_type = UeType::Grp;
  grp.update_events = {leaf(s, 0, 4), sw_id};
  // A group writes its members in order and nothing of its own.
  EXPECT_EQ(norm(transpiled(m, insert_ue(m.ue_grps, grp), r, 8)), "    REG_r_#[3:0] <= REG_s_#[3:0];\n" + switch_text);

  // The reused switch keeps its two sub-events but gets a single label, which must abort with both
  // counts; the new ident keeps it apart from the switch inserted above.
  sw.ident = UpdateEventIdent::make(UeType::Switch);
  sw.match_vals = {1};
  const UpdateEventIdent short_sw = insert_ue(m.ue_switches, sw);
  EXPECT_EQ(abort_text([&] { transpiled(m, short_sw, r, 8); }),
            cat("UeSwitch ", short_sw.abs_name(), ": 1 case labels for 2 sub-events"));

  // Only the type in the ident changes, so take_ue_vb refuses it by type.
  UpdateEventIdent untyped = basic;
  untyped.ue_type = UeType::Untype;
  EXPECT_EQ(abort_text([&] { m.take_ue_vb(untyped); }), "take_ue_vb: UeType::Untype");
}

// The first event's negative edge on mrst sets the block's sensitivity; the second, clock-free
// event adds its line to that block and does not change it.
TEST_F(VbTest, RegisterBlockTakesItsSensitivityFromTheFirstEvent) {
  HcpIdent r = m.make_reg(true, "r", 8);
  HcpIdent s = m.make_reg(true, "s", 8);
  m.take_hcp(r).add_update_event(m.make_ue_basic(s, 0, 8, 0, 8, 10, ClockMode::NegEdge, false, mrst));
  m.take_hcp(r).add_update_event(m.make_ue_basic(s, 0, 8, 0, 8, 10, ClockMode::ClkFree, false, std::nullopt));
  EXPECT_EQ(norm(block_text(m, r)),
            "always @(negedge WIRE_mrst_#) begin\n"
            "    REG_r_#[7:0] <= REG_s_#[7:0];\n"
            "    REG_r_#[7:0] <= REG_s_#[7:0];\n"
            "end\n|");
  HcpIdent q = m.make_reg(true, "q", 8);
  m.take_hcp(q).add_update_event(m.make_ue_basic(s, 0, 8, 0, 8, 10, ClockMode::PosEdge, false, std::nullopt));
  // A clock edge with no clock source fails in sensitivity_list while the block is written.
  EXPECT_EQ(abort_text([&] { block_text(m, q); }), "sensitivity_list: PosEdge with no clk source");
}

// ---- modules and the driver ----

TEST_F(VbTest, ModuleFileLayout) {
  // a becomes the input port a_in and b the output port b_out; both sit beside the clk and mrst
  // ports in the header.
  HcpIdent a = m.make_reg(true, "a", 8);
  m.mark_as_io(a, true, "a_in");
  HcpIdent b = m.make_reg(true, "b", 8);
  m.mark_as_io(b, false, "b_out");
  HcpIdent zero = m.make_val(true, "z", 8, 0);
  // b gets three events, and in the written block the one with DEFAULT_UE_PRI_RST comes last, not
  // in the order they were added.
  assign(b, a);
  assign(b, zero, DEFAULT_UE_PRI_RST);
  assign(b, a, 20);
  // t lives in sub and reads b from the top module, so b is wired into the instance as an input
  // and t's value comes back through a sub-module output wire that a then reads.
  const ModuleIdent sub = enter("sub");
  HcpIdent t = m.make_reg(true, "t", 8);
  assign(t, b);
  leave(sub);
  assign(a, t);
  finish();
  BackendVerilog be(std::move(m));
  const std::filesystem::path dir = emit(be);
  EXPECT_EQ(norm(read_file(dir / "top.v")), R"(////////////////////////////////////////////////////////////////////////////////
// Phase 1 : module header & IO ports
module MODULE_top_#(
    input wire [7:0] a_in,
    output reg  [7:0] b_out,
    input wire clk,
    input wire mrst
);

    // ---- Phase 2 : signal declarations (reg / wire / localparam / mem) ----
    // ---- REG declarations ----
reg  [7:0]  REG_a_#;
reg  [7:0]  REG_b_#;
    // ---- WIRE declarations ----
reg   WIRE_clk_#;
reg   WIRE_mrst_#;
    // ---- VAL declarations ----
wire [7:0]  VAL_z_# = 8'h0;

    // ---- Phase 2.5 : sub-module output wire declarations ----
wire [7:0] IO_WIRE_IO_OUT_REG_t_#_#;
    // ---- Phase 3 : always blocks & continuous assignments ----
always @(posedge WIRE_clk_#) begin
    REG_a_#[7:0] <= IO_WIRE_IO_OUT_REG_t_#_#[7:0];
    REG_a_#[7:0] <= a_in[7:0];
end

always @(posedge WIRE_clk_#) begin
    REG_b_#[7:0] <= REG_a_#[7:0];
    REG_b_#[7:0] <= REG_a_#[7:0];
    REG_b_#[7:0] <= VAL_z_#[7:0];
end

always @(*) begin
    WIRE_clk_# <= clk;
end

always @(*) begin
    WIRE_mrst_# <= mrst;
end

always @(*) begin
    b_out[7:0] <= REG_b_#[7:0];
end

    // ---- Phase 4 : sub-module instantiations ----
MODULE_sub_#  MODULE_sub_# (
    .IO_WIRE_IO_OUT_REG_t_#_#(IO_WIRE_IO_OUT_REG_t_#_#),
    .IO_WIRE_IO_IN_WIRE_clk_#_#(WIRE_clk_#),
    .IO_WIRE_IO_IN_REG_b_#_#(REG_b_#)
);
    // ---- Phase 5 : endmodule ----

endmodule

)");
}

// Each module file follows its parent's file: A, then A1 inside it, then B; the top module's file
// takes the name passed to emit_into.
TEST_F(VbTest, ModulesAreWrittenDepthFirstWithProgressLines) {
  const ModuleIdent a = enter("A");
  const ModuleIdent a1 = enter("A1");
  leave(a1);
  leave(a);
  const ModuleIdent b = enter("B");
  leave(b);
  finish();
  BackendVerilog be(std::move(m));
  const std::filesystem::path dir = fresh_dir("order");
  const std::string out = emit_into(be, dir, "design");
  const std::string d = dir.string();
  auto name = [&](const ModuleIdent& mod) { return be.arena().module_sim_name_vb(mod); };
  EXPECT_EQ(out, cat("[BackendVerilog] Phase 1: routing cross-module IO dependencies\n",
                     "[BackendVerilog] Phase 1: done\n",
                     "[BackendVerilog] Phase 2: initialising HCP update pools\n",
                     "[BackendVerilog] Phase 2: done\n",
                     "[BackendVerilog] Phase 3: emitting Verilog to '", d, "'\n",
                     "[BackendVerilog] Phase 3:   writing ", d, "/design.v\n",
                     "[BackendVerilog] Phase 3:   writing ", d, "/", name(a), ".v\n",
                     "[BackendVerilog] Phase 3:   writing ", d, "/", name(a1), ".v\n",
                     "[BackendVerilog] Phase 3:   writing ", d, "/", name(b), ".v\n",
                     "[BackendVerilog] Phase 3: done\n"));
  // A module without ports closes its header at once.
  EXPECT_NE(read_file(dir / (name(b) + ".v")).find(cat("module ", name(b), "(\n);\n\n")), std::string::npos);
  // One file per module and nothing else: design, A, A1 and B.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 4);
}

// A write element declares nothing, so the indexer header is directly followed by the memory
// header, yet both stay in the file.
TEST_F(VbTest, MemoryWithOnlyWriteElementsKeepsItsHeader) {
  HcpIdent idx = m.make_reg(true, "i", 2);
  HcpIdent mem = m.make_mem_blk(true, "m", 8, 2);
  HcpIdent wr = m.make_mem_ele(true, "wr", mem, idx, 8, false);
  assign(wr, idx);
  finish();
  BackendVerilog be(std::move(m));
  const std::string text = norm(read_file(emit(be) / "top.v"));
  EXPECT_NE(text.find("    // ---- MEM_BLOCK_INDEXER declarations ----\n    // ---- MEM_BLOCK declarations ----\n"), std::string::npos);
}

// Opening the first file fails, and the message names the path and the system's error text.
TEST_F(VbTest, MissingDirectoryFailsOnTheFirstFile) {
  finish();
  BackendVerilog be(std::move(m));
  EXPECT_EQ(abort_text([&] { emit_into(be, "/nonexistent/velquin"); }),
            "BackendVerilog::phase_emit — cannot open /nonexistent/velquin/top.v: No such file or directory");
}

// Opening the link to /dev/full succeeds and the write fails, so the message is the write error,
// not the open error.
TEST_F(VbTest, WriteErrorsAbort) {
  HcpIdent r = m.make_reg(true, "r", 8);
  assign(r, r);
  finish();
  BackendVerilog be(std::move(m));
  const std::filesystem::path dir = fresh_dir("full");
  std::filesystem::create_symlink("/dev/full", dir / "top.v");
  EXPECT_EQ(abort_text([&] { emit_into(be, dir); }), cat("BackendVerilog::phase_emit — cannot write ", (dir / "top.v").string(),
                     ": No space left on device"));
}

// 100000 writes of 10 bytes each push 1,000,000 bytes, so the failure is reported while writing
// rather than only when the file is closed.
TEST_F(VbTest, WriterAbortsOnAFullDeviceWhileStreaming) {
  EXPECT_EQ(abort_text([] {
              FileWriter w("ctx", "/dev/full");
              for (int i = 0; i < 100000; ++i) w.write("0123456789");
            }),
            "ctx — cannot write /dev/full: No space left on device");
}

// Text handed to the writer before the abort must still be in the file afterwards.
TEST_F(VbTest, TextWrittenBeforeAnAbortStaysInTheFile) {
  const std::filesystem::path path = fresh_dir("partial") / "part.v";
  EXPECT_EQ(abort_text([&] {
              FileWriter w("ctx", path.string());
              w.write("module m;\n");
              abort_model("stop");
            }),
            "stop");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "module m;\n");
}

TEST_F(VbTest, SecondEmitWritesTheSameFilesWithoutRoutingAgain) {
  HcpIdent a = m.make_reg(true, "a", 8);
  m.mark_as_io(a, false, "a_out");
  const ModuleIdent sub = enter("sub");
  HcpIdent t = m.make_reg(true, "t", 8);
  assign(t, a);
  leave(sub);
  assign(a, t);
  finish();
  BackendVerilog be(std::move(m));
  const std::filesystem::path first = fresh_dir("first");
  const std::string first_log = emit_into(be, first);
  // The IO wire count after the first emit; the same count after the second shows that routing did
  // not add wires again.
  const size_t wires = be.arena().io_wires.size();
  const std::filesystem::path second = fresh_dir("second");
  const std::string second_log = emit_into(be, second);
  EXPECT_EQ(be.arena().io_wires.size(), wires);
  // The logs can differ only in the directory, so each is compared with its path replaced by DIR.
  EXPECT_EQ(std::regex_replace(second_log, std::regex(second.string()), "DIR"),
            std::regex_replace(first_log, std::regex(first.string()), "DIR"));
  size_t files = 0;
  for (const auto& f : std::filesystem::directory_iterator(first)) {
    ++files;
    EXPECT_EQ(read_file(f.path()), read_file(second / f.path().filename())) << f.path();
  }
  // The top module and sub, one file each.
  EXPECT_EQ(files, 2u);
  const std::string before = read_file(first / "top.v");
  // Emitting again into the first directory overwrites top.v with the same text.
  emit_into(be, first);
  EXPECT_EQ(read_file(first / "top.v"), before);
}

TEST_F(VbTest, AbortedRoutingIsNeverEmitted) {
  finish();
  // A register of a module outside the design's tree, read from the top module.
  m.track_module_at_com_init(m.mk_module("stray"));
  // This register belongs to the stray module, which is not under top.
  HcpIdent stray = m.make_reg(true, "stray", 8);
  finish();
  m.track_module_at_com_init(top);
  HcpIdent r = m.make_reg(true, "r", 8);
  assign(r, stray);
  finish();
  BackendVerilog be(std::move(m));
  const std::filesystem::path dir = fresh_dir("aborted");
  // Routing aborts because top reads a register of a module it shares no ancestor with, and the
  // backend stays in the Routing state.
  EXPECT_NE(abort_text([&] { emit_into(be, dir); }).find("share no common ancestor"), std::string::npos);
  EXPECT_EQ(be.routing_state(), RoutingState::Routing);
  testing::internal::CaptureStdout();
  // After an aborted routing, emit refuses at once: it prints no progress lines and writes no
  // file.
  EXPECT_EQ(abort_text([&] { be.emit(dir.string(), "top"); }),
            "BackendVerilog::emit — routing of this model was aborted; it cannot be emitted");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// A default ModelArena has no top module, which routing refuses before anything is written.
TEST(BackendVerilogNoTop, RoutingRefusesAModelWithoutTop) {
  BackendVerilog be{ModelArena()};
  EXPECT_EQ(abort_text([&] { emit_into(be, fresh_dir("no_top")); }), "route_and_remap_io_model: no top module set");
}

}  // namespace
}  // namespace velquin::test
