"""The benchmarks' designs, at a small size, are Verilog every tool accepts."""

import sys
from pathlib import Path

import pytest

import _velquin as vq
from verilog_tools import check_verilog

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
from bench_depth import CASES  # noqa: E402
from bench_design import describe_design  # noqa: E402


@pytest.mark.parametrize("cross", [1, 10])
def test_benchmark_design_passes_every_tool(tmp_path, cross):
    arena, _, _ = describe_design(vq, 600, cross, regs_per_module=200)
    arena.build_flow()
    vq.BackendVerilog(arena).emit(str(tmp_path), "top")
    check_verilog(tmp_path, "top")


@pytest.mark.parametrize("case", sorted(CASES))
def test_depth_benchmark_designs_pass_every_tool(tmp_path, case):
    arena = CASES[case][0](vq, 12)
    arena.build_flow()
    vq.BackendVerilog(arena).emit(str(tmp_path), "top")
    check_verilog(tmp_path, "top")
