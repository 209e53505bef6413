"""Calls made at the wrong stage are refused before they lose any of the
design: emit before or after a failed build_flow, build_flow with open flow
blocks or with modules outside the tree, and a refused untrack."""

import pytest

import _velquin as vq
from verilog_tools import check_verilog

ABORT = vq.ModelAbort


def design():
    """A top module with an output register assigned in a root sequence;
    returns the arena, the top module and the register, nothing tracked."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    r = m.mk_reg("r", 8)
    m.mark_as_io(r, False, "r")
    m.untrack_module_at_com_init(top)
    return m, top, r


def add_sequence(m, top, r, name="steps"):
    m.track_module_at_flow_init(top)
    seq = m.mk_flow_block_seq(name)
    m.initialize_flow_block(seq)
    m.gen_basic_assign(r, 3)
    m.finalize_flow_block(seq)
    m.untrack_module_at_flow_init(top)


def refused_emit(m, tmp_path, capfd, message):
    backend = vq.BackendVerilog(m)
    capfd.readouterr()
    with pytest.raises(ABORT) as info:
        backend.emit(str(tmp_path), "top")
    assert str(info.value) == message
    # Nothing routed or written, not even a progress line.
    assert capfd.readouterr().out == ""
    assert list(tmp_path.iterdir()) == []


def test_emit_before_build_flow_is_refused(tmp_path, capfd):
    m, top, r = design()
    add_sequence(m, top, r)
    refused_emit(m, tmp_path, capfd, "BackendVerilog::emit — build_flow has not run on this model")


def empty_sequence(m, top, r):
    m.track_module_at_flow_init(top)
    seq = m.mk_flow_block_seq("empty")
    m.initialize_flow_block(seq)
    m.finalize_flow_block(seq)
    m.untrack_module_at_flow_init(top)


def default_of_another_width(m, top, r):
    m.track_module_at_com_init(top)
    w = m.mk_wire("w", 8)
    m.set_wire_default(w, m.mk_val("narrow", 4, 1))
    m.gen_basic_assign(r, w)
    m.untrack_module_at_com_init(top)


@pytest.mark.parametrize("spoil", [empty_sequence, default_of_another_width])
def test_emit_after_an_aborted_build_flow_is_refused(tmp_path, capfd, spoil):
    m, top, r = design()
    add_sequence(m, top, r)
    spoil(m, top, r)
    with pytest.raises(ABORT):
        m.build_flow()
    refused_emit(m, tmp_path, capfd, "BackendVerilog::emit — build_flow of this model was aborted; it cannot be emitted")


def test_a_model_without_top_module_keeps_its_routing_abort(tmp_path):
    m = vq.ModelArena()
    m.track_module_at_com_init(m.mk_module("lone"))
    with pytest.raises(ABORT, match="^route_and_remap_io_model: no top module set$"):
        vq.BackendVerilog(m).emit(str(tmp_path), "top")


def test_build_flow_with_an_open_block_is_refused_before_anything_is_built(tmp_path):
    m, top, r = design()
    m.track_module_at_flow_init(top)
    outer = m.mk_flow_block_seq("outer")
    m.initialize_flow_block(outer)
    m.gen_basic_assign(r, 1)
    inner = m.mk_flow_block_seq("inner")
    m.initialize_flow_block(inner)
    m.gen_basic_assign(r, 2)
    with pytest.raises(ABORT) as info:
        m.build_flow()
    assert str(info.value) == f"build_flow: flow block 'SEQUENTIAL_inner_{inner.global_id}' is still open"
    # Nothing was built: closing the blocks makes the model whole again.
    m.finalize_flow_block(inner)
    m.finalize_flow_block(outer)
    m.untrack_module_at_flow_init(top)
    m.build_flow()
    vq.BackendVerilog(m).emit(str(tmp_path), "top")
    check_verilog(tmp_path, "top")


def read_from_described_alone(m, top, r, module):
    """Gives `module` a register, described with `module` alone on the stack,
    and assigns it to `r` of the top module."""
    m.track_module_at_com_init(module)
    s = m.mk_reg("s", 8)
    m.untrack_module_at_com_init(module)
    m.track_module_at_com_init(top)
    m.gen_basic_assign(r, s)
    m.untrack_module_at_com_init(top)


def test_a_module_left_out_of_the_tree_is_refused(tmp_path):
    m, top, r = design()
    m.track_module_at_com_init(top)
    stray = m.mk_module("stray")
    m.untrack_module_at_com_init(top)
    # Described on its own, it is never listed under the module it was made in.
    read_from_described_alone(m, top, r, stray)
    with pytest.raises(ABORT) as info:
        m.build_flow()
    assert str(info.value) == (f"build_flow: module '{m.module_verilog_name(stray)}' "
                               "is not part of the design tree")


def test_an_empty_module_left_out_of_the_tree_is_harmless(tmp_path):
    m, top, r = design()
    m.track_module_at_com_init(top)
    m.mk_module("unused")
    m.untrack_module_at_com_init(top)
    add_sequence(m, top, r)
    m.build_flow()
    vq.BackendVerilog(m).emit(str(tmp_path), "top")
    assert [p.name for p in tmp_path.iterdir()] == ["top.v"]


def test_a_second_root_keeps_its_routing_abort(tmp_path):
    m, top, r = design()
    read_from_described_alone(m, top, r, m.mk_module("other"))
    m.build_flow()
    with pytest.raises(ABORT, match="share no common ancestor"):
        vq.BackendVerilog(m).emit(str(tmp_path), "top")


def test_a_second_root_that_nothing_reads_is_refused_at_emit(tmp_path):
    m, top, r = design()
    add_sequence(m, top, r)
    # Made with nothing tracked: a root of its own, with a port and logic.
    orphan = m.mk_module("orphan")
    m.track_module_at_com_init(orphan)
    q = m.mk_reg("q", 4)
    m.mark_as_io(q, False, "q")
    m.gen_basic_assign(q, 1)
    m.untrack_module_at_com_init(orphan)
    m.build_flow()
    message = (f"BackendVerilog::emit — module '{m.module_verilog_name(orphan)}' "
               "is not part of the design tree: it was made with no module tracked")
    backend = vq.BackendVerilog(m)
    # Refused after routing (which refuses such a module when the design reads
    # it), before anything is written; a second emit says the same.
    for _ in range(2):
        with pytest.raises(ABORT) as info:
            backend.emit(str(tmp_path), "top")
        assert str(info.value) == message
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("track, untrack", [
    ("track_module_at_com_init", "untrack_module_at_com_init"),
    ("track_module_at_flow_init", "untrack_module_at_flow_init"),
])
def test_a_refused_untrack_changes_nothing(tmp_path, track, untrack):
    m, top, r = design()
    m.track_module_at_com_init(top)
    sub = m.mk_module("sub")
    getattr(m, track)(sub)
    with pytest.raises(ABORT, match="finalize_module: ident mismatch — wrong module finalized"):
        getattr(m, untrack)(top)
    # The stack is as it was: the correct calls that follow succeed.
    getattr(m, untrack)(sub)
    m.untrack_module_at_com_init(top)
    add_sequence(m, top, r)
    m.build_flow()
    vq.BackendVerilog(m).emit(str(tmp_path), "top")
    check_verilog(tmp_path, "top")
