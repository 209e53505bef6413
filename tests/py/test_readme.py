"""The README's first design runs as printed, and its counter counts from its reset value."""

import re
from pathlib import Path

from verilog_tools import check_verilog, simulate

README = Path(__file__).resolve().parents[2] / "README.md"


def test_first_design_counts_enabled_cycles_from_reset(tmp_path, monkeypatch):
    code = re.search(r"```python\n(.*?)```", README.read_text(), re.S).group(1)
    monkeypatch.chdir(tmp_path)
    (tmp_path / "out").mkdir()
    exec(compile(code, str(README), "exec"), {})
    check_verilog(tmp_path / "out", "top")
    rows = simulate(tmp_path / "out", "top", 6, inputs={"en": [1, 1, 1, 0, 1]}, outputs=["count"])
    # Edge 0 is the master reset.
    assert [row["count"] for row in rows] == [0, 1, 2, 2, 3, 4]
