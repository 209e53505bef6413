"""Clocked and zero-cycle conditionals, switches and picks, simulated cycle by cycle.

Row k holds the outputs just after rising edge k; inputs take their k-th value
at edge k (here they are constant). Every case runs in a root sequence whose
first step, "p" = 1, is up after edge 1 and lands at edge 2; the block under
test follows it, and "p" = 2 marks the step after the block."""

import pytest

from timeline import timeline


# ---- cif / sif ----

# (c1, c2, else branch) -> the branch taken: 1 (a = 1, one step), 2 (a = 2, 3, two steps), 3 (else: a = 4) or None.
CHAINS = {
    "if": (1, 0, True, 1),
    "if wins over elif": (1, 1, True, 1),
    "elif": (0, 1, True, 2),
    "else": (0, 0, True, 3),
    "elif without else": (0, 1, False, 2),
    "nothing taken": (0, 0, False, None),
}
BRANCH_STEPS = {1: {0: 1}, 2: {0: 2, 1: 3}, 3: {0: 4}, None: {}}


@pytest.mark.parametrize("head", ["cif", "sif"])
@pytest.mark.parametrize("c1, c2, with_else, taken", CHAINS.values(), ids=CHAINS.keys())
def test_an_if_chain_runs_the_first_branch_whose_condition_holds(design, head, c1, c2, with_else, taken):
    m = design.m
    a = design.probe("a")
    conds = [design.input(n, 1) for n in ("c1", "c2")]

    def describe():
        chain = [
            (getattr(m, f"mk_flow_block_{head}")("if", conds[0]), [1]),
            (m.mk_flow_block_cselif("elif", conds[1]), [2, 3]),
        ]
        if with_else:
            chain.append((m.mk_flow_block_cselse("else"), [4]))
        for block, values in chain:
            with design.block(block):
                design.sequence(a, values)

    rows = design.run_between_steps(describe, {"c1": [c1], "c2": [c2]}, ["a"])
    # cif decides in the cycle it is entered; sif spends a state on it.
    start = 3 + (head == "sif")
    steps = BRANCH_STEPS[taken]
    expected = {"p": {2: 1, start + len(steps): 2}, "a": {start + k: v for k, v in steps.items()}}
    assert rows == timeline(8, expected)


# ---- zif chains and zstate: one step of the enclosing sequence ----

ZIF_CHAINS = {
    "zif": (1, 0, True, {"a": 1, "b": 1}),
    "zif wins over zelif": (1, 1, True, {"a": 1, "b": 1}),
    "zelif": (0, 1, True, {"a": 2}),
    "zelse": (0, 0, True, {"a": 3}),
    "nothing taken": (0, 0, False, {}),
}


@pytest.mark.parametrize("c1, c2, with_else, landed", ZIF_CHAINS.values(), ids=ZIF_CHAINS.keys())
def test_a_zif_chain_is_one_step(design, c1, c2, with_else, landed):
    m = design.m
    a, b = design.probe("a"), design.probe("b")
    conds = [design.input(n, 1) for n in ("c1", "c2")]

    def describe():
        with design.block(m.mk_flow_block_zif("if", conds[0])):
            m.gen_basic_assign(a, 1)
            m.gen_basic_assign(b, 1)
        with design.block(m.mk_flow_block_zelif("elif", conds[1])):
            m.gen_basic_assign(a, 2)
        if with_else:
            with design.block(m.mk_flow_block_zelse("else")):
                m.gen_basic_assign(a, 3)

    rows = design.run_between_steps(describe, {"c1": [c1], "c2": [c2]}, ["a", "b"], cycles=5)
    expected = {"p": {2: 1, 4: 2}, "a": {}, "b": {}}
    for name, value in landed.items():
        expected[name] = {3: value}
    assert rows == timeline(5, expected)


@pytest.mark.parametrize("state, landed", [(0, {"a": 1}), (3, {"a": 2, "b": 1}), (1, {}), (2, {"a": 5})])
def test_a_zstate_is_one_step_taking_the_matching_case(design, state, landed):
    m = design.m
    a, b = design.probe("a"), design.probe("b")
    sel = design.input("sel", 2)
    c = design.input("c", 1)

    def describe():
        with design.block(m.mk_flow_block_zstate("sw", sel)):
            with design.block(m.mk_flow_block_zcase("zero", 0)):
                m.gen_basic_assign(a, 1)
            with design.block(m.mk_flow_block_zcase("three", 3)):
                m.gen_basic_assign(a, 2)
                m.gen_basic_assign(b, 1)
            with design.block(m.mk_flow_block_zcase("two", 2)):
                # A zero-cycle chain nested in a case.
                with design.block(m.mk_flow_block_zif("if", c)):
                    m.gen_basic_assign(a, 5)
                with design.block(m.mk_flow_block_zelse("else")):
                    m.gen_basic_assign(a, 6)

    rows = design.run_between_steps(describe, {"sel": [state], "c": [1]}, ["a", "b"], cycles=5)
    expected = {"p": {2: 1, 4: 2}, "a": {}, "b": {}}
    for name, value in landed.items():
        expected[name] = {3: value}
    assert rows == timeline(5, expected)


# ---- pick ----

# branches as (condition input or None for pidef, register, values); conditions -> expected changes.
PICKS = {
    "one branch": ([1, 0], False, {"a": {3: 1}, "p": {4: 2}}),
    "the other branch": ([0, 1], False, {"b": {3: 1, 4: 2}, "p": {5: 2}}),
    "both start, the first to finish ends the pick": ([1, 1], False, {"a": {3: 1}, "b": {3: 1, 4: 2}, "p": {4: 2}}),
    "none, without default": ([0, 0], False, {"p": {3: 2}}),
    "none, the default runs": ([0, 0], True, {"d": {3: 1}, "p": {4: 2}}),
    "a branch, not the default": ([0, 1], True, {"b": {3: 1, 4: 2}, "p": {5: 2}}),
    "only a default": (None, True, {"d": {3: 1}, "p": {4: 2}}),
}


@pytest.mark.parametrize("conds, with_default, changes", PICKS.values(), ids=PICKS.keys())
def test_a_pick_starts_every_branch_whose_condition_holds(design, conds, with_default, changes):
    m = design.m
    a, b, d = (design.probe(n) for n in "abd")
    branches = []
    if conds is not None:
        branches += [(design.input("c1", 1), a, [1]), (design.input("c2", 1), b, [1, 2])]
    if with_default:
        branches.append((None, d, [1]))

    def describe():
        with design.block(m.mk_flow_block_pick("pick")):
            for k, (cond, reg, values) in enumerate(branches):
                branch = m.mk_flow_block_pidef("default") if cond is None else m.mk_flow_block_pif(f"if{k}", cond)
                with design.block(branch):
                    design.sequence(reg, values)

    inputs = {} if conds is None else {"c1": [conds[0]], "c2": [conds[1]]}
    rows = design.run_between_steps(describe, inputs, "abd")
    assert rows == timeline(8, {"a": {}, "b": {}, "d": {}, **changes, "p": {2: 1, **changes["p"]}})
