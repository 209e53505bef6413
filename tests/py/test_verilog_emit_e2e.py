"""Designs written from Python, emitted, checked with real tools and simulated:
expressions of every operator class and signals crossing the module tree.
The designs are combinational (inputs, expressions, outputs), so they need
no flow build; the "clk" and "mrst" inputs are made as the flow build makes them."""

import random

import pytest

import _velquin as vq
from _velquin import LogicOp
from verilog_tools import check_verilog, simulate


class Design:
    """A top module on the trace stack; the flow build gives it the clock and reset inputs."""

    def __init__(self):
        self.arena = vq.ModelArena()
        self.top = self.arena.mk_module("top")
        self.arena.set_top_module(self.top)
        self.arena.track_module_at_com_init(self.top)

    def input(self, name, width):
        w = self.arena.mk_wire(name, width)
        self.arena.mark_as_io(w, True, name)
        return w

    def output(self, hcp, name):
        self.arena.mark_as_io(hcp, False, name)

    def emit(self, out_dir):
        self.arena.untrack_module_at_com_init(self.top)
        self.arena.build_flow()
        vq.BackendVerilog(self.arena).emit(str(out_dir), "top")
        check_verilog(out_dir, "top")


def u8(v):
    return v & 0xFF


def s8(v):
    return v - 256 if v & 0x80 else v


BINARY = {
    "and": (LogicOp.BitwiseAnd, lambda a, b: a & b),
    "or": (LogicOp.BitwiseOr, lambda a, b: a | b),
    "xor": (LogicOp.BitwiseXor, lambda a, b: a ^ b),
    "shl": (LogicOp.BitwiseShl, lambda a, b: u8(a << b) if b < 8 else 0),
    "shr": (LogicOp.BitwiseShr, lambda a, b: a >> b),
    "land": (LogicOp.LogicalAnd, lambda a, b: int(bool(a) and bool(b))),
    "lor": (LogicOp.LogicalOr, lambda a, b: int(bool(a) or bool(b))),
    "eq": (LogicOp.RelationEq, lambda a, b: int(a == b)),
    "neq": (LogicOp.RelationNeq, lambda a, b: int(a != b)),
    "lt": (LogicOp.RelationLe, lambda a, b: int(a < b)),
    "le": (LogicOp.RelationLeq, lambda a, b: int(a <= b)),
    "gt": (LogicOp.RelationGe, lambda a, b: int(a > b)),
    "ge": (LogicOp.RelationGeq, lambda a, b: int(a >= b)),
    "slt": (LogicOp.RelationSlt, lambda a, b: int(s8(a) < s8(b))),
    "sgt": (LogicOp.RelationSgt, lambda a, b: int(s8(a) > s8(b))),
    "add": (LogicOp.ArithPlus, lambda a, b: u8(a + b)),
    "sub": (LogicOp.ArithMinus, lambda a, b: u8(a - b)),
    "mul": (LogicOp.ArithMul, lambda a, b: u8(a * b)),
    "div": (LogicOp.ArithDiv, lambda a, b: a // b),
    "mod": (LogicOp.ArithDivr, lambda a, b: a % b),
}


def test_expressions_of_every_operator_class(tmp_path):
    d = Design()
    m = d.arena
    a = d.input("a", 8)
    b = d.input("b", 8)
    c = d.input("c", 5)
    expected = {}
    for name, (op, fn) in BINARY.items():
        d.output(m.mk_expression(name, op, a, b), f"o_{name}")
        expected[f"o_{name}"] = lambda x, y, z, fn=fn: fn(x, y)
    d.output(m.mk_expression_single("inv", LogicOp.BitwiseInvr, a), "o_inv")
    expected["o_inv"] = lambda x, y, z: u8(~x)
    d.output(m.mk_expression_single("not", LogicOp.LogicalNot, a), "o_not")
    expected["o_not"] = lambda x, y, z: int(x == 0)
    d.output(m.mk_extend_bit("ext", c, 8), "o_ext")
    expected["o_ext"] = lambda x, y, z: z
    d.output(m.mk_expression("hilo", LogicOp.BitwiseXor, a, b, vq.Slice(4, 8), vq.Slice(0, 4)), "o_hilo")
    expected["o_hilo"] = lambda x, y, z: (x >> 4) ^ (y & 0xF)
    d.output(m.mk_expression("plus3", LogicOp.ArithPlus, a, 3), "o_plus3")
    expected["o_plus3"] = lambda x, y, z: u8(x + 3)
    d.emit(tmp_path)

    rng = random.Random(5)
    vectors = [(0, 1, 0), (255, 255, 31), (0x80, 0x7F, 16), (0x7F, 0x80, 1), (12, 3, 7), (200, 9, 30)]
    vectors += [(rng.randrange(256), rng.randrange(1, 256), rng.randrange(32)) for _ in range(10)]
    rows = simulate(tmp_path, "top", len(vectors),
                    inputs={"a": [v[0] for v in vectors], "b": [v[1] for v in vectors], "c": [v[2] for v in vectors]},
                    outputs=list(expected))
    for (x, y, z), row in zip(vectors, rows):
        assert row == {name: fn(x, y, z) for name, fn in expected.items()}, (x, y, z)


def test_signals_cross_the_module_tree(tmp_path):
    d = Design()
    m = d.arena
    a = d.input("a", 8)
    mod_a = m.mk_module("A")
    m.track_module_at_com_init(mod_a)
    # A child reads its parent's signal.
    ea = m.mk_expression("ea", LogicOp.ArithPlus, a, 1)
    mod_a1 = m.mk_module("A1")
    m.track_module_at_com_init(mod_a1)
    # A grandchild reads its parent's and its grandparent's signals; its IO mark reaches the top.
    deep = m.mk_expression("deep", LogicOp.BitwiseAnd, ea, a)
    d.output(deep, "deep")
    m.untrack_module_at_com_init(mod_a1)
    m.untrack_module_at_com_init(mod_a)
    mod_b = m.mk_module("B")
    m.track_module_at_com_init(mod_b)
    # A sibling reads a signal of its sibling.
    eb = m.mk_expression("eb", LogicOp.BitwiseXor, ea, 0x0F)
    m.untrack_module_at_com_init(mod_b)
    # The parent reads a signal of its child.
    d.output(m.mk_expression("et", LogicOp.ArithMinus, eb, a), "top_out")
    d.emit(tmp_path)

    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        ["top.v"] + [f"{n}.v" for n in ("MODULE_A_%d" % mod_a.global_id, "MODULE_A1_%d" % mod_a1.global_id,
                                         "MODULE_B_%d" % mod_b.global_id)])
    values = [0, 1, 0x0E, 0x7F, 0xFF, 0x80, 0x33]
    rows = simulate(tmp_path, "top", len(values), inputs={"a": values}, outputs=["deep", "top_out"])
    for v, row in zip(values, rows):
        ea_v = u8(v + 1)
        assert row == {"deep": ea_v & v, "top_out": u8((ea_v ^ 0x0F) - v)}, v


def test_hcp_verilog_name_is_the_global_name():
    m = vq.ModelArena()
    m.track_module_at_com_init(m.mk_module("top"))
    r = m.mk_reg("acc", 8)
    made = [(r, "REG_acc"), (m.mk_wire("w", 1), "WIRE_w"), (m.mk_val("v", 8, 3), "VAL_v"),
            (m.mk_expression("sum", LogicOp.ArithPlus, r, 1), "EXPR_sum"), (m.mk_mem_blk("mem", 8, 2), "MEM_BLOCK_mem")]
    for hcp, prefix in made:
        assert m.hcp_verilog_name(hcp) == f"{prefix}_{hcp.global_id}"
