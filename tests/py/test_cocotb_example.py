"""The cocotb testbench of examples/cocotb runs on Icarus Verilog through cocotb's Python runner and passes."""

import subprocess
import sys
from pathlib import Path

RUN = Path(__file__).resolve().parents[2] / "examples" / "cocotb" / "run.py"


def test_the_cocotb_testbench_passes(tmp_path):
    r = subprocess.run([sys.executable, str(RUN), str(tmp_path)], capture_output=True, text=True, timeout=600)
    assert r.returncode == 0, r.stdout[-6000:] + r.stderr[-6000:]
    assert "[cocotb] 1 passed, 0 failed" in r.stdout
