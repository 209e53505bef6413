"""Parallel blocks and synchronisers, simulated cycle by cycle.

Row k holds the outputs just after rising edge k. Master reset is high at edge
0, which raises the start flag; a root block's first state is up after edge 1,
and a state up after edge e lands its assignments at edge e + 1. Inputs take
their k-th value at edge k. A synchroniser competes for its arbiter with a
leaf of higher priority whose request is the input "busy_*": it is granted at
the first edge where that input is 0 while it is in its state."""

import pytest

import _velquin as vq
from timeline import timeline

ONE = vq.ArbSamePriPolicy.AckOne


# ---- parallel ----

PAR_KINDS = {"par_auto": "mk_flow_block_par_auto", "par_no_sync": "mk_flow_block_par_no_sync"}


@pytest.mark.parametrize("kind", PAR_KINDS.values(), ids=PAR_KINDS.keys())
def test_fixed_branches_start_together_and_the_block_exits_with_the_longest(design, kind):
    m = design.m
    a, b, c, x = (design.probe(n) for n in "abcx")
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        with design.block(getattr(m, kind)("par")):
            m.gen_basic_assign(a, 1)  # one shared state
            design.sequence(b, [1, 2])
            design.sequence(c, [1, 2, 3])
        m.gen_basic_assign(x, 1)
    expected = {"a": {2: 1}, "b": {2: 1, 3: 2}, "c": {2: 1, 3: 2, 4: 3}, "x": {5: 1}}
    assert design.run(7, outputs="abcx") == timeline(7, expected)
    # Fixed lengths need no synchroniser.
    assert "par_syn_" not in design.top_verilog()


def zync_branch(design, a):
    """A zync assigning a = 1 once granted; its arbiter is contended while busy_bus is 1."""
    arb = design.contended_arb("bus")

    def describe():
        with design.block(design.m.mk_flow_block_zync("z", arb)):
            design.m.gen_basic_assign(a, 1)

    return describe


def chain_branch(design, a):
    """An if-chain whose branches differ in length: a = 1, 2, 3 while input cond is 1, else a = 1."""
    c = design.input("cond", 1)

    def describe():
        with design.block(design.m.mk_flow_block_cif("if", c)):
            design.sequence(a, [1, 2, 3])
        with design.block(design.m.mk_flow_block_cselse("else")):
            design.sequence(a, [1])

    return describe


# The other branch takes two cycles and exits after edge 2.
VARIABLE = {
    # Synchronised: the exit waits for the later of the two branches.
    "auto, zync late": ("mk_flow_block_par_auto", zync_branch, {"busy_bus": [1, 1, 1, 1, 0]}, {4: 1}, 5),
    "auto, zync early": ("mk_flow_block_par_auto", zync_branch, {"busy_bus": [0]}, {2: 1}, 4),
    "auto, long if": ("mk_flow_block_par_auto", chain_branch, {"cond": [1]}, {2: 1, 3: 2, 4: 3}, 5),
    "auto, short else": ("mk_flow_block_par_auto", chain_branch, {"cond": [0]}, {2: 1}, 4),
    # Not synchronised: the first branch to finish ends the block.
    "no_sync, zync late": ("mk_flow_block_par_no_sync", zync_branch, {"busy_bus": [1, 1, 1, 1, 0]}, {4: 1}, 4),
    "no_sync, zync early": ("mk_flow_block_par_no_sync", zync_branch, {"busy_bus": [0]}, {2: 1}, 3),
    "no_sync, long if": ("mk_flow_block_par_no_sync", chain_branch, {"cond": [1]}, {2: 1, 3: 2, 4: 3}, 4),
    "no_sync, short else": ("mk_flow_block_par_no_sync", chain_branch, {"cond": [0]}, {2: 1}, 3),
}


@pytest.mark.parametrize("kind, branch, inputs, a_changes, x_row", VARIABLE.values(), ids=VARIABLE.keys())
def test_a_branch_of_variable_length(design, kind, branch, inputs, a_changes, x_row):
    m = design.m
    a, c, x = (design.probe(n) for n in "acx")
    describe_branch = branch(design, a)
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        with design.block(getattr(m, kind)("par")):
            describe_branch()
            design.sequence(c, [1, 2])
        m.gen_basic_assign(x, 1)
    expected = {"a": a_changes, "c": {2: 1, 3: 2}, "x": {x_row: 1}}
    assert design.run(7, inputs=inputs, outputs="acx") == timeline(7, expected)
    assert ("par_syn_" in design.top_verilog()) == (kind == "mk_flow_block_par_auto")


# ---- synchroniser ----


@pytest.mark.parametrize(
    "auto_ack, busy, granted",
    [
        (False, [0], 3),
        (False, [1, 1, 1, 0], 3),
        (False, [1, 1, 1, 1, 0], 4),
        (False, [1, 1, 1, 1, 1, 1, 0], 6),
        # A leaf locked on its acknowledge is granted whatever the others request.
        (True, [1], 3),
    ],
)
def test_a_zync_holds_its_state_until_granted_and_hands_over_in_that_cycle(design, auto_ack, busy, granted):
    m = design.m
    p, q = design.probe("p"), design.probe("q")
    arb = design.contended_arb("bus")
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        m.gen_basic_assign(p, 1)
        with design.block(m.mk_flow_block_zync("z", arb, auto_ack=auto_ack)):
            m.gen_basic_assign(p, 2)
            m.gen_basic_assign(q, 1)
        m.gen_basic_assign(p, 3)
    expected = {"p": {2: 1, granted: 2, granted + 1: 3}, "q": {granted: 1}}
    assert design.run(9, inputs={"busy_bus": busy}, outputs="pq") == timeline(9, expected)


@pytest.mark.parametrize(
    "match_all, busy_a, busy_b, granted",
    [
        (True, [1, 1, 1, 1, 0], [1, 1, 1, 1, 1, 1, 0], 6),
        (False, [1, 1, 1, 1, 0], [1, 1, 1, 1, 1, 1, 0], 4),
        (True, [1, 1, 1, 1, 1, 0], [0], 5),
        (False, [1], [1, 1, 1, 1, 1, 0], 5),
        (True, [0], [0], 3),
    ],
)
def test_a_zync_over_two_arbiters_needs_both_or_either(design, match_all, busy_a, busy_b, granted):
    m = design.m
    p = design.probe("p")
    arbs = [design.contended_arb(n) for n in "ab"]
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        m.gen_basic_assign(p, 1)
        with design.block(m.mk_flow_block_zync_multi("z", [(arb, None, False, None) for arb in arbs], match_all)):
            m.gen_basic_assign(p, 2)
        m.gen_basic_assign(p, 3)
    rows = design.run(9, inputs={"busy_a": busy_a, "busy_b": busy_b}, outputs="p")
    assert rows == timeline(9, {"p": {2: 1, granted: 2, granted + 1: 3}})


@pytest.mark.parametrize(
    "match_all, cond_a, cond_b, granted, req_a",
    [
        # A bind counts only while its condition holds, for its request and its grant.
        (False, [0], [0], None, {}),
        (False, [0, 0, 0, 0, 1], [0], 4, {}),
        (False, [0], [0, 0, 0, 0, 0, 1], 5, {}),
        (True, [0, 0, 0, 0, 1], [0, 0, 0, 0, 0, 1], 5, {4: 1, 5: 0}),
        (True, [1], [0], None, {2: 1}),
    ],
)
def test_bind_conditions_qualify_request_and_grant(design, match_all, cond_a, cond_b, granted, req_a):
    m = design.m
    p = design.probe("p")
    conds = [design.input(n, 1) for n in ("cond_a", "cond_b")]
    arbs = [m.mk_arb(n, ONE) for n in "ab"]
    for arb, n in zip(arbs, "ab"):
        design.output_of(m.arb_get_master_req_wire(arb), f"req_{n}")
    binds = [(arb, None, False, cond) for arb, cond in zip(arbs, conds)]
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        m.gen_basic_assign(p, 1)
        with design.block(m.mk_flow_block_zync_multi("z", binds, match_all)):
            m.gen_basic_assign(p, 2)
        m.gen_basic_assign(p, 3)
    rows = design.run(8, inputs={"cond_a": cond_a, "cond_b": cond_b}, outputs=["p", "req_a", "req_b"])
    p_changes = {2: 1} if granted is None else {2: 1, granted: 2, granted + 1: 3}
    # Inputs change with the edges, so a request shows in a row only while its zync still waits.
    assert rows == timeline(8, {"p": p_changes, "req_a": req_a, "req_b": {}})


def zync(priority=None):
    return lambda m, arb: m.mk_flow_block_zync("second", arb, priority)


def zync_multi(bind_priority, priority=None):
    return lambda m, arb: m.mk_flow_block_zync_multi("second", [(arb, bind_priority, False, None)], False, priority)


# (priority of zync "first", made first; how zync "second" is made) -> whether "second" wins.
CONTENTION = {
    "equal priorities: the earlier leaf": (None, zync(), False),
    "None means 10, above 9": (9, zync(), True),
    "higher priority": (None, zync(11), True),
    "lower priority": (12, zync(11), False),
    "bind priority": (None, zync_multi(11), True),
    "a None bind takes the method priority": (None, zync_multi(None, 11), True),
    "None bind and method priority mean 10, above 9": (9, zync_multi(None), True),
    "None bind and method priority mean 10, tied": (10, zync_multi(None), False),
}


@pytest.mark.parametrize("first_priority, make_second, second_wins", CONTENTION.values(), ids=CONTENTION.keys())
def test_two_zyncs_contending_on_one_arbiter_take_turns(design, first_priority, make_second, second_wins):
    m = design.m
    a, b, x = (design.probe(n) for n in "abx")
    arb = m.mk_arb("bus", ONE)
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        first = m.mk_flow_block_zync("first", arb, first_priority)
        second = make_second(m, arb)
        with design.block(m.mk_flow_block_par_auto("par")):
            with design.block(first):
                m.gen_basic_assign(a, 1)
            with design.block(second):
                m.gen_basic_assign(b, 1)
        m.gen_basic_assign(x, 1)
    early, late = (3, 2) if second_wins else (2, 3)
    expected = {"a": {early: 1}, "b": {late: 1}, "x": {4: 1}}
    assert design.run(6, outputs="abx") == timeline(6, expected)


def test_a_zync_priority_of_none_is_not_the_user_priority(design):
    """With the user priority raised, a zync made with priority None still contends at 10."""
    m = design.m
    a, b = design.probe("a"), design.probe("b")
    arb = m.mk_arb("bus", ONE)
    with design.flow(), design.block(m.mk_flow_block_par_auto("par")):
        first = m.mk_flow_block_zync("first", arb, 11)
        m.set_asm_pri_to_manual(50)
        try:
            second = m.mk_flow_block_zync("second", arb)
        finally:
            m.set_asm_pri_to_auto()
        with design.block(first):
            m.gen_basic_assign(a, 1)
        with design.block(second):
            m.gen_basic_assign(b, 1)
    assert design.run(4, outputs="ab") == timeline(4, {"a": {2: 1}, "b": {3: 1}})
