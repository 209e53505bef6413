"""Careless input that once gave wrong Verilog or a crash: slices past their
signal, memory elements of the wrong parts, values the design cannot hold.
Each is refused before anything is made, or handled soundly."""

import re

import pytest

import _velquin as vq
from _velquin import LogicOp, Slice


@pytest.fixture
def arena(top_arena):
    return top_arena


def value_error(message):
    return pytest.raises(ValueError, match=f"^{re.escape(message)}$")


def aborts(message):
    return pytest.raises(vq.ModelAbort, match=f"^{re.escape(message)}$")


def nothing_drawn_since(m, ident):
    """No identifier number was drawn since `ident` was made."""
    return m.mk_wire("next", 1).global_id == ident.global_id + 1


# ---- slices past the signal ----

# Each call takes `s` as a slice of an 8-bit signal (the constant of an int
# operand is 8 bits wide too); `w` is an 8-bit wire, `r` an 8-bit register.
SLICED_CALLS = {
    "mk_expression a": lambda m, w, r, s: m.mk_expression("x", LogicOp.ArithPlus, w, w, s),
    "mk_expression b": lambda m, w, r, s: m.mk_expression("x", LogicOp.ArithPlus, w, w, None, s),
    "mk_expression int a": lambda m, w, r, s: m.mk_expression("x", LogicOp.BitwiseAnd, 3, w, s),
    "mk_expression int b": lambda m, w, r, s: m.mk_expression("x", LogicOp.BitwiseAnd, w, 3, None, s),
    "mk_expression_single": lambda m, w, r, s: m.mk_expression_single("x", LogicOp.BitwiseInvr, w, s),
    "mk_extend_bit": lambda m, w, r, s: m.mk_extend_bit("x", w, 16, s),
    "gen_basic_assign src": lambda m, w, r, s: m.gen_basic_assign(r, w, s),
    "gen_basic_assign des": lambda m, w, r, s: m.gen_basic_assign(r, w, None, s),
    "gen_basic_assign des of an int": lambda m, w, r, s: m.gen_basic_assign(r, 5, None, s),
}


@pytest.mark.parametrize("call", SLICED_CALLS.values(), ids=SLICED_CALLS.keys())
@pytest.mark.parametrize("start,stop", [(1000, 1004), (0, 9), (8, 9), (7, 2**31 - 1)])
def test_a_slice_past_the_signal_is_refused_before_anything_is_made(arena, call, start, stop):
    w, r = arena.mk_wire("w", 8), arena.mk_reg("r", 8)
    with value_error(f"slice Slice {{ start: {start}, stop: {stop} }} does not fit signal of width 8"):
        call(arena, w, r, Slice(start, stop))
    assert nothing_drawn_since(arena, r)


@pytest.mark.filterwarnings("ignore:assignment source")
@pytest.mark.parametrize("call", SLICED_CALLS.values(), ids=SLICED_CALLS.keys())
@pytest.mark.parametrize("start,stop", [(0, 8), (7, 8), (2, 5), (9, 3), (-1, 100), (100, 100), (-1, -1)])
def test_a_slice_within_the_signal_or_an_invalid_one_is_taken(arena, call, start, stop):
    call(arena, arena.mk_wire("w", 8), arena.mk_reg("r", 8), Slice(start, stop))


def test_an_int_source_ignores_its_slice(arena):
    arena.gen_basic_assign(arena.mk_reg("r", 8), 5, Slice(1000, 1004))


def test_a_slice_past_the_signal_is_refused_by_the_arbiter_as_a_condition(arena):
    arb = arena.mk_arb("arb", vq.ArbSamePriPolicy.AckOne)
    w = arena.mk_wire("w", 8)
    with value_error("cond slice Slice { start: 8, stop: 9 } does not fit cond variable of width 8"):
        arena.arb_set_hold(arb, w, Slice(8, 9))


def test_an_invalid_slice_means_the_whole_signal(design):
    m = design.m
    a = design.input("a", 8)
    design.output_of(m.mk_expression("sum", LogicOp.ArithPlus, a, 1, Slice(9, 3)), "sum")
    r = design.output(m.mk_reg("r", 8), "r")
    m.gen_basic_assign(r, a, Slice(-1, 100), Slice(100, 100))
    rows = design.run(3, inputs={"a": [7, 9, 11]}, outputs=["sum", "r"])
    assert [(row["sum"], row["r"]) for row in rows] == [(8, 7), (10, 9), (12, 11)]


# ---- memory elements ----

# The arguments of mk_mem_ele after its name, from an 8-bit memory and a 2-bit address.
MEM_ELE_REFUSALS = {
    "a register as the memory": (
        lambda m, mem, addr: (m.mk_reg("reg", 8), addr, 8, True),
        "make_mem_ele: expected MEM_BLOCK, got REG"),
    "an expression as the memory": (
        lambda m, mem, addr: (m.mk_expression("x", LogicOp.ArithPlus, addr, 1), addr, 8, False),
        "make_mem_ele: expected MEM_BLOCK, got EXPR"),
    "a memory element as the memory": (
        lambda m, mem, addr: (m.mk_mem_ele("rd", mem, addr, 8, True), addr, 8, True),
        "make_mem_ele: expected MEM_BLOCK, got MEM_BLOCK_INDEXER"),
    "a memory as the index": (
        lambda m, mem, addr: (mem, mem, 8, True),
        "make_mem_ele: the index must be a signal, got MEM_BLOCK"),
    "a wider element": (
        lambda m, mem, addr: (mem, addr, 9, False),
        'make_mem_ele: bit_width 9 exceeds the word width 8 of memory "MEM_BLOCK_mem_{mem}"'),
    "a zero width first": (
        lambda m, mem, addr: (m.mk_reg("reg", 8), mem, 0, True),
        "bit_width must be positive, got 0"),
}


@pytest.mark.parametrize("args,message", MEM_ELE_REFUSALS.values(), ids=MEM_ELE_REFUSALS.keys())
def test_memory_element_refusals_abort_before_anything_is_made(arena, args, message):
    mem = arena.mk_mem_blk("mem", 8, 2)
    parts = args(arena, mem, arena.mk_wire("addr", 2))
    last = arena.mk_wire("last", 1)
    with aborts(message.format(mem=mem.global_id)):
        arena.mk_mem_ele("e", *parts)
    assert nothing_drawn_since(arena, last)


@pytest.mark.parametrize("write_width,expected", [
    (8, [(0x35, 5), (0x3A, 0xA), (0x3C, 0xC)]),
    # Only the low four bits of the word are ever written.
    (4, [(None, 5), (None, 0xA), (None, 0xC)]),
])
def test_memory_elements_read_and_write_a_whole_word_or_its_low_bits(design, write_width, expected):
    m = design.m
    mem = m.mk_mem_blk("mem", 8, 2)
    addr = m.mk_val("addr", 2, 2)
    a = design.input("a", 8)
    m.gen_basic_assign(m.mk_mem_ele("wr", mem, addr, write_width, False), a, Slice(0, write_width))
    word = m.mk_mem_ele("rd", mem, addr, 8, True)
    design.output_of(m.mk_expression("word", LogicOp.BitwiseOr, word, 0), "word")
    design.output_of(m.mk_mem_ele("rd_low", mem, addr, 4, True), "low")
    rows = design.run(3, inputs={"a": [0x35, 0x3A, 0x3C]}, outputs=["word", "low"])
    assert [(row["word"], row["low"]) for row in rows] == expected


# ---- values the design cannot hold ----


class OddAnd(int):
    def __and__(self, other):
        return len

    __rand__ = __and__


class OddIndex(int):
    def __index__(self):
        return 77


class OddInt(int):
    def __int__(self):
        raise RuntimeError("__int__ must not be called")


class OddAll(int):
    __and__ = __rand__ = OddAnd.__and__
    __index__ = OddIndex.__index__
    __int__ = OddInt.__int__

    def __lshift__(self, other):
        return "shifted"

    def __sub__(self, other):
        return None


INT_SUBCLASSES = [OddAnd, OddIndex, OddInt, OddAll]


@pytest.mark.parametrize("cls", INT_SUBCLASSES)
@pytest.mark.parametrize("width", [8, 64, 65, 200])
def test_an_int_subclass_counts_by_its_int_value(design, cls, width):
    m = design.m
    r = design.output(m.mk_reg("r", width), "r")
    m.gen_basic_assign(r, cls(5))
    a = design.input("a", width)
    design.output_of(m.mk_expression("sum", LogicOp.ArithPlus, a, cls(-1)), "sum")
    design.output_of(m.mk_expression("and", LogicOp.BitwiseAnd, cls(6), a), "band")
    rows = design.run(2, inputs={"a": [3]}, outputs=["r", "sum", "band"])
    assert rows[1] == {"r": 5, "sum": 2, "band": 2}


@pytest.mark.parametrize("cls", INT_SUBCLASSES)
def test_int_subclasses_as_widths_and_operators(arena, cls):
    a = arena.mk_wire("a", cls(8))
    assert arena.get_hw_bit_sz(a) == 8
    x = arena.mk_expression("x", cls(int(LogicOp.ArithPlus)), a, cls(3), vq.Slice(cls(0), cls(4)))
    assert arena.get_hw_bit_sz(x) == 4
    assert arena.get_hw_bit_sz(arena.mk_val("v", cls(70), cls(2**64 - 1))) == 70


@pytest.mark.parametrize("value", [True, False])
def test_a_bool_is_the_int_it_is(arena, value):
    arena.gen_basic_assign(arena.mk_reg("r", 1), value)


def test_a_component_cannot_be_its_own_reset_or_default(arena):
    r, w, v = arena.mk_reg("r", 8), arena.mk_wire("w", 8), arena.mk_val("v", 8, 1)
    with value_error("set_reg_reset: a register cannot be its own reset value"):
        arena.set_reg_reset(r, r)
    with value_error("set_wire_default: a wire cannot be its own default"):
        arena.set_wire_default(w, w)
    # Nothing changed: the first real value is still taken.
    arena.set_reg_reset(r, v)
    arena.set_wire_default(w, v)


# Every method that reads a source, with `src` in the place of the source and
# `w` a 1-bit wire elsewhere.
SOURCE_CALLS = {
    "mk_expression a": lambda m, w, src: m.mk_expression("x", LogicOp.BitwiseAnd, src, w),
    "mk_expression b": lambda m, w, src: m.mk_expression("x", LogicOp.BitwiseAnd, w, src),
    "mk_expression with an int": lambda m, w, src: m.mk_expression("x", LogicOp.ArithPlus, src, 1),
    "mk_expression_single": lambda m, w, src: m.mk_expression_single("x", LogicOp.LogicalNot, src),
    "mk_extend_bit": lambda m, w, src: m.mk_extend_bit("x", src, 4),
    "gen_basic_assign": lambda m, w, src: m.gen_basic_assign(m.mk_reg("q", 1), src),
    "set_reg_reset": lambda m, w, src: m.set_reg_reset(m.mk_reg("q", 1), src),
    "set_wire_default": lambda m, w, src: m.set_wire_default(w, src),
    "arb_set_hold": lambda m, w, src: m.arb_set_hold(m.mk_arb("arb", 0), src),
    "arb_set_reset": lambda m, w, src: m.arb_set_reset(m.mk_arb("arb", 0), src),
    "arb_set_master_ack": lambda m, w, src: m.arb_set_master_ack(m.mk_arb("arb", 0), src),
}


@pytest.mark.parametrize("call", SOURCE_CALLS.values(), ids=SOURCE_CALLS.keys())
def test_a_write_element_cannot_be_read(arena, call):
    w = arena.mk_wire("w", 1)
    mem = arena.mk_mem_blk("mem", 1, 2)
    wr = arena.mk_mem_ele("wr", mem, arena.mk_wire("addr", 2), 1, False)
    with value_error('memory element "wr" is a write port and cannot be read'):
        call(arena, w, wr)


@pytest.mark.parametrize("call", SOURCE_CALLS.values(), ids=SOURCE_CALLS.keys())
def test_a_memory_block_cannot_be_read_directly(arena, call):
    w = arena.mk_wire("w", 1)
    mem = arena.mk_mem_blk("mem", 1, 2)
    with value_error('memory block "mem" cannot be read directly; read it through a memory element'):
        call(arena, w, mem)


@pytest.mark.parametrize("src", [3, "signal"])
def test_a_read_element_cannot_be_assigned(arena, src):
    mem = arena.mk_mem_blk("mem", 8, 2)
    rd = arena.mk_mem_ele("rd", mem, arena.mk_wire("addr", 2), 8, True)
    value = arena.mk_wire("v", 8) if src == "signal" else src
    with value_error('memory element "rd" is a read port and cannot be assigned'):
        arena.gen_basic_assign(rd, value)
    assert nothing_drawn_since(arena, rd if src != "signal" else value)


def test_a_write_element_cannot_index_a_memory(arena):
    mem = arena.mk_mem_blk("mem", 8, 2)
    wr = arena.mk_mem_ele("wr", mem, arena.mk_wire("addr", 2), 2, False)
    with value_error('memory element "wr" is a write port and cannot be read'):
        arena.mk_mem_ele("e", mem, wr, 8, True)
    assert nothing_drawn_since(arena, wr)


@pytest.mark.parametrize("make", [
    lambda m, mem, addr: m.mk_mem_ele("wr", mem, addr, 8, False),
    lambda m, mem, addr: mem,
], ids=["write element", "memory block"])
def test_an_unreadable_source_is_refused_before_anything_is_made(arena, make):
    mem = arena.mk_mem_blk("mem", 8, 2)
    src = make(arena, mem, arena.mk_wire("addr", 2))
    r = arena.mk_reg("r", 8)
    with pytest.raises(ValueError):
        arena.gen_basic_assign(r, src)
    with pytest.raises(ValueError):
        arena.mk_expression("x", LogicOp.ArithPlus, src, 1)
    assert nothing_drawn_since(arena, r)

