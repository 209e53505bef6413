"""Loops, waits and the pipeline from Python, without simulation: counts checked
when a block is made, the arbiter leaf a pipeline takes, incomplete blocks and
what each kind refuses to hold."""

import re

import pytest

import _velquin as vq
from test_flow_block_kinds import expect_abort, flow_arena, nothing_made

ONE = vq.ArbSamePriPolicy.AckOne


@pytest.fixture
def m():
    return flow_arena()


def exactly(message):
    return f"^{re.escape(message)}$"


# ---- counts ----


@pytest.mark.parametrize("cycle", [0, -1, -(2**31)])
def test_sywait_needs_a_positive_cycle_count(m, cycle):
    with pytest.raises(ValueError, match=exactly(f"sywait cycle must be positive, got {cycle}")):
        nothing_made(m, lambda: m.mk_flow_block_sywait("w", cycle))


@pytest.mark.parametrize("count", [0, -5])
def test_a_counter_loop_needs_a_positive_count(m, capfd, count):
    expect_abort(capfd, lambda: m.mk_flow_block_counter_loop("l", count), "counter loop count must be positive")


# ---- the pipeline's arbiter leaf ----


@pytest.mark.parametrize("auto_req, req_type", [(False, "WIRE"), (True, "VAL")])
def test_a_pipeline_adds_one_leaf_locked_on_req_with_auto_req(m, auto_req, req_type):
    arb = m.mk_arb("arb", ONE)
    m.arb_add_leaf(arb, 1)
    m.mk_flow_block_pip("p", arb, auto_req=auto_req)
    assert m.arb_leaf_count(arb) == 2
    assert m.arb_get_leaf_req_wire(arb, 1).hw_type == req_type
    assert m.arb_get_leaf_ack_wire(arb, 1).hw_type == "WIRE"


def test_a_pipeline_needs_an_arbiter(m):
    with pytest.raises(TypeError, match="arb_i"):
        m.mk_flow_block_pip("p", m.mk_wire("c", 1))


# ---- incomplete blocks ----

LOOPS = {
    "cwhile": (lambda m: m.mk_flow_block_cwhile("w", m.mk_wire("c", 1)), "while block must have one body block"),
    "swhile": (lambda m: m.mk_flow_block_swhile("w", m.mk_wire("c", 1)), "while block must have one body block"),
    "do_while": (lambda m: m.mk_flow_block_do_while("w", m.mk_wire("c", 1)),
                 "do-while block must have exactly one body block"),
    "counter_loop": (lambda m: m.mk_flow_block_counter_loop("l", 2), "counter loop must have exactly one body block"),
    "pip": (lambda m: m.mk_flow_block_pip("p", m.mk_arb("arb", ONE)),
            "pipeline block must have exactly one body sub-block"),
}

WAITS = {
    "scwait": lambda m: m.mk_flow_block_scwait("w", m.mk_wire("c", 1)),
    "sywait": lambda m: m.mk_flow_block_sywait("w", 2),
}

MAKERS = {**{name: make for name, (make, _) in LOOPS.items()}, **WAITS}


@pytest.mark.parametrize("make, message", LOOPS.values(), ids=LOOPS.keys())
def test_a_loop_without_body_is_reported_before_it_is_closed(m, make, message):
    block = make(m)
    m.initialize_flow_block(block)
    with pytest.raises(ValueError, match=exactly(message)):
        m.check_flow_block_prefinalize(block)


def body(m, r, value):
    s = m.mk_flow_block_seq("body")
    m.initialize_flow_block(s)
    m.gen_basic_assign(r, value)
    m.finalize_flow_block(s)


@pytest.mark.parametrize("kind", LOOPS)
def test_a_loop_with_its_body_is_complete(m, kind):
    block = MAKERS[kind](m)
    m.initialize_flow_block(block)
    body(m, m.mk_reg("r", 4), 1)
    assert m.check_flow_block_prefinalize(block) is None
    m.finalize_flow_block(block)


@pytest.mark.parametrize(
    "make", [lambda m: m.mk_flow_block_scwait("w", m.mk_wire("c", 1)), lambda m: m.mk_flow_block_sywait("w", 2)],
    ids=["scwait", "sywait"],
)
def test_a_wait_is_complete_without_anything(m, make):
    block = make(m)
    m.initialize_flow_block(block)
    assert m.check_flow_block_prefinalize(block) is None
    m.finalize_flow_block(block)


# ---- what the blocks refuse ----

# kind -> (message of a direct assignment, bodies accepted, message of one more body)
REFUSALS = {
    "cwhile": ("while block does not accept direct asm nodes; use a sub-block", 1,
               "while block already has a body sub-block"),
    "swhile": ("while block does not accept direct asm nodes; use a sub-block", 1,
               "while block already has a body sub-block"),
    "do_while": ("do-while block does not accept direct asm nodes; use a sub-block", 1,
                 "do-while block already has a body sub-block"),
    "counter_loop": ("counter loop does not accept direct asm nodes; use a sub-block", 1,
                     "counter loop already has a body sub-block"),
    "pip": ("pipeline block does not accept direct asm nodes; use a sub-block", 1,
            "pipeline block already has a body sub-block"),
    "scwait": ("wait block accepts no direct nodes", 0, "wait block accepts no sub-blocks"),
    "sywait": ("wait block accepts no direct nodes", 0, "wait block accepts no sub-blocks"),
}


@pytest.mark.parametrize("kind", REFUSALS)
def test_a_direct_assignment_aborts(m, capfd, kind):
    r = m.mk_reg("r", 4)
    m.initialize_flow_block(MAKERS[kind](m))
    expect_abort(capfd, lambda: m.gen_basic_assign(r, 1), REFUSALS[kind][0])


@pytest.mark.parametrize("kind", REFUSALS)
def test_a_body_beyond_the_one_allowed_aborts(m, capfd, kind):
    _, accepted, message = REFUSALS[kind]
    r = m.mk_reg("r", 4)
    m.initialize_flow_block(MAKERS[kind](m))
    for value in range(accepted):
        body(m, r, value)
    expect_abort(capfd, lambda: body(m, r, 9), message)
