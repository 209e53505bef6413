"""Arbiter grants, checked for every combination of requests (and master
acknowledge) against a reference of the grant rule."""

import contextlib
import itertools

import pytest

import _velquin as vq
from _velquin import ArbLockedChannel, ArbSamePriPolicy

ONE, ALL, NOT = ArbSamePriPolicy.AckOne, ArbSamePriPolicy.AckAll, ArbSamePriPolicy.NotAck
REQ, ACK = ArbLockedChannel.Req, ArbLockedChannel.Ack

# name -> (policy, leaves as (priority, locked channel or None), master acknowledge)
# master acknowledge: None, "input" (a 1-bit input), "slice" (bit 2 of a 4-bit input) or "locked".
CASES = {
    "equal AckOne": (ONE, [(0, None)] * 3, None),
    "equal AckAll": (ALL, [(0, None)] * 3, None),
    "equal NotAck": (NOT, [(0, None)] * 3, None),
    "one leaf": (ONE, [(5, None)], None),
    "priorities": (ONE, [(1, None), (3, None), (2, None), (-4, None)], None),
    "priorities with ties AckOne": (ONE, [(2, None), (1, None), (1, None), (0, None), (1, None)], None),
    "priorities with ties AckAll": (ALL, [(2, None), (1, None), (1, None), (0, None), (1, None)], None),
    "priorities with ties NotAck": (NOT, [(2, None), (1, None), (1, None), (0, None), (1, None)], None),
    "locked request": (ONE, [(1, None), (2, REQ), (3, None), (2, None)], None),
    "locked acknowledge": (NOT, [(0, None), (1, ACK), (0, None), (1, None)], None),
    "master acknowledge": (ONE, [(0, None), (1, None), (0, None)], "input"),
    "master acknowledge slice": (ALL, [(0, None), (0, None)], "slice"),
    "master acknowledge locked": (NOT, [(0, None), (0, None), (1, None)], "locked"),
    "master acknowledge with locked leaves": (ONE, [(1, REQ), (0, None), (2, ACK)], "input"),
}


def blocks(policy, i, j):
    """Whether a request of leaf j blocks leaf i of the same priority."""
    if policy == ONE:
        return j < i
    if policy == NOT:
        return j != i
    return False


def reference(policy, leaves, req, mack):
    r = [1 if lock == REQ else (req >> i) & 1 for i, (_, lock) in enumerate(leaves)]
    ack = 0
    for i, (p, lock) in enumerate(leaves):
        if lock == ACK:
            granted = True
        else:
            higher = any(r[j] for j, (q, _) in enumerate(leaves) if q > p)
            same = any(r[j] for j, (q, _) in enumerate(leaves) if q == p and blocks(policy, i, j))
            granted = r[i] and mack and not higher and not same
        ack |= int(bool(granted)) << i
    return {"ack": ack, "mreq": int(any(r))}


def check_grants(design, policy, leaves, master, where):
    """Describe the arbiter inside the context `where`, drive it from the top module and check every grant."""
    m = design.m
    n = len(leaves)
    with where:
        arb = m.mk_arb("arb", policy)
        for i, (p, lock) in enumerate(leaves):
            idx = m.arb_add_leaf(arb, p) if lock is None else m.arb_add_leaf_locked(arb, p, lock)
            assert idx == i
    assert m.arb_leaf_count(arb) == n
    req = design.input("req", n)
    inputs = {}
    mack_values = [1]
    if master == "input":
        mack_values = [0, 1]
        m.arb_set_master_ack(arb, design.input("mack", 1))
    elif master == "slice":
        mack_values = [0, 1]
        m.arb_set_master_ack(arb, design.input("ctl", 4), vq.Slice(2, 3))
    elif master == "locked":
        m.arb_lock_master_ack(arb)
    ack = m.mk_wire("ack", n)
    for i, (_, lock) in enumerate(leaves):
        if lock != REQ:
            m.gen_basic_assign(m.arb_get_leaf_req_wire(arb, i), req, src_slice=vq.Slice(i, i + 1))
        m.gen_basic_assign(ack, m.arb_get_leaf_ack_wire(arb, i), des_slice=vq.Slice(i, i + 1))
    design.output(ack, "ack")
    design.output_of(m.arb_get_master_req_wire(arb), "mreq")

    combos = list(itertools.product(mack_values, range(2**n)))
    inputs["req"] = [r for _, r in combos]
    if master == "input":
        inputs["mack"] = [mk for mk, _ in combos]
    elif master == "slice":
        # The other bits of the control input must not matter.
        inputs["ctl"] = [(mk << 2) | (0b1011 if k % 2 else 0) for k, (mk, _) in enumerate(combos)]
    rows = design.run(len(combos), inputs=inputs, outputs=["ack", "mreq"])
    assert rows == [reference(policy, leaves, r, mk) for mk, r in combos]


@pytest.mark.parametrize("policy,leaves,master", CASES.values(), ids=CASES.keys())
def test_arbiter_grants(design, policy, leaves, master):
    check_grants(design, policy, leaves, master, contextlib.nullcontext())


def test_arbiter_in_a_sub_module_driven_by_its_parent(design):
    """The arbiter's logic is made while the sub-module is built; requests and grants cross into the parent."""
    check_grants(design, ONE, [(1, None), (0, REQ), (1, None), (2, ACK)], "input", design.sub_module("arbiter"))


def test_arbiter_without_leaves_drives_nothing(design):
    """The master request wire keeps its default value."""
    m = design.m
    arb = m.mk_arb("arb", ONE)
    design.output_of(m.arb_get_master_req_wire(arb), "mreq")
    rows = design.run(2, outputs=["mreq"])
    assert rows == [{"mreq": 0}, {"mreq": 0}]
