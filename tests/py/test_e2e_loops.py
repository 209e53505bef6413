"""Loops, waits and the pipeline, simulated cycle by cycle.

Row k holds the outputs just after rising edge k; inputs take their k-th value
at edge k. Most cases run in a root sequence whose first step, "p" = 1, is up
after edge 1 and lands at edge 2; the block under test follows it, and "p" = 2
marks the step after the block. Loop bodies are sequences "a" = 1, 2."""

import re
from contextlib import contextmanager

import pytest

import _velquin as vq
from timeline import timeline

ONE = vq.ArbSamePriPolicy.AckOne


def passes(first, count, length=2):
    """Changes of a register set to 1, 2, ... `length` in each of `count` passes, the first landing at row `first`."""
    return {first + length * i + k: k + 1 for i in range(count) for k in range(length)}


# ---- every loop and wait kind ----

FALLS_AT_6 = [1] * 6 + [0]

# name -> (method, argument after the name, value list of input "c", changes of "a", row where p = 2 lands)
KINDS = {
    # cwhile tests in the cycle it is entered and after each pass.
    "cwhile, two passes": ("cwhile", "c", FALLS_AT_6, passes(3, 2), 7),
    "cwhile, no pass": ("cwhile", "c", [0], {}, 3),
    # swhile spends a state on each test.
    "swhile, two passes": ("swhile", "c", [1] * 9 + [0], {**passes(4, 1), **passes(7, 1)}, 10),
    "swhile, no pass": ("swhile", "c", [0], {}, 4),
    "do_while, one pass on 0": ("do_while", "c", [0], passes(3, 1), 5),
    "do_while, two passes": ("do_while", "c", FALLS_AT_6, passes(3, 2), 7),
    "counter loop of 5": ("counter_loop", 5, [0], passes(3, 5), 13),
    "counter loop of 1": ("counter_loop", 1, [0], passes(3, 1), 5),
    "scwait, already 1": ("scwait", "c", [1], {}, 4),
    "scwait, rising later": ("scwait", "c", [0] * 6 + [1], {}, 7),
    "sywait 1": ("sywait", 1, [0], {}, 4),
    # Two cycles more than sywait 1.
    "sywait 3": ("sywait", 3, [0], {}, 6),
}


def describe_kind(design, method, arg, a):
    m = design.m
    c = design.input("c", 1)
    block = getattr(m, f"mk_flow_block_{method}")("loop", c if arg == "c" else arg)

    def describe():
        with design.block(block):
            if method not in ("scwait", "sywait"):
                design.sequence(a, [1, 2])

    return describe


@pytest.mark.parametrize("method, arg, c, a_changes, done", KINDS.values(), ids=KINDS.keys())
def test_every_loop_and_wait_kind(design, method, arg, c, a_changes, done):
    a = design.probe("a")
    rows = design.run_between_steps(describe_kind(design, method, arg, a), {"c": c}, ["a"], 14)
    assert rows == timeline(14, {"p": {2: 1, done: 2}, "a": a_changes})


def test_scwait_on_one_bit_of_a_wider_input(design):
    """Only bit 2 of "w" is awaited; the other bits are 1 from the start."""
    m = design.m
    w = design.input("w", 4)

    def describe():
        with design.block(m.mk_flow_block_scwait("wait", w, vq.Slice(2, 3))):
            pass

    rows = design.run_between_steps(describe, {"w": [0b1011] * 5 + [0b1111]}, [], 8)
    assert rows == timeline(8, {"p": {2: 1, 6: 2}})


# ---- a counter loop runs its full count on every entry ----


@pytest.mark.parametrize("count", [1, 2, 5])
def test_a_counter_loop_inside_an_outer_loop_runs_its_full_count_every_time(design, count):
    m = design.m
    a, mark = design.probe("a"), design.probe("mark")
    outer_passes = 3
    # One outer pass: mark = 1, the inner loop, mark = 0.
    length = 2 * count + 2

    def describe():
        with design.block(m.mk_flow_block_counter_loop("outer", outer_passes)):
            with design.block(m.mk_flow_block_seq("outer_body")):
                m.gen_basic_assign(mark, 1)
                with design.block(m.mk_flow_block_counter_loop("inner", count)):
                    design.sequence(a, [1, 2])
                m.gen_basic_assign(mark, 0)

    done = 3 + outer_passes * length
    cycles = done + 2
    rows = design.run_between_steps(describe, {}, ["a", "mark"], cycles)
    starts = [3 + j * length for j in range(outer_passes)]
    expected = {
        "p": {2: 1, done: 2},
        "a": {k: v for s in starts for k, v in passes(s + 1, count).items()},
        "mark": {k: v for s in starts for k, v in ((s, 1), (s + length - 1, 0))},
    }
    assert rows == timeline(cycles, expected)


# ---- loop bodies that can finish in zero cycles ----


def make_loop(m, kind, go):
    """The loop of `kind` around the body; a pipeline requests its own arbiter for ever."""
    if kind == "pip":
        return m.mk_flow_block_pip("loop", m.mk_arb("arb", ONE), auto_req=True)
    if kind == "counter_loop":
        return m.mk_flow_block_counter_loop("loop", 2)
    return getattr(m, f"mk_flow_block_{kind}")("loop", go)


LOOP_KINDS = ["cwhile", "do_while", "counter_loop", "pip"]


def describe_body(design, body, a, go):
    m = design.m
    if body == "cwhile" or body == "swhile":
        with design.block(getattr(m, f"mk_flow_block_{body}")("body", go)):
            design.sequence(a, [1, 2])
    elif body == "seq":
        design.sequence(a, [1, 2])
    else:
        with design.block(m.mk_flow_block_sywait("body", 2)):
            pass


@pytest.mark.parametrize("kind", LOOP_KINDS)
def test_a_loop_around_a_cwhile_is_refused(design, capfd, kind):
    m = design.m
    a = design.probe("a")
    go = design.input("go", 1)
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        loop = make_loop(m, kind, go)
        with design.block(loop):
            describe_body(design, "cwhile", a, go)
    design.m.untrack_module_at_com_init(design.top)
    message = f"loop body of '{loop.block_type}_loop_{loop.global_id}' can finish in zero cycles (combinational loop)"
    with pytest.raises(vq.ModelAbort, match=f"^{re.escape(message)}$"):
        m.build_flow()
    assert message in capfd.readouterr().err


# body -> (changes of "a" while the body runs for ever, whether two passes of it end at edge 7)
BODIES = {
    # The inner swhile never ends: a state on each test, then a = 1, 2.
    "swhile": ({**passes(4, 1), **passes(7, 1), **passes(10, 1)}, False),
    "seq": (passes(3, 5), True),
    "sywait": ({}, True),
}


@pytest.mark.parametrize("body", BODIES)
@pytest.mark.parametrize("kind", LOOP_KINDS)
def test_a_loop_around_a_body_taking_time_builds_and_runs(design, kind, body):
    """The while loops and the pipeline run for ever; the counter loop makes two passes."""
    m = design.m
    a = design.probe("a")
    go = design.input("go", 1)

    def describe():
        with design.block(make_loop(m, kind, go)):
            describe_body(design, body, a, go)

    rows = design.run_between_steps(describe, {"go": [1]}, ["a"], 12)
    a_changes, two_passes_end = BODIES[body]
    p_changes = {2: 1}
    if kind == "counter_loop" and two_passes_end:
        a_changes = {k: v for k, v in a_changes.items() if k < 7}
        p_changes[7] = 2
    assert rows == timeline(12, {"p": p_changes, "a": {k: v for k, v in a_changes.items() if k < 12}})


# ---- the pipeline acknowledges its arbiter ----


@pytest.fixture
def sub_flow(design):
    """Describe the flow of `module`, a sub-module being described, inside the block."""
    @contextmanager
    def flow(module):
        m = design.m
        m.untrack_module_at_com_init(module)
        m.track_module_at_flow_init(module)
        yield
        m.finalize_flow_procedure()
        m.untrack_module_at_flow_init(module)
        m.track_module_at_com_init(module)

    return flow


def describe_stage(design, sub_flow, make_arb):
    """A sub-module "stage" whose pipeline, requesting for ever, runs b = 1, 2; `make_arb()` makes its arbiter."""
    m = design.m
    with design.sub_module("stage") as stage:
        arb = make_arb()
        b = design.probe("b")
        with sub_flow(stage), design.block(m.mk_flow_block_seq("main")):
            with design.block(m.mk_flow_block_pip("pip", arb, auto_req=True)) as pip:
                design.sequence(b, [1, 2])
    return pip


def test_an_arbiter_built_before_the_pipeline_is_refused(design, capfd, sub_flow):
    m = design.m
    arb = m.mk_arb("arb", ONE)
    pip = describe_stage(design, sub_flow, lambda: arb)
    m.untrack_module_at_com_init(design.top)
    pattern = rf"^pipeline 'PIPELINE_pip_{pip.global_id}': arbiter '\w*arb\w*' is already built$"
    with pytest.raises(vq.ModelAbort, match=pattern):
        m.build_flow()
    assert re.search(pattern[1:-1], capfd.readouterr().err)


def arb_below(design):
    with design.sub_module("below"):
        return design.m.mk_arb("arb", ONE)


@pytest.mark.parametrize(
    "make_arb", [lambda design: design.m.mk_arb("arb", ONE), arb_below], ids=["same module", "module below"]
)
def test_an_arbiter_built_after_the_pipeline_is_acknowledged(design, sub_flow, make_arb):
    describe_stage(design, sub_flow, lambda: make_arb(design))
    rows = design.run(7, outputs=["b"])
    assert rows == timeline(7, {"b": passes(2, 3)})


# ---- a pipeline serving synchroniser clients ----


def serve_clients(design, priorities, pip_priority=None, auto_req=False):
    """A pipeline running b = 1, 2, 3 for each acknowledge; one zync client per priority, each in its root
    sequence, setting s{k} = 1 when served."""
    m = design.m
    arb = m.mk_arb("arb", ONE)
    b = design.probe("b")
    served = [design.probe(f"s{k}") for k in range(len(priorities))]
    with design.flow():
        with design.block(m.mk_flow_block_seq("server")):
            with design.block(m.mk_flow_block_pip("pip", arb, pip_priority, auto_req)):
                design.sequence(b, [1, 2, 3])
        for k, priority in enumerate(priorities):
            with design.block(m.mk_flow_block_seq(f"client{k}")):
                with design.block(m.mk_flow_block_zync(f"z{k}", arb, priority)):
                    m.gen_basic_assign(served[k], 1)


@pytest.mark.parametrize(
    "auto_req, priorities, first_pass, grants",
    [
        # The clients request from the first state of their sequences, after edge 1: the pipeline waits a state.
        (False, [1, 3, 2], 3, {1: 2, 2: 5, 0: 8}),
        # Its own locked request keeps it running; clients above its priority are served at each entrance.
        (True, [11, 13, 12], 2, {1: 4, 2: 7, 0: 10}),
    ],
    ids=["clients request", "auto_req"],
)
def test_a_pipeline_serves_each_client_once_in_priority_order(design, auto_req, priorities, first_pass, grants):
    serve_clients(design, priorities, auto_req=auto_req)
    cycles = 14
    rows = design.run(cycles, outputs=["b", "s0", "s1", "s2"])
    body_passes = (cycles - first_pass) // 3 + 1 if auto_req else 3
    expected = {"b": passes(first_pass, body_passes, 3), **{f"s{k}": {row: 1} for k, row in grants.items()}}
    within = {name: {k: v for k, v in changes.items() if k < cycles} for name, changes in expected.items()}
    assert rows == timeline(cycles, within)


@pytest.mark.parametrize("client_priority, served", [(10, False), (11, True)])
def test_a_pipeline_priority_of_none_is_10(design, client_priority, served):
    """The pipeline's locked leaf, made first, wins a tie."""
    serve_clients(design, [client_priority], auto_req=True)
    rows = design.run(6, outputs=["s0"])
    assert rows == timeline(6, {"s0": {4: 1} if served else {}})


# name -> (arbiter signal set, auto_restart, values of that input, changes of "b")
PIP_CONTROLS = {
    "no hold": ("arb_set_hold", False, [0], passes(2, 4, 3)),
    # Held at edges 3 and 4: the step b = 2 waits, then the passes go on.
    "held twice": ("arb_set_hold", False, [0, 0, 0, 1, 1, 0], {2: 1, 5: 2, 6: 3, **passes(7, 2, 3)}),
    # The reset at edge 5 stops the second pass before its first step lands.
    "reset stops": ("arb_set_reset", False, [0] * 5 + [1, 0], passes(2, 1, 3)),
    "reset restarts": ("arb_set_reset", True, [0] * 5 + [1, 0], {**passes(2, 1, 3), **passes(6, 2, 3)}),
}


@pytest.mark.parametrize("setter, auto_restart, ctl, b_changes", PIP_CONTROLS.values(), ids=PIP_CONTROLS.keys())
def test_the_arbiters_hold_and_reset_control_the_pipeline(design, setter, auto_restart, ctl, b_changes):
    m = design.m
    arb = m.mk_arb("arb", ONE)
    getattr(m, setter)(arb, design.input("ctl", 1))
    b = design.probe("b")
    with design.flow(), design.block(m.mk_flow_block_seq("server")):
        with design.block(m.mk_flow_block_pip("pip", arb, auto_req=True, auto_restart=auto_restart)):
            design.sequence(b, [1, 2, 3])
    rows = design.run(12, inputs={"ctl": ctl}, outputs=["b"])
    assert rows == timeline(12, {"b": {k: v for k, v in b_changes.items() if k < 12}})
