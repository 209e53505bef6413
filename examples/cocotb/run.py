"""Runs the cocotb testbench test_control_flow.py on Icarus Verilog with cocotb's Python runner.

    build/venv/bin/python examples/cocotb/run.py [WORK_DIR]

describes and builds the design of examples/control_flow.py, emits its Verilog into
WORK_DIR/hdl (default: a temporary directory), compiles it with iverilog and runs the testbench.
Exits with 0 when every test passed.
"""

import json
import sys
import tempfile
from pathlib import Path

from cocotb_tools.check_results import get_results
from cocotb_tools.runner import get_runner

import _velquin as vq

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import control_flow  # noqa: E402


def run(work: Path) -> int:
    hdl = work / "hdl"
    hdl.mkdir(parents=True, exist_ok=True)
    arena, names = control_flow.describe()
    vq.BackendVerilog(arena).emit(str(hdl), "top")
    (work / "names.json").write_text(json.dumps(names))
    runner = get_runner("icarus")
    # The top module's name is MODULE_top_<n>, not the file's name "top".
    runner.build(
        sources=sorted(hdl.glob("*.v")),
        hdl_toplevel=names["toplevel"],
        build_dir=work / "sim_build",
        timescale=("1ns", "1ps"),
        always=True,
    )
    results = runner.test(
        test_module="test_control_flow",
        hdl_toplevel=names["toplevel"],
        build_dir=work / "sim_build",
        test_dir=work,
        extra_env={"VELQUIN_NAMES": str(work / "names.json")},
    )
    total, failed = get_results(results)
    print(f"[cocotb] {total - failed} passed, {failed} failed")
    return 0 if total > 0 and failed == 0 else 1


def main(argv: list[str]) -> int:
    if len(argv) > 1:
        return run(Path(argv[1]).resolve())
    with tempfile.TemporaryDirectory() as work:
        return run(Path(work))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
