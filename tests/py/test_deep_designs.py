"""Designs deeper than any native stack: long chains of nested modules, deep
nests of sequence blocks and of zero-cycle ifs build and emit, also on a
thread with a small stack."""

import sys
import threading
from pathlib import Path

import _velquin as vq
import pytest
from verilog_tools import check_verilog, simulate

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
import bench_depth  # noqa: E402


def module_chain(depth):
    return bench_depth.module_chain(vq, depth)


def sequence_nest(depth):
    return bench_depth.sequence_nest(vq, depth)


def build_and_emit(m, out_dir):
    m.build_flow()
    vq.BackendVerilog(m).emit(str(out_dir), "top")


def test_a_short_module_chain_delays_its_input_by_its_depth(tmp_path):
    m, _ = module_chain(6)
    build_and_emit(m, tmp_path)
    check_verilog(tmp_path, "top")
    rows = simulate(tmp_path, "top", 12, inputs={"din": list(range(1, 13))}, outputs=["dout"])
    # Six register stages: the value din held in a cycle shows after the sixth edge from it.
    assert [row["dout"] for row in rows] == [None] * 5 + list(range(1, 8))


def test_a_short_sequence_nest_sets_its_register(tmp_path):
    build_and_emit(sequence_nest(8), tmp_path)
    check_verilog(tmp_path, "top")
    assert [row["r"] for row in simulate(tmp_path, "top", 5, outputs=["r"])] == [0, 0, 5, 5, 5]


def test_a_chain_of_20000_modules_builds_and_emits(tmp_path):
    m, modules = module_chain(20_000)
    deepest = m.module_verilog_name(modules[-1])
    build_and_emit(m, tmp_path)
    assert sum(1 for _ in tmp_path.iterdir()) == 20_001
    assert "output wire" in (tmp_path / f"{deepest}.v").read_text()


def test_a_nest_of_100000_sequence_blocks_builds_and_emits(tmp_path):
    build_and_emit(sequence_nest(100_000), tmp_path)
    assert "output reg  [7:0] r,\n" in (tmp_path / "top.v").read_text()


def on_a_small_stack(work):
    """Runs `work` on a thread with a 512 KiB stack (the default on some
    platforms); returns what it raised, if anything."""
    errors = []

    def run():
        try:
            work()
        except BaseException as e:  # noqa: B036 - a ModelAbort must reach the test too
            errors.append(e)

    old = threading.stack_size(512 * 1024)
    try:
        t = threading.Thread(target=run)
        t.start()
        t.join()
    finally:
        threading.stack_size(old)
    return errors


def test_a_chain_of_10000_modules_on_a_thread_with_a_small_stack(tmp_path):
    assert on_a_small_stack(lambda: build_and_emit(module_chain(10_000)[0], tmp_path)) == []
    assert sum(1 for _ in tmp_path.iterdir()) == 10_001


@pytest.mark.parametrize("en, r", [
    ([0, 0, 1, 0, 0], [0, 0, 5, 5, 5]),  # the one step samples en in its cycle
    ([1, 1, 0, 1, 1], [0] * 5),
])
def test_a_short_zif_nest_sets_its_register_only_if_en_is_high_in_its_step(tmp_path, en, r):
    build_and_emit(bench_depth.zif_nest(vq, 5), tmp_path)
    check_verilog(tmp_path, "top")
    rows = simulate(tmp_path, "top", 5, inputs={"en": en}, outputs=["r"])
    assert [row["r"] for row in rows] == r


def test_a_nest_of_4000_zifs_builds_and_emits_on_a_thread_with_a_small_stack(tmp_path):
    # The conditions of the innermost assignment nest as deep as the blocks;
    # reading, remapping and writing them must not use the native stack (2,000
    # levels were enough to overflow it). Each level indents its text further,
    # so the file grows with the square of the depth: 4,000 levels write 32 MB.
    assert on_a_small_stack(lambda: build_and_emit(bench_depth.zif_nest(vq, 4_000), tmp_path)) == []
    assert (tmp_path / "top.v").read_text().count(" begin\n") >= 4_000
