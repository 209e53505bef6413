"""Module-level assignments, register resets and wire defaults, simulated cycle by cycle."""

import pytest

import _velquin as vq
from _velquin import LogicOp


def test_counter_counts_every_cycle_and_wraps(design):
    design.output(design.counter("cnt", 8), "q")
    rows = design.run(300, outputs=["q"])
    assert [row["q"] for row in rows] == [k % 256 for k in range(300)]


def test_counter_made_while_a_child_is_described_is_still_a_top_level_assignment(design):
    with design.sub_module("child"):
        design.output(design.counter("cnt", 4), "q")
    rows = design.run(20, outputs=["q"])
    assert [row["q"] for row in rows] == [k % 16 for k in range(20)]


def test_module_level_assignment_without_top_module_is_refused():
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.track_module_at_com_init(top)
    r = m.mk_reg("r", 8)
    with pytest.raises(vq.ModelAbort, match="^add_basic_node_to_top_module: no top module set$"):
        m.gen_basic_assign(r, 1)


MRST = [1, 0, 0, 0, 1, 0, 0, 1, 1, 0]

# (register width, reset value or None, width of the reset constant)
RESET_CASES = {
    "8-bit": (8, 0x5A, 8),
    "1-bit toggles": (1, 1, 1),
    "64-bit wraps to zero": (64, 2**64 - 2, 64),
    "100-bit carries across the limb boundary": (100, 2**64 - 2, 100),
    "70-bit wraps to zero": (70, 2**70 - 2, 70),
    "narrower reset value is zero-extended": (8, 0xA, 4),
    "no reset value stays unknown": (8, None, 8),
}


@pytest.mark.parametrize("width,reset,reset_width", RESET_CASES.values(), ids=RESET_CASES.keys())
def test_register_reset_on_mrst(design, width, reset, reset_width):
    m = design.m
    r = m.mk_reg("r", width)
    if reset is not None:
        m.set_reg_reset(r, design.const("init", reset_width, reset))
    m.gen_basic_assign(r, m.mk_expression("inc", LogicOp.ArithPlus, r, 1))
    design.output(r, "q")
    rows = design.run(len(MRST), outputs=["q"], mrst=MRST)
    expected, value = [], None
    for rst in MRST:
        if rst and reset is not None:
            value = reset
        elif value is not None:
            value = (value + 1) % 2**width
        expected.append(value)
    assert [row["q"] for row in rows] == expected


def test_register_with_only_a_reset_holds_its_value(design):
    m = design.m
    r = m.mk_reg("r", 12)
    m.set_reg_reset(r, m.mk_val("init", 12, 0xABC))
    design.output(r, "q")
    rows = design.run(4, outputs=["q"], mrst=[0, 1, 0])
    assert [row["q"] for row in rows] == [None, 0xABC, 0xABC, 0xABC]


def test_register_follows_an_input_one_cycle_late(design):
    m = design.m
    a = design.input("a", 8)
    r = m.mk_reg("r", 8)
    m.gen_basic_assign(r, a)
    s = m.mk_reg("s", 8)
    m.gen_basic_assign(s, r)
    design.output(r, "r")
    design.output(s, "s")
    values = [3, 250, 7, 0, 99]
    rows = design.run(len(values), inputs={"a": values}, outputs=["r", "s"])
    assert [row["r"] for row in rows] == values
    assert [row["s"] for row in rows] == [None, *values[:-1]]


def test_wire_defaults(design):
    m = design.m
    a = design.input("a", 8)
    given = m.mk_wire("given", 8)
    m.set_wire_default(given, m.mk_val("dflt", 8, 0x3C))
    design.output(given, "given")
    zero = m.mk_wire("zero", 8)
    design.output(zero, "zero")
    one_bit = m.mk_wire("one_bit", 1)
    m.set_wire_default(one_bit, m.mk_val("one", 1, 1))
    design.output(one_bit, "one_bit")
    overridden = m.mk_wire("overridden", 8)
    m.set_wire_default(overridden, m.mk_val("dflt2", 8, 0x77))
    m.gen_basic_assign(overridden, a)
    design.output(overridden, "overridden")
    # Only the low half is assigned: the high half keeps the default.
    low_given = m.mk_wire("low_given", 8)
    m.set_wire_default(low_given, m.mk_val("dflt3", 8, 0xA5))
    m.gen_basic_assign(low_given, a, src_slice=vq.Slice(0, 4), des_slice=vq.Slice(0, 4))
    design.output(low_given, "low_given")
    low_zero = m.mk_wire("low_zero", 8)
    m.gen_basic_assign(low_zero, a, src_slice=vq.Slice(4, 8), des_slice=vq.Slice(0, 4))
    design.output(low_zero, "low_zero")

    values = [0x12, 0xFF, 0x00, 0x9E]
    outputs = ["given", "zero", "one_bit", "overridden", "low_given", "low_zero"]
    rows = design.run(len(values), inputs={"a": values}, outputs=outputs)
    assert rows == [
        {
            "given": 0x3C,
            "zero": 0,
            "one_bit": 1,
            "overridden": v,
            "low_given": 0xA0 | (v & 0xF),
            "low_zero": v >> 4,
        }
        for v in values
    ]


def test_assignment_priorities(design):
    m = design.m
    a = design.input("a", 8)
    b = design.input("b", 8)
    r = m.mk_reg("r", 8)
    w = m.mk_wire("w", 8)
    try:
        m.set_asm_pri_to_manual(20)
        m.gen_basic_assign(r, a)
    finally:
        m.set_asm_pri_to_auto()
    # Made later at the default priority 10: loses to the higher priority.
    m.gen_basic_assign(r, b)
    # Equal priorities: the assignment made last wins.
    m.gen_basic_assign(w, a)
    m.gen_basic_assign(w, b)
    design.output(r, "r")
    design.output(w, "w")
    a_values, b_values = [1, 2, 3], [7, 8, 9]
    rows = design.run(3, inputs={"a": a_values, "b": b_values}, outputs=["r", "w"])
    assert rows == [{"r": x, "w": y} for x, y in zip(a_values, b_values)]
