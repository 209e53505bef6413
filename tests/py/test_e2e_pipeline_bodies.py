"""Parallel, synchronised and conditional blocks in a pipeline body under the
arbiter's hold and reset, simulated cycle by cycle.

Row k holds the outputs just after rising edge k; inputs take their k-th value
at edge k. The pipeline requests its arbiter for ever (auto_req) and is the
only element of a root sequence; its body is the sequence x = 1, the block
under test, x = 2, run back to back, and its first step lands at edge 2. The
arbiter's hold is the input "hold", its reset the input "rst".

Each kind is given by the changes of one pass of the body when nothing
disturbs it; the other situations follow from those:
- held: hold is 1 at edges H and H + 1, mid-way through the block, which
  freezes and goes on where it was: every change from edge H on comes two
  edges later;
- reset: rst is 1 at edge R: the pipeline stops and nothing changes any more;
- restart: the same with auto_restart: the body starts again from its first
  step at edge R as it did at edge 1, so every change comes again R - 1 edges
  later.
The block's own inputs move with it: held, their value at edge H lasts two
more edges; restarted, they take from edge R on their values from edge 1 on."""

import pytest

import _velquin as vq
from conftest import Design
from timeline import timeline

CYCLES = 14
REGS = "xab"


def par(method, b_values):
    """Branches a = 1, 2, 3 and b = `b_values`."""
    def setup(design, r, s):
        def describe():
            with design.block(getattr(design.m, method)("par")):
                design.sequence(r["a"], [1, 2, 3])
                design.sequence(r["b"], b_values)
        return describe
    return setup


def granted(design, s, reg):
    """Describes a zync setting `reg` = 1 once granted; a leaf of higher priority requests while busy_bus is 1."""
    arb = design.contended_arb(f"bus{s}")

    def describe():
        with design.block(design.m.mk_flow_block_zync("z", arb)):
            design.m.gen_basic_assign(reg, 1)
    return describe


def zync(design, r, s):
    return granted(design, s, r["a"])


def par_with_zync(design, r, s):
    """Branches a = 1, 2, 3 and a zync setting b = 1."""
    describe_zync = granted(design, s, r["b"])

    def describe():
        with design.block(design.m.mk_flow_block_par_auto("par")):
            design.sequence(r["a"], [1, 2, 3])
            describe_zync()
    return describe


def chain(head):
    """a = 1, 2, 3 while the input c is 1, else a = 4, 5."""
    def setup(design, r, s):
        m = design.m
        c = design.input(f"c{s}", 1)

        def describe():
            with design.block(getattr(m, f"mk_flow_block_{head}")("if", c)):
                design.sequence(r["a"], [1, 2, 3])
            with design.block(m.mk_flow_block_cselse("else")):
                design.sequence(r["a"], [4, 5])
        return describe
    return setup


def zif(design, r, s):
    """One step: a = 1 and b = 1 while the input c is 1, else a = 2."""
    m = design.m
    c = design.input(f"c{s}", 1)

    def describe():
        with design.block(m.mk_flow_block_zif("if", c)):
            m.gen_basic_assign(r["a"], 1)
            m.gen_basic_assign(r["b"], 1)
        with design.block(m.mk_flow_block_zelse("else")):
            m.gen_basic_assign(r["a"], 2)
    return describe


def zstate(design, r, s):
    """One step: a = 1 on sel 0, a = 2 and b = 1 on sel 1."""
    m = design.m
    sel = design.input(f"sel{s}", 2)

    def describe():
        with design.block(m.mk_flow_block_zstate("sw", sel)):
            with design.block(m.mk_flow_block_zcase("zero", 0)):
                m.gen_basic_assign(r["a"], 1)
            with design.block(m.mk_flow_block_zcase("one", 1)):
                m.gen_basic_assign(r["a"], 2)
                m.gen_basic_assign(r["b"], 1)
    return describe


def pick(design, r, s):
    """a = 1, 2, 3 while c1 is 1 and b = 4, 5, 6 while c2 is 1, side by side; else b = 9."""
    m = design.m
    conds = [design.input(n + s, 1) for n in ("c1", "c2")]

    def describe():
        with design.block(m.mk_flow_block_pick("pick")):
            for k, (cond, reg, values) in enumerate([(conds[0], "a", [1, 2, 3]), (conds[1], "b", [4, 5, 6])]):
                with design.block(m.mk_flow_block_pif(f"if{k}", cond)):
                    design.sequence(r[reg], values)
            with design.block(m.mk_flow_block_pidef("default")):
                design.sequence(r["b"], [9])
    return describe


# One pass of five steps: x = 1, three steps of the block, x = 2.
FIVE = {"x": {0: 1, 4: 2}, "a": {1: 1, 2: 2, 3: 3}}
# One pass of three steps: x = 1, the block's step, x = 2.
THREE = {"x": {0: 1, 2: 2}}

# kind -> (setup, inputs, passes, H, R). `passes` lists the changes of a pass by
# row from its first step and its length; the last one repeats. H and R fall
# mid-way through the block of the first pass.
KINDS = {
    # The hold and the reset come after b has finished and while a runs: the
    # synchroniser keeps b's arrival through the hold.
    "par_auto": (par("mk_flow_block_par_auto", [1]), {}, [({**FIVE, "b": {1: 1}}, 5)], 4, 5),
    # Under a hold or reset source no length counts as fixed, so the exit joins
    # both branches and fires as each one ends: of one length, they end together.
    "par_no_sync": (par("mk_flow_block_par_no_sync", [4, 5, 6]), {}, [({**FIVE, "b": {1: 4, 2: 5, 3: 6}}, 5)], 4, 5),
    # Busy until edge 5: the first pass waits three cycles, the later ones none.
    # The hold starts at the granting edge, the reset while waiting.
    "zync": (zync, {"busy_bus": [1] * 6 + [0]},
             [({"x": {0: 1, 5: 2}, "a": {4: 1}}, 6), ({"x": {0: 1, 2: 2}, "a": {1: 1}}, 3)], 6, 4),
    "cif": (chain("cif"), {"c": [1]}, [(FIVE, 5)], 4, 5),
    # sif spends a state on the decision; the else branch runs.
    "sif, else": (chain("sif"), {"c": [0]}, [({"x": {0: 1, 4: 2}, "a": {2: 4, 3: 5}}, 5)], 4, 5),
    "zif": (zif, {"c": [1]}, [({**THREE, "a": {1: 1}, "b": {1: 1}}, 3)], 3, 3),
    "zstate": (zstate, {"sel": [1]}, [({**THREE, "a": {1: 2}, "b": {1: 1}}, 3)], 3, 3),
    "pick, both branches": (pick, {"c1": [1], "c2": [1]}, [({**FIVE, "b": {1: 4, 2: 5, 3: 6}}, 5)], 4, 5),
}


def undisturbed(passes):
    """Changes of the passes run back to back from edge 2."""
    changes = {reg: {} for reg in REGS}
    start = 2
    for k in range(CYCLES):
        pass_changes, length = passes[min(k, len(passes) - 1)]
        for reg, by_row in pass_changes.items():
            changes[reg].update({start + row: v for row, v in by_row.items()})
        start += length
    return changes


def scenario(situation, inputs, passes, hold_at, reset_at):
    """(inputs, auto_restart, expected changes) of `situation`."""
    full = {name: [values[min(k, len(values) - 1)] for k in range(CYCLES)] for name, values in inputs.items()}
    changes = undisturbed(passes)
    if situation == "free":
        return full, False, changes
    if situation == "held":
        h = hold_at
        held = {name: v[:h] + [v[h]] * 2 + v[h:] for name, v in full.items()}
        later = {reg: {k + 2 * (k >= h): v for k, v in by_row.items()} for reg, by_row in changes.items()}
        return {**held, "hold": [0] * h + [1, 1, 0]}, False, later
    rst = [0] * reset_at + [1, 0]
    before = {reg: {k: v for k, v in by_row.items() if k < reset_at} for reg, by_row in changes.items()}
    if situation == "reset":
        return {**full, "rst": rst}, False, before
    again = {name: v[:reset_at] + v[1:] for name, v in full.items()}
    for reg, by_row in changes.items():
        before[reg].update({k + reset_at - 1: v for k, v in by_row.items()})
    return {**again, "rst": rst}, True, before


SITUATIONS = ["free", "held", "reset", "restart"]
# name -> (setup, inputs, auto_restart, expected changes)
CASES = {
    f"{kind}-{situation}": (setup, *scenario(situation, *rest))
    for kind, (setup, *rest) in KINDS.items()
    for situation in SITUATIONS
}
# The zync branch is granted at once and has arrived when the reset comes at
# edge 5. Restarted, the par must wait for it again (busy until edge 10) after
# a has finished: the reset cleared the synchroniser's record of the arrival.
CASES["par_auto with a zync branch-restart"] = (
    par_with_zync,
    {"busy_bus": [0] * 4 + [1] * 7 + [0], "rst": [0] * 5 + [1, 0]},
    True,
    {"x": {2: 1, 12: 2, 13: 1}, "a": {3: 1, 4: 2, 7: 1, 8: 2, 9: 3}, "b": {3: 1}},
)


@pytest.fixture(scope="module")
def simulated(tmp_path_factory):
    """Every case side by side in one design, simulated once: case -> (rows, expected changes)."""
    design = Design(tmp_path_factory.mktemp("pipeline_bodies"))
    m = design.m
    stimulus, expected, bodies = {}, {}, []
    for i, (case, (setup, inputs, auto_restart, expected[case])) in enumerate(CASES.items()):
        s = f"_{i}"
        stimulus.update({name + s: values for name, values in inputs.items()})
        arb = m.mk_arb(f"arb{s}", vq.ArbSamePriPolicy.AckOne)
        m.arb_set_hold(arb, design.input(f"hold{s}", 1))
        m.arb_set_reset(arb, design.input(f"rst{s}", 1))
        r = {reg: design.probe(reg + s) for reg in REGS}
        bodies.append((arb, auto_restart, r, setup(design, r, s)))
    with design.flow():
        for arb, auto_restart, r, describe in bodies:
            with design.block(m.mk_flow_block_seq("main")):
                with design.block(m.mk_flow_block_pip("pip", arb, auto_req=True, auto_restart=auto_restart)):
                    with design.block(m.mk_flow_block_seq("body")):
                        m.gen_basic_assign(r["x"], 1)
                        describe()
                        m.gen_basic_assign(r["x"], 2)
    outputs = [reg + f"_{i}" for i in range(len(CASES)) for reg in REGS]
    rows = design.run(CYCLES, inputs=stimulus, outputs=outputs)
    return {
        case: ([{reg: row[reg + f"_{i}"] for reg in REGS} for row in rows], expected[case])
        for i, case in enumerate(CASES)
    }


@pytest.mark.parametrize("case", CASES)
def test_a_block_in_a_pipeline_body_freezes_under_hold_and_starts_over_after_reset(simulated, case):
    rows, expected = simulated[case]
    assert rows == timeline(CYCLES, expected)
