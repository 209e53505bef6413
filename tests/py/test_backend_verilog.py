"""BackendVerilog from Python: taking the model out of an arena, emit, the
failures of both, and the thread binding."""

import re
import subprocess
import sys
import textwrap
import threading
import warnings

import pytest

import _velquin as vq
from verilog_tools import check_verilog

ABORT = vq.ModelAbort


def design_with_tree():
    """An arena holding a built top module with one sub-module; returns it and the modules' Verilog names."""
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.track_module_at_com_init(top)
    sub = arena.mk_module("sub")
    arena.track_module_at_com_init(sub)
    arena.untrack_module_at_com_init(sub)
    arena.untrack_module_at_com_init(top)
    arena.set_top_module(top)
    arena.build_flow()
    return arena, arena.module_verilog_name(top), arena.module_verilog_name(sub)


def test_backend_takes_the_model_and_leaves_the_arena_empty(tmp_path):
    arena, top_name, sub_name = design_with_tree()
    backend = vq.BackendVerilog(arena)
    # The arena starts over: a new top module can be set, and the old modules are gone from it.
    fresh = arena.mk_module("fresh")
    arena.set_top_module(fresh)
    assert arena.module_verilog_name(fresh).startswith("MODULE_fresh_")
    backend.emit(str(tmp_path), "design")
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["design.v", f"{sub_name}.v"])
    text = (tmp_path / "design.v").read_text()
    assert f"module {top_name}(\n    input wire clk,\n    input wire mrst\n);\n\n" in text
    assert f"{sub_name}  {sub_name} (\n);\n" in text
    check_verilog(tmp_path, "design")


def test_emit_prints_progress_lines(tmp_path, capfd):
    arena, _, sub_name = design_with_tree()
    vq.BackendVerilog(arena).emit(str(tmp_path), "t")
    d = str(tmp_path)
    assert capfd.readouterr().out == (
        "[BackendVerilog] Phase 1: routing cross-module IO dependencies\n"
        "[BackendVerilog] Phase 1: done\n"
        "[BackendVerilog] Phase 2: initialising HCP update pools\n"
        "[BackendVerilog] Phase 2: done\n"
        f"[BackendVerilog] Phase 3: emitting Verilog to '{d}'\n"
        f"[BackendVerilog] Phase 3:   writing {d}/t.v\n"
        f"[BackendVerilog] Phase 3:   writing {d}/{sub_name}.v\n"
        "[BackendVerilog] Phase 3: done\n"
    )
    check_verilog(tmp_path, "t")


def test_emit_twice_writes_the_same_bytes(tmp_path):
    arena, _, _ = design_with_tree()
    backend = vq.BackendVerilog(arena)
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    backend.emit(str(tmp_path / "a"), "top")
    backend.emit(str(tmp_path / "b"), "top")
    for f in (tmp_path / "a").iterdir():
        assert f.read_bytes() == (tmp_path / "b" / f.name).read_bytes()
    check_verilog(tmp_path / "a", "top")


def test_missing_output_directory_fails_on_the_first_file(tmp_path):
    arena, _, _ = design_with_tree()
    missing = tmp_path / "missing"
    with pytest.raises(ABORT) as info:
        vq.BackendVerilog(arena).emit(str(missing), "top")
    assert str(info.value) == f"BackendVerilog::phase_emit — cannot open {missing}/top.v: No such file or directory"


def test_model_without_top_module_is_refused(tmp_path):
    with pytest.raises(ABORT, match="^route_and_remap_io_model: no top module set$"):
        vq.BackendVerilog(vq.ModelArena()).emit(str(tmp_path), "top")


@pytest.mark.parametrize("args, kwargs, message", [
    ((), {}, "missing required argument 'arena'"),
    ((5,), {}, "argument 'arena' must be ModelArena, not int"),
    ((), {"arena": "x"}, "argument 'arena' must be ModelArena, not str"),
])
def test_constructor_argument_errors(args, kwargs, message):
    with pytest.raises(TypeError, match=message):
        vq.BackendVerilog(*args, **kwargs)


@pytest.mark.parametrize("args, message", [
    ((b"dir", "top"), "argument 'output_dir' must be str, not bytes"),
    (("dir", 3), "argument 'top_file_name' must be str, not int"),
    (("dir",), "missing required argument 'top_file_name'"),
])
def test_emit_argument_errors(args, message):
    backend = vq.BackendVerilog(vq.ModelArena())
    with pytest.raises(TypeError, match=message):
        backend.emit(*args)


@pytest.mark.parametrize("args, message", [
    (("d\0x", "top"), "output_dir must not contain NUL: 'd\\x00x'"),
    *(((".", name), f"top_file_name must be a non-empty file name without a path separator or NUL: {name!r}")
      for name in ["", "../top", "sub/top", "a\\b", "t\0p"]),
])
def test_emit_refuses_unsafe_names(args, message):
    backend = vq.BackendVerilog(vq.ModelArena())
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        backend.emit(*args)


def runtime_error_on_other_thread(call):
    """The message of the RuntimeError `call` raises on a new thread, or None."""
    errors = []

    def other():
        try:
            call()
        except RuntimeError as e:
            errors.append(str(e))

    t = threading.Thread(target=other)
    t.start()
    t.join()
    return errors[0] if errors else None


def test_backend_is_bound_to_its_creating_thread(tmp_path):
    arena, _, _ = design_with_tree()
    backend = vq.BackendVerilog(arena)
    assert (runtime_error_on_other_thread(lambda: backend.emit(str(tmp_path), "top"))
            == "BackendVerilog can only be used from the thread that created it")
    assert list(tmp_path.iterdir()) == []
    backend.emit(str(tmp_path), "top")
    check_verilog(tmp_path, "top")


def test_arena_of_another_thread_is_refused_without_touching_it():
    arena, _, _ = design_with_tree()
    assert (runtime_error_on_other_thread(lambda: vq.BackendVerilog(arena))
            == "ModelArena can only be used from the thread that created it")
    with pytest.raises(ABORT, match="top_module is already set"):
        arena.set_top_module(arena.mk_module("again"))


def test_backend_released_on_another_thread_is_leaked_with_one_line():
    script = textwrap.dedent(
        """
        import threading, _velquin
        arena = _velquin.ModelArena()
        arena.mk_module("m")
        box = [_velquin.BackendVerilog(arena)]
        t = threading.Thread(target=box.clear)
        t.start()
        t.join()
        print("still running")
        """
    )
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0
    assert r.stdout == "still running\n"
    assert r.stderr == "[velquin] BackendVerilog released on a thread other than its creator; its model is leaked\n"


def test_arena_busy_in_another_call_is_refused():
    arena, _, _ = design_with_tree()
    arena.track_module_at_com_init(arena.mk_module("more"))
    narrow = arena.mk_reg("narrow", 4)
    seen = []

    def show(*args, **kwargs):
        # The width warning is shown while gen_basic_assign still holds the arena.
        try:
            vq.BackendVerilog(arena)
        except RuntimeError as e:
            seen.append(str(e))

    with warnings.catch_warnings():
        warnings.simplefilter("always")
        warnings.showwarning = show
        arena.gen_basic_assign(narrow, arena.mk_wire("wide", 8))
    assert seen == ["Already borrowed"]
    # The arena kept its model.
    with pytest.raises(ABORT, match="top_module is already set"):
        arena.set_top_module(arena.mk_module("again"))


@pytest.mark.parametrize("clash", ["out", "clk", "signal", "instance"])
def test_a_port_name_used_twice_is_refused_before_routing(tmp_path, clash):
    """A second mark of one IO name (also one named like the built-in clock), or
    a mark named like a signal or instance of the top module, would declare one
    name twice: emit aborts, writes nothing, and says so again."""
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    a = arena.mk_reg("a", 1)
    b = arena.mk_reg("b", 1)
    sub = arena.mk_module("sub")
    arena.track_module_at_com_init(sub)
    arena.untrack_module_at_com_init(sub)
    arena.mark_as_io(a, False, "out")
    name = {"signal": arena.hcp_verilog_name(a), "instance": arena.module_verilog_name(sub)}.get(clash, clash)
    arena.mark_as_io(b, False, name)
    arena.untrack_module_at_com_init(top)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    if clash in ("out", "clk"):
        message = f'route_glob_io_model: IO name "{name}" is marked on two components'
    else:
        message = f'route_glob_io_model: IO name "{name}" is also a signal or instance name of the top module'
    for _ in range(2):
        with pytest.raises(ABORT, match=f"^{re.escape(message)}$"):
            backend.emit(str(tmp_path), "design")
    assert list(tmp_path.iterdir()) == []


def test_a_zero_width_signal_is_refused_before_routing(tmp_path):
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    z = arena.mk_wire("z", 0)
    name = arena.hcp_verilog_name(z)
    arena.untrack_module_at_com_init(top)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    message = f"BackendVerilog::emit — {name} is 0 bits wide; a Verilog signal has at least 1 bit"
    for _ in range(2):
        with pytest.raises(ABORT, match=f"^{re.escape(message)}$"):
            backend.emit(str(tmp_path), "design")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("index_width", [28, 29, 40])
def test_a_memory_deeper_than_the_tools_take_is_refused_before_routing(tmp_path, index_width):
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    mem = arena.mk_mem_blk("mem", 8, index_width)
    addr = arena.mk_wire("addr", index_width)
    arena.mark_as_io(addr, True, "addr")
    q = arena.mk_wire("q", 8)
    arena.mark_as_io(q, False, "q")
    arena.gen_basic_assign(q, arena.mk_mem_ele("rd", mem, addr, 8, True))
    name = arena.hcp_verilog_name(mem)
    arena.untrack_module_at_com_init(top)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    if index_width <= 28:
        backend.emit(str(tmp_path), "design")
        check_verilog(tmp_path, "design")
        return
    message = (f"BackendVerilog::emit — memory {name} has an index of {index_width} bits; "
               "the Verilog tools take at most 28 (2^28 words)")
    for _ in range(2):
        with pytest.raises(ABORT, match=f"^{re.escape(message)}$"):
            backend.emit(str(tmp_path), "design")
    assert list(tmp_path.iterdir()) == []
