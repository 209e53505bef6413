"""Every example runs to the end and writes into the output directory it is given."""

import pathlib
import subprocess
import sys

import pytest

EXAMPLES = sorted((pathlib.Path(__file__).resolve().parents[2] / "examples").glob("*.py"))


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda p: p.stem)
def test_example_runs(example, tmp_path):
    r = subprocess.run([sys.executable, str(example), str(tmp_path)], capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    assert r.stderr == ""
    assert any(tmp_path.iterdir())


def test_module_tree_example_prints_the_tree(tmp_path):
    example = next(p for p in EXAMPLES if p.stem == "module_tree")
    out = subprocess.run([sys.executable, str(example), str(tmp_path)], capture_output=True, text=True, check=True)
    tree = (tmp_path / "module_tree.txt").read_text()
    assert out.stdout.startswith(tree)
    shape = [(len(line) - len(line.lstrip()), line.split()[0].rsplit("_", 1)[0]) for line in tree.splitlines()]
    assert shape == [(0, "MODULE_soc"), (2, "MODULE_cpu"), (4, "MODULE_alu"), (4, "MODULE_regfile"), (2, "MODULE_uart")]


def test_control_flow_example_draws_its_control_graph(tmp_path):
    example = next(p for p in EXAMPLES if p.stem == "control_flow")
    subprocess.run([sys.executable, str(example), str(tmp_path)], capture_output=True, text=True, check=True)
    dot = (tmp_path / "control.dot").read_text()
    assert dot.startswith("digraph control_graph {")
    for node in ("START_NODE_start", "PSEUDO_NODE_cwhile_cond_", "PSEUDO_NODE_cif_cond_", "STATE_NODE_seq_state_"):
        assert node in dot
    assert (tmp_path / "control.svg").read_text().lstrip().startswith("<?xml")
    assert (tmp_path / "control_flow.v").exists()
