"""Expressions of every operator class, extensions and width adaptation of
assignments, simulated against Python reference functions."""

import re

import pytest

import _velquin as vq
from _velquin import LogicOp

# (a, b) pairs seen by every operator: edge values, signed boundaries, shift
# amounts below, at and above the width, and zero divisors.
PAIRS = [
    (0, 0), (1, 2), (0xFF, 1), (0x80, 0x7F), (0x7F, 0x80), (200, 100), (3, 9), (0x55, 0xAA),
    (0xFF, 0xFF), (17, 0), (8, 8), (100, 200), (0x81, 7), (0xFE, 0xFF), (0x40, 3), (5, 200),
]


def signed(value, width):
    return value - 2**width if value >> (width - 1) else value


def div(a, b):
    return None if b == 0 else a // b


def mod(a, b):
    return None if b == 0 else a % b


# operator -> (result width, reference on 8-bit a and b); single-operand operators ignore b.
CLASSES = {
    "bitwise": {
        LogicOp.BitwiseAnd: (8, lambda a, b: a & b),
        LogicOp.BitwiseOr: (8, lambda a, b: a | b),
        LogicOp.BitwiseXor: (8, lambda a, b: a ^ b),
        LogicOp.BitwiseInvr: (8, lambda a, b: ~a & 0xFF),
    },
    "shifts": {
        LogicOp.BitwiseShl: (8, lambda a, b: (a << b) & 0xFF),
        LogicOp.BitwiseShr: (8, lambda a, b: a >> b),
    },
    "logical": {
        LogicOp.LogicalAnd: (1, lambda a, b: int(bool(a) and bool(b))),
        LogicOp.LogicalOr: (1, lambda a, b: int(bool(a) or bool(b))),
        LogicOp.LogicalNot: (1, lambda a, b: int(not a)),
    },
    "relations": {
        LogicOp.RelationEq: (1, lambda a, b: int(a == b)),
        LogicOp.RelationNeq: (1, lambda a, b: int(a != b)),
        LogicOp.RelationLe: (1, lambda a, b: int(a < b)),
        LogicOp.RelationLeq: (1, lambda a, b: int(a <= b)),
        LogicOp.RelationGe: (1, lambda a, b: int(a > b)),
        LogicOp.RelationGeq: (1, lambda a, b: int(a >= b)),
        LogicOp.RelationSlt: (1, lambda a, b: int(signed(a, 8) < signed(b, 8))),
        LogicOp.RelationSgt: (1, lambda a, b: int(signed(a, 8) > signed(b, 8))),
    },
    "arithmetic": {
        LogicOp.ArithPlus: (8, lambda a, b: (a + b) & 0xFF),
        LogicOp.ArithMinus: (8, lambda a, b: (a - b) & 0xFF),
        LogicOp.ArithMul: (8, lambda a, b: (a * b) & 0xFF),
        LogicOp.ArithDiv: (8, div),
        LogicOp.ArithDivr: (8, mod),
    },
}

SINGLE = {LogicOp.BitwiseInvr, LogicOp.LogicalNot}


@pytest.mark.parametrize("ops", CLASSES.values(), ids=CLASSES.keys())
def test_operator_class(design, ops):
    m = design.m
    a = design.input("a", 8)
    b = design.input("b", 8)
    for op, (width, _) in ops.items():
        name = op.name.lower()
        if op in SINGLE:
            e = m.mk_expression_single(name, op, a)
        else:
            e = m.mk_expression(name, op, a, b)
        assert m.get_hw_bit_sz(e) == width
        design.output_of(e, name)
    rows = design.run(
        len(PAIRS),
        inputs={"a": [p[0] for p in PAIRS], "b": [p[1] for p in PAIRS]},
        outputs=[op.name.lower() for op in ops],
    )
    assert rows == [{op.name.lower(): ref(a, b) for op, (_, ref) in ops.items()} for a, b in PAIRS]


def test_mixed_widths_slices_and_integer_operands(design):
    m = design.m
    a = design.input("a", 8)
    c = design.input("c", 12)
    cases = {
        # operand A decides the width of the result
        "sum": (m.mk_expression("sum", LogicOp.ArithPlus, a, c), 8, lambda a, c: (a + c) & 0xFF),
        "wide_sum": (m.mk_expression("wide_sum", LogicOp.ArithPlus, c, a), 12, lambda a, c: (a + c) & 0xFFF),
        "lt": (m.mk_expression("lt", LogicOp.RelationLe, a, c), 1, lambda a, c: int(a < c)),
        "slt": (m.mk_expression("slt", LogicOp.RelationSlt, a, c), 1,
                lambda a, c: int(signed(a, 8) < signed(c, 12))),
        "sgt": (m.mk_expression("sgt", LogicOp.RelationSgt, c, a), 1,
                lambda a, c: int(signed(c, 12) > signed(a, 8))),
        "hi_and_lo": (m.mk_expression("hi_and_lo", LogicOp.BitwiseAnd, a, c,
                                      a_slice=vq.Slice(4, 8), b_slice=vq.Slice(0, 4)), 4,
                      lambda a, c: (a >> 4) & c & 0xF),
        "mid_eq": (m.mk_expression("mid_eq", LogicOp.RelationEq, a, c,
                                   a_slice=vq.Slice(2, 6), b_slice=vq.Slice(8, 12)), 1,
                   lambda a, c: int((a >> 2) & 0xF == c >> 8)),
        "minus_int": (m.mk_expression("minus_int", LogicOp.ArithMinus, a, 3), 8, lambda a, c: (a - 3) & 0xFF),
        "int_minus": (m.mk_expression("int_minus", LogicOp.ArithMinus, 200, a), 8,
                      lambda a, c: (200 - a) & 0xFF),
        "neg_int": (m.mk_expression("neg_int", LogicOp.BitwiseXor, a, -1), 8, lambda a, c: ~a & 0xFF),
        "inv_lo": (m.mk_expression_single("inv_lo", LogicOp.BitwiseInvr, a, vq.Slice(0, 4)), 4,
                   lambda a, c: ~a & 0xF),
        "not_hi": (m.mk_expression_single("not_hi", LogicOp.LogicalNot, c, vq.Slice(8, 12)), 1,
                   lambda a, c: int(c >> 8 == 0)),
        "ext": (m.mk_extend_bit("ext", a, 12), 12, lambda a, c: a),
        "ext_lo": (m.mk_extend_bit("ext_lo", a, 8, vq.Slice(0, 5)), 8, lambda a, c: a & 0x1F),
        "ext_same": (m.mk_extend_bit("ext_same", c, 12), 12, lambda a, c: c),
    }
    for name, (e, width, _) in cases.items():
        assert m.get_hw_bit_sz(e) == width, name
        design.output_of(e, name)
    values = [(0, 0), (0xFF, 0xFFF), (0x80, 0x7FF), (0x7F, 0x800), (0x3C, 0x3C5), (0xA5, 0x0A5), (9, 0xF00)]
    rows = design.run(len(values), inputs={"a": [v[0] for v in values], "c": [v[1] for v in values]},
                      outputs=list(cases))
    assert rows == [{name: ref(a, c) for name, (_, _, ref) in cases.items()} for a, c in values]


def widening(src_bits, des, des_bits):
    return pytest.warns(UserWarning, match="^" + re.escape(
        f"assignment source ({src_bits} bits) is narrower than destination '{des}' ({des_bits} bits); "
        "zero-extended (unsigned) to fit") + "$")


def narrowing(src_bits, des, des_bits):
    return pytest.warns(UserWarning, match="^" + re.escape(
        f"assignment source ({src_bits} bits) is wider than destination '{des}' ({des_bits} bits); "
        "MSBs dropped to fit") + "$")


def test_assignment_widths(design):
    m = design.m
    a = design.input("a", 8)
    r = m.mk_reg("r", 16)
    with widening(8, m.hcp_verilog_name(r), 16):
        m.gen_basic_assign(r, a)
    design.output(r, "r")
    w = m.mk_wire("w", 12)
    with widening(3, m.hcp_verilog_name(w), 12):
        m.gen_basic_assign(w, a, src_slice=vq.Slice(5, 8))
    design.output(w, "w")
    t = m.mk_wire("t", 4)
    with narrowing(8, m.hcp_verilog_name(t), 4):
        m.gen_basic_assign(t, a)
    design.output(t, "t")
    # A destination slice narrower than the source: the low bits of the source land in it.
    s = m.mk_reg("s", 16)
    m.set_reg_reset(s, m.mk_val("zero", 16, 0))
    with narrowing(8, m.hcp_verilog_name(s), 2):
        m.gen_basic_assign(s, a, des_slice=vq.Slice(6, 8))
    design.output(s, "s")
    # An integer constant takes the full width of the destination: no warning.
    k = m.mk_wire("k", 8)
    m.gen_basic_assign(k, -1)
    design.output(k, "k")

    values = [0x80, 0xFF, 0x01, 0xE7, 0x5A]
    rows = design.run(len(values), inputs={"a": values}, outputs=["r", "w", "t", "s", "k"], mrst=[1, 0])
    expected, s_val = [], 0
    for k, v in enumerate(values):
        s_val = 0 if k == 0 else (v & 0x3) << 6
        expected.append({"r": v, "w": v >> 5, "t": v & 0xF, "s": s_val, "k": 0xFF})
    assert rows == expected
