"""Flow blocks nested in one another, and a root sequence restarted by master
reset, simulated cycle by cycle.

Row k holds the outputs just after rising edge k; inputs take their k-th value
at edge k. A root block starts from the start flag raised at edge 0, so its
first state is up after edge 1 and lands its assignments at edge 2."""

import pytest

import _velquin as vq
from timeline import timeline


@pytest.mark.parametrize(
    "c, expected",
    [
        (1, {"p": {2: 1, 5: 2}, "a": {3: 1}, "b": {3: 1, 4: 2}}),
        (0, {"p": {2: 3}}),
    ],
)
def test_a_par_inside_a_seq_inside_a_cif(design, c, expected):
    m = design.m
    p, a, b = (design.probe(n) for n in "pab")
    cond = design.input("c", 1)
    with design.flow():
        with design.block(m.mk_flow_block_cif("if", cond)), design.block(m.mk_flow_block_seq("body")):
            m.gen_basic_assign(p, 1)
            with design.block(m.mk_flow_block_par_auto("par")):
                design.sequence(a, [1])
                design.sequence(b, [1, 2])
            m.gen_basic_assign(p, 2)
        with design.block(m.mk_flow_block_cselse("else")):
            design.sequence(p, [3])
    rows = design.run(7, inputs={"c": [c]}, outputs="pab")
    assert rows == timeline(7, {"p": {}, "a": {}, "b": {}, **expected})


@pytest.mark.parametrize("c, landed", [(1, {"a": 1, "b": 1}), (0, {"a": 2})])
def test_a_zif_in_a_seq_and_in_a_par(design, c, landed):
    """In the sequence the chain takes a state of its own; in the parallel block it joins the shared state."""
    m = design.m
    a, b, d, x = (design.probe(n) for n in "abdx")
    cond = design.input("c", 1)
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        with design.block(m.mk_flow_block_zif("if", cond)):
            m.gen_basic_assign(a, 1)
        with design.block(m.mk_flow_block_zelse("else")):
            m.gen_basic_assign(a, 2)
        with design.block(m.mk_flow_block_par_auto("par")):
            with design.block(m.mk_flow_block_zif("par_if", cond)):
                m.gen_basic_assign(b, 1)
            design.sequence(d, [1, 2])
        m.gen_basic_assign(x, 1)
    expected = {"a": {2: landed["a"]}, "b": {3: landed["b"]} if "b" in landed else {}, "d": {3: 1, 4: 2}, "x": {5: 1}}
    assert design.run(7, inputs={"c": [c]}, outputs="abdx") == timeline(7, expected)


@pytest.mark.parametrize(
    "c, expected",
    [
        # The pick's branches differ in length, so the parallel block waits for both.
        (1, {"a": {2: 1, 3: 2}, "x": {4: 1}}),
        (0, {"b": {2: 1}, "x": {3: 1}}),
    ],
)
def test_a_pick_in_a_par_auto_branch(design, c, expected):
    m = design.m
    a, b, d, x = (design.probe(n) for n in "abdx")
    cond = design.input("c", 1)
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        with design.block(m.mk_flow_block_par_auto("par")):
            with design.block(m.mk_flow_block_pick("pick")):
                with design.block(m.mk_flow_block_pif("if", cond)):
                    design.sequence(a, [1, 2])
                with design.block(m.mk_flow_block_pidef("default")):
                    design.sequence(b, [1])
            design.sequence(d, [1])
        m.gen_basic_assign(x, 1)
    rows = design.run(6, inputs={"c": [c]}, outputs="abdx")
    assert rows == timeline(6, {"a": {}, "b": {}, "d": {2: 1}, **expected})


def test_a_root_sequence_runs_again_after_each_master_reset(design):
    """p = 1; a par_auto whose zync branch has no fixed length, beside a two-step
    branch; a sif with an else; p = 2. The second run waits in the zync until the
    third reset cuts it short; the third run must not remember the two-step
    branch's finish from the second, so its par waits for that branch again."""
    m = design.m
    p, a, b, d = (design.probe(n) for n in "pabd")
    arb = m.mk_arb("bus", vq.ArbSamePriPolicy.AckOne)
    m.gen_basic_assign(m.arb_get_leaf_req_wire(arb, m.arb_add_leaf(arb, 20)), design.input("busy", 1))
    cond = design.input("c", 1)
    with design.flow(), design.block(m.mk_flow_block_seq("main")):
        m.gen_basic_assign(p, 1)
        with design.block(m.mk_flow_block_par_auto("par")):
            with design.block(m.mk_flow_block_zync("z", arb)):
                m.gen_basic_assign(a, 1)
            design.sequence(b, [1, 2])
        with design.block(m.mk_flow_block_sif("if", cond)):
            design.sequence(d, [1])
        with design.block(m.mk_flow_block_cselse("else")):
            design.sequence(d, [2])
        m.gen_basic_assign(p, 2)
    mrst = [1] + [0] * 8 + [1] + [0] * 8 + [1] + [0] * 8
    busy = [0] * 9 + [1] * 9 + [0] * 9
    c = [1] * 18 + [0] * 9
    rows = design.run(27, inputs={"busy": busy, "c": c}, outputs="pabd", mrst=mrst)

    def run_from(r, changes):
        return {name: {r + k: v for k, v in events.items()} for name, events in changes.items()}

    # Granted at once: the zync ends after one state, the two-step branch one later;
    # then the sif's decision state, its branch and p = 2.
    first = run_from(0, {"p": {2: 1, 7: 2}, "a": {3: 1}, "b": {3: 1, 4: 2}, "d": {6: 1}})
    stuck = run_from(9, {"p": {0: 0, 2: 1}, "a": {0: 0}, "b": {0: 0, 3: 1, 4: 2}, "d": {0: 0}})
    third = run_from(18, {"p": {0: 0, 2: 1, 7: 2}, "a": {0: 0, 3: 1}, "b": {0: 0, 3: 1, 4: 2}, "d": {0: 0, 6: 2}})
    expected = {name: {**first[name], **stuck[name], **third[name]} for name in "pabd"}
    assert rows == timeline(27, expected)
    assert "par_syn_" in design.top_verilog()
