"""Flow-block life cycle from Python: construction, the stack protocol and its aborts,
and the assignment path with its width warnings."""
import re
import warnings

import pytest

import _velquin as vq


@pytest.fixture
def arena():
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.track_module_at_flow_init(top)
    return m


def test_text_signatures():
    sigs = {
        "mk_flow_block_seq": "($self, name)",
        "initialize_flow_block": "($self, block_i)",
        "finalize_flow_block": "($self, block_i)",
        "finalize_flow_procedure": "($self)",
        "check_flow_block_prefinalize": "($self, block_i)",
        "get_last_skeleton_flow_block_type": "($self)",
    }
    for name, sig in sigs.items():
        assert getattr(vq.ModelArena, name).__text_signature__ == sig


def test_seq_identifier(arena):
    s = arena.mk_flow_block_seq("main")
    assert s.block_type == "SEQUENTIAL"
    assert repr(s) == f"FlowBlockIdent(global_id={s.global_id}, block_type=SEQUENTIAL)"


def test_prefinalize_message_is_a_value_error(arena):
    s = arena.mk_flow_block_seq(name="s")
    with pytest.raises(ValueError, match="^seq flow block has no element$"):
        arena.check_flow_block_prefinalize(s)


def test_last_skeleton_type(arena):
    assert arena.get_last_skeleton_flow_block_type() == 1
    s = arena.mk_flow_block_seq("s")
    arena.initialize_flow_block(s)
    assert arena.get_last_skeleton_flow_block_type() == 0
    arena.finalize_flow_block(s)
    assert arena.get_last_skeleton_flow_block_type() == 1


def test_nested_blocks_close_in_order(arena):
    outer = arena.mk_flow_block_seq("outer")
    inner = arena.mk_flow_block_seq("inner")
    arena.initialize_flow_block(outer)
    arena.initialize_flow_block(inner)
    arena.finalize_flow_block(inner)
    arena.check_flow_block_prefinalize(outer)
    arena.finalize_flow_block(outer)
    arena.finalize_flow_procedure()


def _expect_abort(capfd, call, message):
    with pytest.raises(vq.ModelAbort) as info:
        call()
    assert str(info.value) == message
    assert not isinstance(info.value, Exception)
    assert message in capfd.readouterr().err


@pytest.mark.parametrize(
    "steps, message",
    [
        ("finalize_empty", "flow block stack is empty"),
        ("finalize_outer_under_two", "finalize_flow_block: ident mismatch — wrong block finalized"),
        ("procedure_with_open", "finalize_flow_procedure: leftover flow block must be lazy-closed, not still open"),
        ("procedure_with_two", "finalize_flow_procedure: flow block stack must have 0 or 1 element, got 2"),
        ("root_at_com_stage", "finalize_flow_block: expected FlowBlockInit stage on module trace stack, got CompInit"),
    ],
)
def test_protocol_aborts_leave_the_arena_usable(capfd, steps, message):
    m = vq.ModelArena()
    top = m.mk_module("top")
    blocks = [m.mk_flow_block_seq(n) for n in ("a", "b", "c")]
    a, b, c = blocks
    if steps == "root_at_com_stage":
        m.track_module_at_com_init(top)
    else:
        m.track_module_at_flow_init(top)

    def call():
        if steps == "finalize_empty":
            m.finalize_flow_block(a)
        elif steps == "finalize_outer_under_two":
            for blk in blocks:
                m.initialize_flow_block(blk)
            m.finalize_flow_block(a)
        elif steps == "procedure_with_open":
            m.initialize_flow_block(a)
            m.finalize_flow_procedure()
        elif steps == "procedure_with_two":
            m.initialize_flow_block(a)
            m.initialize_flow_block(b)
            m.finalize_flow_procedure()
        else:
            m.initialize_flow_block(a)
            m.finalize_flow_block(a)

    _expect_abort(capfd, call, message)
    # The arena goes on working after the abort.
    fresh = m.mk_flow_block_seq("fresh")
    assert fresh.block_type == "SEQUENTIAL"
    with pytest.raises(ValueError, match="seq flow block has no element"):
        m.check_flow_block_prefinalize(fresh)


# ---- gen_basic_assign: width warnings, integer sources, re-entry ----


@pytest.fixture
def design():
    """An arena with a top module being described; assignments go to the top module."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    return m


def _narrower(src_bits, des, des_bits):
    return (
        f"assignment source ({src_bits} bits) is narrower than destination "
        f"'{des}' ({des_bits} bits); zero-extended (unsigned) to fit"
    )


def _wider(src_bits, des, des_bits):
    return f"assignment source ({src_bits} bits) is wider than destination '{des}' ({des_bits} bits); MSBs dropped to fit"


def _reg_name(r):
    return f"REG_r_{r.global_id}"


@pytest.mark.parametrize(
    "src_width, src_slice, des_slice, message",
    [
        (12, None, None, lambda n: _wider(12, n, 8)),
        (3, None, None, lambda n: _narrower(3, n, 8)),
        (16, vq.Slice(4, 12), None, None),
        (8, vq.Slice(5, 5), None, None),
        (4, None, vq.Slice(0, 4), None),
        (8, None, vq.Slice(), None),
        (4, None, vq.Slice(6, 2), lambda n: _narrower(4, n, 8)),
    ],
)
def test_width_warnings(design, src_width, src_slice, des_slice, message):
    r = design.mk_reg("r", 8)
    w = design.mk_wire("w", src_width)
    if message is None:
        assert design.gen_basic_assign(r, w, src_slice=src_slice, des_slice=des_slice) is None
        return
    with pytest.warns(UserWarning, match=f"^{re.escape(message(_reg_name(r)))}$") as record:
        design.gen_basic_assign(r, w, src_slice, des_slice)
    assert len(record) == 1
    assert type(record[0].message) is UserWarning


def test_integer_source_takes_the_whole_destination_width(design):
    r = design.mk_reg("r", 8)
    design.gen_basic_assign(r, -1)
    design.gen_basic_assign(r, 2**100)
    design.gen_basic_assign(r, 7, src_slice=vq.Slice(0, 3))
    wide = design.mk_reg("r", 16)
    with pytest.warns(UserWarning, match=f"^{re.escape(_wider(16, _reg_name(wide), 4))}$"):
        design.gen_basic_assign(wide, 5, des_slice=vq.Slice(0, 4))


def test_warning_turned_into_an_error_propagates(design):
    r = design.mk_reg("r", 8)
    w = design.mk_wire("w", 9)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning, match="MSBs dropped to fit"):
            design.gen_basic_assign(r, w)
    # The arena is free again.
    design.gen_basic_assign(r, design.mk_wire("v", 8))


def test_reentry_from_the_warning_hook_is_refused(design):
    r = design.mk_reg("r", 8)
    w = design.mk_wire("w", 3)
    seen = []

    def hook(message, category, filename, lineno, file=None, line=None):
        try:
            design.mk_reg("inner", 1)
        except RuntimeError as e:
            seen.append(str(e))

    with warnings.catch_warnings():
        warnings.simplefilter("always")
        warnings.showwarning = hook
        design.gen_basic_assign(r, w)
    assert seen == ["Already borrowed"]
    assert design.mk_reg("after", 1).hw_type == "REG"


def test_operand_of_the_wrong_type(design):
    r = design.mk_reg("r", 8)
    with pytest.raises(TypeError):
        design.gen_basic_assign(r, "x")


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda m: m.mk_val("v", 8, 0), "Val::do_asm should not be called"),
        (lambda m: m.mk_mem_blk("mem", 8, 2), "MemBlk is not an assignment destination"),
    ],
)
def test_refused_destination_aborts_and_the_arena_goes_on(design, capfd, make, message):
    des = make(design)
    _expect_abort(capfd, lambda: design.gen_basic_assign(des, design.mk_wire("w", 8)), message)
    design.gen_basic_assign(design.mk_reg("r", 8), design.mk_wire("w", 8))


def test_assignment_without_block_needs_a_top_module(capfd):
    m = vq.ModelArena()
    mod = m.mk_module("mod")
    m.track_module_at_com_init(mod)
    r = m.mk_reg("r", 1)
    _expect_abort(capfd, lambda: m.gen_basic_assign(r, 1), "add_basic_node_to_top_module: no top module set")
    m.set_top_module(mod)
    m.gen_basic_assign(r, 1)


def test_assignments_fill_a_sequence(design):
    top_flow = design.mk_module("flow")
    design.track_module_at_flow_init(top_flow)
    s = design.mk_flow_block_seq("s")
    design.initialize_flow_block(s)
    with pytest.raises(ValueError, match="^seq flow block has no element$"):
        design.check_flow_block_prefinalize(s)
    design.gen_basic_assign(design.mk_reg("r", 4), 3)
    design.check_flow_block_prefinalize(s)
    design.finalize_flow_block(s)
