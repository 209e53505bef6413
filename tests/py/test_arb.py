import re

import pytest

import _velquin as vq


@pytest.fixture
def arena():
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.track_module_at_com_init(top)
    return m


def exactly(message):
    return f"^{re.escape(message)}$"


def test_leaves_are_numbered_in_call_order_and_counted(arena):
    arb = arena.mk_arb("bus", vq.ArbSamePriPolicy.AckOne)
    assert arb.ccp_type == "ARB"
    assert [arena.arb_add_leaf(arb, 1), arena.arb_add_leaf_locked(arb, 3, 0), arena.arb_add_leaf(arb, 2)] == [0, 1, 2]
    assert arena.arb_leaf_count(arb) == 3
    assert arena.arb_get_leaf_req_wire(arb, 1).hw_type == "VAL"
    assert arena.arb_get_leaf_ack_wire(arb, 1).hw_type == "WIRE"
    assert arena.arb_get_master_req_wire(arb).hw_type == "WIRE"


def test_a_leaf_locked_on_ack_has_a_constant_acknowledge(arena):
    arb = arena.mk_arb("bus", vq.ArbSamePriPolicy.AckAll)
    leaf = arena.arb_add_leaf_locked(arb, 3, vq.ArbLockedChannel.Ack)
    assert arena.arb_get_leaf_ack_wire(arb, leaf).hw_type == "VAL"
    assert arena.arb_get_leaf_req_wire(arb, leaf).hw_type == "WIRE"


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda m, arb, w: m.mk_arb("x", 3), "ArbSamePriPolicy index out of range: 3"),
        (lambda m, arb, w: m.arb_add_leaf_locked(arb, 1, 2), "ArbLockedChannel index out of range: 2"),
        (lambda m, arb, w: m.arb_set_hold(arb, w), "cond must be 1-bit, got 4 (slice the cond variable down to one bit)"),
        (
            lambda m, arb, w: m.arb_set_reset(arb, w, vq.Slice(2, 6)),
            "cond slice Slice { start: 2, stop: 6 } does not fit cond variable of width 4",
        ),
        (
            lambda m, arb, w: m.arb_set_master_ack(arb, w, vq.Slice(0, 2)),
            "cond must be 1-bit, got 2 (slice the cond variable down to one bit)",
        ),
    ],
)
def test_rejected_values(arena, call, message):
    arb = arena.mk_arb("bus", 0)
    w = arena.mk_wire("w", 4)
    with pytest.raises(ValueError, match=exactly(message)):
        call(arena, arb, w)
    assert arena.arb_leaf_count(arb) == 0


def test_one_bit_slices_and_single_settings(arena):
    arb = arena.mk_arb("bus", 0)
    w = arena.mk_wire("w", 4)
    arena.arb_set_hold(arb, w, vq.Slice(3, 4))
    with pytest.raises(vq.ModelAbort, match=exactly("Arb::set_user_hold: user hold already set")):
        arena.arb_set_hold(arb, w, vq.Slice(0, 1))
    arena.arb_lock_master_ack(arb)
    with pytest.raises(vq.ModelAbort, match=exactly("Arb::set_master_ack_locked: master ack already set")):
        arena.arb_lock_master_ack(arb)
    with pytest.raises(vq.ModelAbort, match=exactly("Arb::set_master_ack_src: master ack already set")):
        arena.arb_set_master_ack(arb, w, vq.Slice(1, 2))


def test_a_leaf_index_beyond_the_count_aborts(arena):
    arb = arena.mk_arb("bus", 0)
    arena.arb_add_leaf(arb, 0)
    with pytest.raises(vq.ModelAbort):
        arena.arb_get_leaf_ack_wire(arb, 1)
    with pytest.raises(OverflowError):
        arena.arb_get_leaf_req_wire(arb, -1)


def test_arguments_are_converted_before_ranges_and_kinds_are_checked(arena):
    with pytest.raises(TypeError, match="arb_i"):
        arena.arb_add_leaf_locked(5, 0, 7)
    with pytest.raises(TypeError, match="cond_i"):
        arena.arb_set_hold(arena.mk_arb("bus", 0), 1)
