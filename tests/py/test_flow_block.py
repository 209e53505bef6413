"""Flow-block life cycle from Python: construction, the stack protocol and its aborts."""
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
