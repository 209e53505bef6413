"""Signals read across module boundaries and IO marks deep in the module tree:
routed through ports, checked with real tools and simulated."""

import pytest

import _velquin as vq
from _velquin import LogicOp
from verilog_tools import top_ports


def ports(design, module_name):
    """(inputs, outputs) of an emitted module as sorted lists of widths."""
    found = top_ports(design.out_dir, module_name)
    return sorted(p.width for p in found if p.is_input), sorted(p.width for p in found if not p.is_input)


def delayed(values):
    """A register's value after each edge when it samples `values` (None before the first edge)."""
    return [None, *values[:-1]]


A = [5, 0, 255, 17, 128, 64, 3]


def test_child_reads_its_parents_signal(design):
    m = design.m
    a = design.input("a", 8)
    with design.sub_module("child") as child:
        r = m.mk_reg("r", 8)
        m.gen_basic_assign(r, m.mk_expression("inc", LogicOp.ArithPlus, a, 1))
        design.output(r, "q")
    child_name = m.module_verilog_name(child)
    rows = design.run(len(A), inputs={"a": A}, outputs=["q"])
    assert [row["q"] for row in rows] == [(v + 1) % 256 for v in A]
    # clk and the parent's signal come in; the register goes out for its IO mark.
    assert ports(design, child_name) == ([1, 8], [8])


def test_parent_reads_its_childs_register(design):
    m = design.m
    with design.sub_module("child") as child:
        c = design.counter("c", 8)
    design.output_of(c, "q")
    design.output_of(m.mk_expression("plus", LogicOp.ArithPlus, c, 0x10), "plus")
    child_name = m.module_verilog_name(child)
    rows = design.run(6, outputs=["q", "plus"])
    assert rows == [{"q": k, "plus": k + 0x10} for k in range(6)]
    # clk and mrst come in; the counter goes out once, for both readers.
    assert ports(design, child_name) == ([1, 1], [8])


def test_two_siblings_exchange_signals(design):
    m = design.m
    a = design.input("a", 8)
    with design.sub_module("left") as left:
        x = m.mk_reg("x", 8)
        m.gen_basic_assign(x, a)
        z = m.mk_reg("z", 8)
    with design.sub_module("right") as right:
        y = m.mk_reg("y", 8)
        m.gen_basic_assign(y, m.mk_expression("inc", LogicOp.ArithPlus, x, 1))
    with design.sub_module("unrelated"):
        # Module-level assignments may be made while any module is described.
        m.gen_basic_assign(z, y)
    design.output(y, "y")
    design.output(z, "z")
    names = m.module_verilog_name(left), m.module_verilog_name(right)
    rows = design.run(len(A), inputs={"a": A}, outputs=["y", "z"])
    y_values = [None if v is None else (v + 1) % 256 for v in delayed(A)]
    assert rows == [{"y": yv, "z": zv} for yv, zv in zip(y_values, delayed(y_values))]
    # left: clk, a and y in; x (for right) and z (its IO mark) out.
    assert ports(design, names[0]) == ([1, 8, 8], [8, 8])
    # right: clk and x in; y out twice, for left and for its IO mark (IO marks get chains of their own).
    assert ports(design, names[1]) == ([1, 8], [8, 8])


def test_readers_in_one_subtree_share_the_output_chain(design):
    m = design.m
    with design.sub_module("src") as src:
        c = design.counter("c", 4)
    with design.sub_module("group") as group:
        with design.sub_module("reader1") as reader1:
            r1 = m.mk_reg("r1", 4)
            m.gen_basic_assign(r1, c)
            design.output(r1, "r1")
        with design.sub_module("reader2") as reader2:
            r2 = m.mk_wire("r2", 4)
            m.gen_basic_assign(r2, m.mk_expression("inv", LogicOp.BitwiseXor, c, 0xF))
            design.output(r2, "r2")
    names = [m.module_verilog_name(mod) for mod in (src, group, reader1, reader2)]
    rows = design.run(6, outputs=["r1", "r2"])
    assert rows == [{"r1": r1, "r2": k ^ 0xF} for k, r1 in enumerate(delayed(list(range(6))))]
    assert ports(design, names[0]) == ([1, 1], [4])
    # group: clk and the counter in (shared by both readers), the two marked signals out.
    assert ports(design, names[1]) == ([1, 4], [4, 4])
    assert ports(design, names[2]) == ([1, 4], [4])
    assert ports(design, names[3]) == ([4], [4])


def test_io_marks_deep_in_the_tree_become_top_level_ports(design):
    m = design.m
    with design.sub_module("l1") as l1:
        mid = m.mk_wire("mid", 3)
        design.output(mid, "mid_out")
        with design.sub_module("l2") as l2:
            with design.sub_module("l3") as l3:
                din = design.input("din", 8)
                r = m.mk_reg("r", 8)
                m.gen_basic_assign(r, din)
                design.output(r, "dout")
                flag = m.mk_wire("flag", 1)
                m.gen_basic_assign(flag, m.mk_expression("zero", LogicOp.RelationEq, din, 0))
                design.output(flag, "is_zero")
        # l1 reads its grandchild's input wire.
        m.gen_basic_assign(mid, din, src_slice=vq.Slice(0, 3))
    names = [m.module_verilog_name(mod) for mod in (l1, l2, l3)]
    values = [0, 9, 0xF3, 0x10]
    rows = design.run(len(values), inputs={"din": values}, outputs=["dout", "is_zero", "mid_out"])
    assert rows == [{"dout": v, "is_zero": int(v == 0), "mid_out": v & 7} for v in values]
    top = top_ports(design.out_dir, design.TOP_FILE)
    assert sorted((p.name, p.width, p.is_input) for p in top) == [
        ("clk", 1, True), ("din", 8, True), ("dout", 8, False),
        ("is_zero", 1, False), ("mid_out", 3, False), ("mrst", 1, True),
    ]
    # Every module on the way has a port for each mark below it; din also goes up from l3 to l1.
    assert ports(design, names[0]) == ([1, 8], [1, 3, 8])
    assert ports(design, names[1]) == ([1, 8], [1, 8, 8])
    assert ports(design, names[2]) == ([1, 8], [1, 8, 8])


def test_zero_extension_made_while_a_child_is_described_lives_in_the_child(design):
    m = design.m
    a = design.input("a", 8)
    r = m.mk_reg("r", 16)
    with design.sub_module("child") as child:
        with pytest.warns(UserWarning, match="zero-extended"):
            m.gen_basic_assign(r, a)
    design.output(r, "r")
    child_name = m.module_verilog_name(child)
    rows = design.run(3, inputs={"a": [0x80, 0xFF, 1]}, outputs=["r"])
    assert rows == [{"r": 0x80}, {"r": 0xFF}, {"r": 1}]
    assert ports(design, child_name) == ([8], [16])


def test_output_marks_on_an_expression_a_constant_and_a_read_element(design):
    m = design.m
    with design.sub_module("child"):
        a = design.input("a", 8)
        design.output(m.mk_expression("x", LogicOp.BitwiseXor, a, 0x0F), "x")
        design.output(m.mk_val("k", 8, 0x42), "k")
        mem = m.mk_mem_blk("mem", 8, 1)
        m.gen_basic_assign(m.mk_mem_ele("w", mem, a, 8, False), a)
        design.output(m.mk_mem_ele("r", mem, a, 8, True), "rd")
    rows = design.run(3, inputs={"a": [0, 1, 0]}, outputs=["x", "k", "rd"])
    assert rows == [{"x": 0x0F, "k": 0x42, "rd": 0}, {"x": 0x0E, "k": 0x42, "rd": 1}, {"x": 0x0F, "k": 0x42, "rd": 0}]


def test_a_module_declared_in_two_rounds_is_instantiated_once(design):
    """Tracking a module again to declare more of its components (here a
    register reading a sibling) keeps one instance of it."""
    m = design.m
    sub = m.mk_module("sub")
    sub_name = m.module_verilog_name(sub)
    other = m.mk_module("other")
    m.track_module_at_com_init(other)
    c = design.counter("c", 8)
    m.untrack_module_at_com_init(other)
    for round_ in range(2):
        m.track_module_at_com_init(sub)
        r = m.mk_reg(f"r{round_}", 8)
        m.gen_basic_assign(r, m.mk_expression(f"add{round_}", LogicOp.ArithPlus, c, round_))
        design.output(r, f"q{round_}")
        m.untrack_module_at_com_init(sub)
    rows = design.run(5, outputs=["q0", "q1"])
    # Each register samples the counter (0, 1, 2, ... after reset) plus its round.
    assert [row["q0"] for row in rows] == delayed(list(range(5)))
    assert [row["q1"] for row in rows] == delayed(list(range(1, 6)))
    top_text = (design.out_dir / f"{design.TOP_FILE}.v").read_text()
    assert top_text.count(f"{sub_name}  {sub_name} (") == 1
