"""Emission on several threads: the same files, byte for byte, and the same
progress lines as on one thread; the same abort when a file cannot be written;
VELQUIN_EMIT_THREADS chooses the thread count."""

import os
import subprocess
import sys
import warnings
from pathlib import Path

import pytest

import _velquin as vq

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "bench"))
sys.path.insert(0, str(HERE.parents[1] / "examples"))
from bench_depth import module_chain  # noqa: E402
from bench_design import describe_design  # noqa: E402
from counter_soc import describe as describe_counter_soc  # noqa: E402
from random_designs import RandomDesign  # noqa: E402

THREAD_COUNTS = ["1", "2", "4", "64"]


def counter_soc():
    arena = vq.ModelArena()
    describe_counter_soc(arena)
    return arena


def random_design(seed):
    d = RandomDesign(seed)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # width adaptations are part of the mix
        d.describe()
    return d.m


def wide_tree():
    """A top module with three children, the first with two children of its
    own; every module counts and reads a register of its parent."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    parent = m.mk_reg("t", 8)
    m.gen_basic_assign(parent, m.mk_expression("t_inc", vq.LogicOp.ArithPlus, parent, 1))
    m.mark_as_io(parent, False, "t")
    for name, grandchildren in [("a", 2), ("b", 0), ("c", 0)]:
        child = m.mk_module(name)
        m.track_module_at_com_init(child)
        r = m.mk_reg(f"{name}_r", 8)
        m.gen_basic_assign(r, m.mk_expression(f"{name}_sum", vq.LogicOp.ArithPlus, r, parent))
        for k in range(grandchildren):
            grandchild = m.mk_module(f"{name}{k}")
            m.track_module_at_com_init(grandchild)
            g = m.mk_reg(f"{name}{k}_g", 8)
            m.gen_basic_assign(g, m.mk_expression(f"{name}{k}_x", vq.LogicOp.BitwiseXor, g, r))
            m.mark_as_io(g, False, f"{name}{k}_g")
            m.untrack_module_at_com_init(grandchild)
        m.untrack_module_at_com_init(child)
    m.untrack_module_at_com_init(top)
    return m


DESIGNS = {
    "benchmark cross 1": lambda: describe_design(vq, 600, 1, regs_per_module=50)[0],
    "benchmark cross 10": lambda: describe_design(vq, 1000, 10, regs_per_module=100)[0],
    "module chain": lambda: module_chain(vq, 20)[0],
    "counter soc": counter_soc,
    "wide tree": wide_tree,
    **{f"random seed {seed}": (lambda seed=seed: random_design(seed)) for seed in (3, 11, 42)},
}


def emit_with(backend, threads, out_dir, monkeypatch, capfd):
    """Emits with `threads` threads; (files by name, progress lines with the directory as OUT)."""
    monkeypatch.setenv("VELQUIN_EMIT_THREADS", threads)
    out_dir.mkdir()
    capfd.readouterr()
    backend.emit(str(out_dir), "top")
    progress = capfd.readouterr().out.replace(str(out_dir), "OUT")
    return {p.name: p.read_bytes() for p in out_dir.iterdir()}, progress


@pytest.mark.parametrize("name", sorted(DESIGNS))
def test_every_thread_count_writes_the_same_bytes(name, tmp_path, monkeypatch, capfd):
    arena = DESIGNS[name]()
    try:
        arena.build_flow()
    except vq.ModelAbort:
        pytest.skip("the random design is refused by build_flow")
    backend = vq.BackendVerilog(arena)
    # One model emitted again and again: identifier numbers, and so the
    # names in the text, stay the same (routing runs only the first time).
    one, one_progress = emit_with(backend, "1", tmp_path / "t1", monkeypatch, capfd)
    assert len(one) >= 1
    for threads in THREAD_COUNTS[1:]:
        files, progress = emit_with(backend, threads, tmp_path / f"t{threads}", monkeypatch, capfd)
        assert sorted(files) == sorted(one)
        for file_name, text in one.items():
            assert files[file_name] == text, file_name
        assert progress == one_progress


def test_first_emit_on_several_threads_matches_one_thread(tmp_path, monkeypatch, capfd):
    # Two processes' worth of identifier numbers differ, so compare the
    # routed first emission of one model with its one-thread second emission.
    arena = counter_soc()
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    first, first_progress = emit_with(backend, "4", tmp_path / "first", monkeypatch, capfd)
    again, again_progress = emit_with(backend, "1", tmp_path / "again", monkeypatch, capfd)
    assert first == again
    assert first_progress == again_progress


def blocked_emit(backend, threads, out_dir, blocked, monkeypatch, capfd):
    """Emits into a directory where the file `blocked` is a directory; (abort message, files, progress)."""
    monkeypatch.setenv("VELQUIN_EMIT_THREADS", threads)
    out_dir.mkdir()
    (out_dir / blocked).mkdir()
    capfd.readouterr()
    with pytest.raises(vq.ModelAbort) as err:
        backend.emit(str(out_dir), "top")
    progress = capfd.readouterr().out.replace(str(out_dir), "OUT")
    files = {p.name: p.read_bytes() for p in out_dir.iterdir() if p.is_file()}
    return str(err.value).replace(str(out_dir), "OUT"), files, progress


@pytest.mark.parametrize("position", [0, 1, 5, -1])
def test_a_file_that_cannot_be_opened_aborts_as_on_one_thread(position, tmp_path, monkeypatch, capfd):
    arena, mods, _ = describe_design(vq, 800, 1, regs_per_module=100)
    names = ["top.v"] + [f"{arena.module_verilog_name(mod)}.v" for mod, _ in mods]
    blocked = names[position]
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    one = blocked_emit(backend, "1", tmp_path / "t1", blocked, monkeypatch, capfd)
    message, files, progress = one
    assert message.startswith(f"BackendVerilog::phase_emit — cannot open OUT/{blocked}: ")
    # The modules before the blocked one are written, none after it.
    assert sorted(files) == sorted(names[: names.index(blocked)])
    assert progress.rstrip("\n").endswith(f"writing OUT/{blocked}")
    for threads in THREAD_COUNTS[1:]:
        assert blocked_emit(backend, threads, tmp_path / f"t{threads}", blocked, monkeypatch, capfd) == one


@pytest.mark.parametrize("setting", ["0", "-1", "two", " 2", "2.0", "99999999999999999999"])
def test_a_bad_thread_count_is_refused(setting, tmp_path, monkeypatch):
    arena = counter_soc()
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    monkeypatch.setenv("VELQUIN_EMIT_THREADS", setting)
    with pytest.raises(ValueError, match="VELQUIN_EMIT_THREADS must be a whole number of at least 1, not '"):
        backend.emit(str(tmp_path), "top")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("setting", [None, ""])
def test_without_a_setting_emission_uses_the_default(setting, tmp_path, monkeypatch):
    if setting is None:
        monkeypatch.delenv("VELQUIN_EMIT_THREADS", raising=False)
    else:
        monkeypatch.setenv("VELQUIN_EMIT_THREADS", setting)
    arena = wide_tree()
    arena.build_flow()
    vq.BackendVerilog(arena).emit(str(tmp_path), "top")
    assert len(list(tmp_path.iterdir())) == 6


def test_more_threads_than_the_system_gives_still_emits_everything(tmp_path):
    # Under an address-space limit the system refuses threads (each wants its
    # stack) long before 100,000: emission goes on with those it got.
    script = f"""
import os, resource, sys
sys.path.insert(0, {str(HERE.parents[1] / "bench")!r})
import _velquin as vq
from bench_depth import module_chain
m, _ = module_chain(vq, 600)
m.build_flow()
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
vq.BackendVerilog(m).emit({str(tmp_path)!r}, "top")
print("files", len(os.listdir({str(tmp_path)!r})))
"""
    path = os.pathsep.join([str(Path(vq.__file__).parent), os.environ.get("PYTHONPATH", "")])
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300,
                         env={**os.environ, "PYTHONPATH": path, "VELQUIN_EMIT_THREADS": "100000"})
    assert run.returncode == 0, run.stderr[-2000:]
    assert run.stdout.splitlines()[-1] == "files 601"
