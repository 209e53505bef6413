"""The Verilog checking helper, on hand-written Verilog in the emitted style."""

import pytest

from verilog_tools import VerilogToolError, check_verilog, simulate, top_ports, Port

COUNTER_TOP = """\
////////////////////////////////////////////////////////////////////////////////
// Phase 1 : module header & IO ports
module MODULE_top_0(
    input wire clk,
    input wire mrst,
    input wire en,
    output reg  [7:0] count
);

reg  [7:0]  REG_r_3;
reg   WIRE_clk_1;
reg   WIRE_mrst_2;
wire [7:0]  VAL_one_4 = 8'h1;
wire [7:0]  VAL_zero_5 = 8'h0;
wire [11:0]  VAL_wide_6 = 12'h0;
wire [7:0]  EXPR_sum_7;
wire [7:0]  IO_WIRE_IO_OUT_REG_r_3_9;

always @(*) begin
    WIRE_clk_1 <= clk;
end

always @(*) begin
    WIRE_mrst_2 <= mrst;
end

always @(posedge WIRE_clk_1) begin
    if (en) begin
        REG_r_3[7:0] <= EXPR_sum_7[7:0];
    end
    if (WIRE_mrst_2) begin
        REG_r_3[7:0] <= VAL_zero_5[7:0];
    end
end

always @(*) begin
    count[7:0] <= IO_WIRE_IO_OUT_REG_r_3_9[7:0];
end

assign EXPR_sum_7 = REG_r_3[7:0] + VAL_wide_6[11:0] + VAL_one_4[7:0];

MODULE_sub_8  MODULE_sub_8 (
    .IO_WIRE_IO_IN_REG_r_3_10(REG_r_3),
    .IO_WIRE_IO_OUT_REG_r_3_9(IO_WIRE_IO_OUT_REG_r_3_9)
);

endmodule

"""

PASS_THROUGH = """\
module MODULE_sub_8(
    input wire [7:0] IO_WIRE_IO_IN_REG_r_3_10,
    output reg  [7:0] IO_WIRE_IO_OUT_REG_r_3_9
);

always @(*) begin
    IO_WIRE_IO_OUT_REG_r_3_9[7:0] <= IO_WIRE_IO_IN_REG_r_3_10[7:0];
end

endmodule

"""


@pytest.fixture
def counter_dir(tmp_path):
    (tmp_path / "top.v").write_text(COUNTER_TOP)
    (tmp_path / "MODULE_sub_8.v").write_text(PASS_THROUGH)
    return tmp_path


def test_ports_are_read_from_the_header(counter_dir):
    assert top_ports(counter_dir, "top") == [
        Port("clk", 1, True), Port("mrst", 1, True), Port("en", 1, True), Port("count", 8, False)]


def test_emitted_style_passes_every_tool(counter_dir):
    check_verilog(counter_dir, "top")


def test_simulation_reports_outputs_after_each_rising_edge(counter_dir):
    rows = simulate(counter_dir, "top", 6, inputs={"en": [1, 1, 0, 1]}, outputs=["count"])
    assert [r["count"] for r in rows] == [0, 1, 1, 2, 3, 4]


def test_reset_input_follows_its_list(counter_dir):
    rows = simulate(counter_dir, "top", 5, inputs={"en": [1]}, outputs=["count"], mrst=[1, 0, 0, 1, 0])
    assert [r["count"] for r in rows] == [0, 1, 2, 0, 1]


def test_unknown_values_are_none(counter_dir):
    rows = simulate(counter_dir, "top", 2, inputs={"en": [1]}, outputs=["count"], mrst=[0])
    assert rows == [{"count": None}, {"count": None}]


def test_unknown_port_is_refused(counter_dir):
    with pytest.raises(VerilogToolError, match="no port 'nope'"):
        simulate(counter_dir, "top", 1, outputs=["nope"])


@pytest.mark.parametrize("broken, tool", [
    # A syntax error stops the compiler.
    ("REG_r_3[7:0] <= EXPR_sum_7[7:0];", "iverilog"),
    # A warning class outside the accepted ones fails the lint (blocking and
    # non-blocking assignments to one signal).
    ("REG_r_3[7:0] = EXPR_sum_7[7:0];", "verilator"),
])
def test_tool_complaints_fail_the_check(counter_dir, broken, tool):
    text = COUNTER_TOP.replace("REG_r_3[7:0] <= EXPR_sum_7[7:0];",
                               broken.replace(";", "") if tool == "iverilog" else broken)
    (counter_dir / "top.v").write_text(text)
    with pytest.raises(VerilogToolError, match=tool):
        check_verilog(counter_dir, "top")


def test_undriven_signal_fails_the_yosys_check(counter_dir):
    (counter_dir / "top.v").write_text(COUNTER_TOP.replace("    WIRE_mrst_2 <= mrst;\n", ""))
    with pytest.raises(VerilogToolError, match="yosys"):
        check_verilog(counter_dir, "top")
