import inspect

import pytest

import _velquin as vq
from _velquin import LogicOp


@pytest.fixture
def arena():
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.track_module_at_com_init(top)
    return m


def aborts(message):
    return pytest.raises(vq.ModelAbort, match=f"^{_re(message)}$")


def value_error(message):
    return pytest.raises(ValueError, match=f"^{_re(message)}$")


def _re(text):
    import re

    return re.escape(text)


SIGNATURES = {
    "mk_reg": "($self, name, bit_width)",
    "mk_wire": "($self, name, bit_width)",
    "mk_val": "($self, name, bit_width, init_val)",
    "mk_val_vv": "($self, name, bit_width, limbs)",
    "mk_mem_blk": "($self, name, bit_width, index_width)",
    "mk_mem_ele": "($self, name, master_mem_blk_i, index_ident, bit_width, is_read)",
    "mk_expression": "($self, name, op, a, b, a_slice=None, b_slice=None)",
    "mk_expression_single": "($self, name, op, a, a_slice=None)",
    "mk_extend_bit": "($self, name, a, c, a_slice=None)",
    "mark_as_io": "($self, hcp_i, is_input, io_name)",
    "is_marked_as_io": "($self, hcp_i)",
    "set_reg_reset": "($self, reg_i, reset_val_i)",
    "set_wire_default": "($self, wire_i, default_val_i)",
    "get_hw_bit_sz": "($self, hcp_i)",
}


@pytest.mark.parametrize("name,signature", SIGNATURES.items())
def test_text_signatures(name, signature):
    method = getattr(vq.ModelArena, name)
    assert method.__text_signature__ == signature
    inspect.signature(method)


@pytest.mark.parametrize(
    "make,hw_type,sensitive,clocked",
    [
        (lambda m: m.mk_reg("r", 8), "REG", "clocked", True),
        (lambda m: m.mk_wire("w", 8), "WIRE", "combinational", False),
        (lambda m: m.mk_val("v", 8, 255), "VAL", "read_only", False),
        (lambda m: m.mk_val_vv("vv", 8, [255]), "VAL", "read_only", False),
        (lambda m: m.mk_expression("x", LogicOp.ArithPlus, m.mk_wire("a", 8), 1), "EXPR", "read_only", False),
    ],
)
def test_kinds(arena, make, hw_type, sensitive, clocked):
    ident = make(arena)
    assert ident.hw_type == hw_type
    assert ident.sensitive_type == sensitive
    assert ident.clocked is clocked
    assert arena.get_hw_bit_sz(ident) == 8
    assert repr(ident) == f"HcpIdent(global_id={ident.global_id}, hw_type={hw_type})"


def test_memories(arena):
    blk = arena.mk_mem_blk("mem", 16, 4)
    assert blk.hw_type == "MEM_BLOCK"
    ele = arena.mk_mem_ele("rd", blk, arena.mk_wire("addr", 4), 16, True)
    assert ele.hw_type == "MEM_BLOCK_INDEXER"
    assert arena.get_hw_bit_sz(ele) == 16
    with aborts("MemBlk is not an assignment destination"):
        arena.get_hw_bit_sz(blk)


@pytest.mark.parametrize(
    "call,message",
    [
        (lambda m: m.mk_mem_blk("mem", 0, 4), "bit_width must be positive, got 0"),
        (lambda m: m.mk_mem_blk("mem", 8, 0), "index_width must be positive, got 0"),
        (lambda m: m.mk_mem_blk("mem", -2, 4), "bit_width must be positive, got -2"),
        (lambda m: m.mk_mem_ele("e", m.mk_mem_blk("mem", 8, 2), m.mk_wire("i", 2), 0, False),
         "bit_width must be positive, got 0"),
    ],
)
def test_memory_refusals_abort(arena, call, message):
    with aborts(message):
        call(arena)


def test_abort_is_not_an_exception(arena):
    try:
        arena.mk_mem_blk("mem", 0, 4)
    except Exception:  # pragma: no cover - the abort must not land here
        pytest.fail("an abort was caught as Exception")
    except BaseException as e:
        assert isinstance(e, vq.ModelAbort)


def test_zero_width_is_allowed(arena):
    for make in (arena.mk_reg, arena.mk_wire):
        assert arena.get_hw_bit_sz(make("z", 0)) == 0
    assert arena.get_hw_bit_sz(arena.mk_val("z", 0, 5)) == 0
    assert arena.get_hw_bit_sz(arena.mk_val_vv("z", 0, [5])) == 0
    assert arena.get_hw_bit_sz(arena.mk_extend_bit("z", arena.mk_wire("a", 1), 0)) == 0


@pytest.mark.parametrize(
    "call",
    [
        lambda m, a: m.mk_reg("r", -1),
        lambda m, a: m.mk_wire("w", -1),
        lambda m, a: m.mk_val("v", -1, 0),
        lambda m, a: m.mk_val_vv("v", -1, [0]),
        lambda m, a: m.mk_extend_bit("e", a, -1),
    ],
)
def test_negative_widths_are_refused_before_anything_is_made(arena, call):
    a = arena.mk_wire("a", 4)
    with value_error("bit_width must not be negative, got -1"):
        call(arena, a)
    assert arena.mk_wire("next", 1).global_id == a.global_id + 1, "no identifier number was drawn"


def test_memory_index_width_is_capped_before_anything_is_made(arena):
    a = arena.mk_wire("a", 4)
    with value_error("index_width must be at most 1024, got 1025"):
        arena.mk_mem_blk("mem", 8, 1025)
    assert arena.mk_wire("next", 1).global_id == a.global_id + 1, "no identifier number was drawn"
    assert arena.mk_mem_blk("big", 8, 1024).hw_type == "MEM_BLOCK"


def test_negative_width_message_shows_the_width(arena):
    with value_error("bit_width must not be negative, got -2147483648"):
        arena.mk_reg("r", -(2**31))


def test_integer_conversions(arena):
    assert arena.get_hw_bit_sz(arena.mk_val("v", 64, 2**64 - 1)) == 64
    with pytest.raises(OverflowError):
        arena.mk_val("v", 8, 2**64)
    with pytest.raises(OverflowError):
        arena.mk_val("v", 8, -1)
    with pytest.raises(OverflowError):
        arena.mk_reg("r", 2**31)
    with pytest.raises(TypeError):
        arena.mk_reg("r", "8")
    with pytest.raises(TypeError):
        arena.mk_reg(8, 8)


def test_val_vv_limbs(arena):
    assert arena.get_hw_bit_sz(arena.mk_val_vv("v", 130, [1, 2, 3, 4])) == 130
    assert arena.get_hw_bit_sz(arena.mk_val_vv("v", 130, [])) == 130
    with pytest.raises(TypeError):
        arena.mk_val_vv("v", 64, (1,))
    with pytest.raises(TypeError):
        arena.mk_val_vv("v", 64, ["1"])
    with pytest.raises(OverflowError):
        arena.mk_val_vv("v", 64, [-1])
    with pytest.raises(OverflowError):
        arena.mk_val_vv("v", 64, [2**64])


def test_keywords(arena):
    r = arena.mk_reg(bit_width=3, name="r")
    assert arena.get_hw_bit_sz(r) == 3
    x = arena.mk_expression(name="x", op=LogicOp.BitwiseAnd, a=r, b=r, b_slice=vq.Slice(0, 2))
    assert arena.get_hw_bit_sz(x) == 3


@pytest.mark.parametrize("op", list(LogicOp))
def test_expression_operators(arena, op):
    a = arena.mk_wire("a", 8)
    b = arena.mk_wire("b", 12)
    unary_only = {LogicOp.BitwiseInvr, LogicOp.LogicalNot}
    refused = unary_only | {LogicOp.ExtendBit, LogicOp.SliceBit, LogicOp.Assign, LogicOp.Dummy}
    one_bit = {LogicOp.LogicalAnd, LogicOp.LogicalOr} | {
        o for o in LogicOp if o.name.startswith("Relation")
    }
    if op in refused:
        with value_error(
            f"{op.name} is not a binary expression op "
            "(use mk_expression_single / mk_extend_bit / the assign path)"
        ):
            arena.mk_expression("x", op, a, b)
    else:
        assert arena.get_hw_bit_sz(arena.mk_expression("x", op, a, b)) == (1 if op in one_bit else 8)
    if op in unary_only:
        expected = 1 if op == LogicOp.LogicalNot else 8
        assert arena.get_hw_bit_sz(arena.mk_expression_single("y", op, a)) == expected
    else:
        with value_error(f"{op.name} is not a unary expression op (use mk_expression / the assign path)"):
            arena.mk_expression_single("y", op, a)


def test_operator_index_range(arena):
    a = arena.mk_wire("a", 8)
    with value_error("LogicOp index out of range: 26"):
        arena.mk_expression("x", 26, a, a)
    with value_error("LogicOp index out of range: 26"):
        arena.mk_expression_single("x", 26, a)
    assert arena.get_hw_bit_sz(arena.mk_expression("x", 17, a, a)) == 8, "plain ints are accepted"


def test_integer_operands(arena):
    w = arena.mk_wire("w", 8)
    s = arena.mk_expression("s", LogicOp.ArithPlus, 3, w)
    assert arena.get_hw_bit_sz(s) == 8
    assert s.global_id == w.global_id + 2, "the constant s_c is made first"
    wide = arena.mk_wire("wide", 200)
    for value in (-1, 2**300 + 7, -(2**199), 0, True):
        assert arena.get_hw_bit_sz(arena.mk_expression("k", LogicOp.BitwiseXor, wide, value)) == 200
    assert arena.get_hw_bit_sz(arena.mk_expression("k", LogicOp.RelationEq, w, -1)) == 1
    empty = arena.mk_wire("empty", 0)
    assert arena.get_hw_bit_sz(arena.mk_expression("k", LogicOp.BitwiseOr, 5, empty)) == 0
    with value_error("expression needs at least one signal operand, not two ints"):
        arena.mk_expression("k", LogicOp.ArithPlus, 3, 4)
    with pytest.raises(TypeError):
        arena.mk_expression("k", LogicOp.ArithPlus, w, "3")
    with pytest.raises(TypeError):
        arena.mk_expression("k", LogicOp.ArithPlus, 3.0, w)


def test_integer_operand_takes_the_full_width_of_the_other_operand(arena):
    w = arena.mk_wire("w", 16)
    x = arena.mk_expression("x", LogicOp.ArithPlus, 1, w, None, vq.Slice(0, 4))
    assert arena.get_hw_bit_sz(x) == 16, "the constant is as wide as the whole of w, not its slice"


def test_single_and_extend_need_a_signal(arena):
    with pytest.raises(TypeError):
        arena.mk_expression_single("x", LogicOp.BitwiseInvr, 3)
    with pytest.raises(TypeError):
        arena.mk_extend_bit("x", 3, 8)


@pytest.mark.parametrize("slice_args,width", [((), 16), ((6, 2), 16), ((3, 3), 16), ((-1, 4), 16), ((2, 6), 4)])
def test_operand_slices(arena, slice_args, width):
    a = arena.mk_wire("a", 16)
    s = vq.Slice(*slice_args)
    assert arena.get_hw_bit_sz(arena.mk_expression("x", LogicOp.ArithPlus, a, a, s, s)) == width
    assert arena.get_hw_bit_sz(arena.mk_expression_single("x", LogicOp.BitwiseInvr, a, s)) == width
    assert arena.get_hw_bit_sz(arena.mk_expression("x", LogicOp.ArithPlus, a, a, s)) == width


def test_extend_bit(arena):
    a = arena.mk_wire("a", 4)
    assert arena.get_hw_bit_sz(arena.mk_extend_bit("e", a, 12)) == 12
    assert arena.get_hw_bit_sz(arena.mk_extend_bit("e", a, 12, vq.Slice())) == 12
    assert arena.get_hw_bit_sz(arena.mk_extend_bit("e", a, 12, vq.Slice(0, 1))) == 12


def test_io_marks(arena):
    r = arena.mk_reg("r", 8)
    assert arena.is_marked_as_io(r) is False
    assert arena.mark_as_io(r, False, "out") is None
    assert arena.is_marked_as_io(r) is True
    arena.mark_as_io(r, True, "again")
    assert arena.is_marked_as_io(r) is True
    with pytest.raises(TypeError):
        arena.mark_as_io(r, 1, "x")


# An IO name is printed as a port name of the top module as it stands.
NOT_IDENT = "io_name must be a Verilog identifier (a letter or _, then letters, digits or _), got "
RESERVED = "io_name must not be a word the Verilog tools reserve, got "


@pytest.mark.parametrize(
    "name, message",
    [(n, NOT_IDENT) for n in ["", "1a", "a b", "a-b", "\\esc", "$a", "a$b", "PATHPULSE$a", "ä"]]
    + [(n, RESERVED) for n in ["module", "reg", "bit", "logic", "always_ff", "xor", "wreal", "bool", "auto",
                               "namespace", "uint32_t", "vector", "abort", "sc_in"]],
)
def test_io_name_must_be_a_plain_verilog_identifier(arena, name, message):
    r = arena.mk_reg("r", 8)
    with value_error(message + repr(name)):
        arena.mark_as_io(r, False, name)
    assert arena.is_marked_as_io(r) is False


def test_accepted_io_names_pass_every_tool(design):
    # Near misses of reserved words included.
    for i, name in enumerate(["a", "_x", "data_1", "Module", "bits", "reg_out", "signal", "main", "int64_t"]):
        design.output(design.counter(f"c{i}", 2), name)
    design.emit()


def test_reset_and_default(arena):
    r = arena.mk_reg("r", 8)
    w = arena.mk_wire("w", 8)
    v = arena.mk_val("v", 8, 1)
    with aborts("set_reg_reset: expected REG, got WIRE"):
        arena.set_reg_reset(w, v)
    with aborts("set_wire_default: expected WIRE, got REG"):
        arena.set_wire_default(r, v)
    assert arena.set_reg_reset(r, v) is None
    assert arena.set_wire_default(w, v) is None
    with aborts("reset_val is set already"):
        arena.set_reg_reset(r, v)
    with aborts("default_val is set already"):
        arena.set_wire_default(w, v)
    with aborts("set_reg_reset: expected REG, got VAL"):
        arena.set_reg_reset(v, v)
    arena.mk_reg("still_usable", 1)


def test_components_need_a_tracked_module():
    m = vq.ModelArena()
    with aborts("module trace stack is empty"):
        m.mk_reg("r", 8)


def test_memory_element_must_be_made_in_its_memorys_module(arena):
    # A port cannot carry the memory's array to another module.
    ram = arena.mk_module("ram")
    arena.track_module_at_com_init(ram)
    mem = arena.mk_mem_blk("mem", 8, 2)
    arena.untrack_module_at_com_init(ram)
    addr = arena.mk_wire("addr", 2)
    message = f'make_mem_ele: memory element "el" must be made in the module of its memory block "{arena.hcp_verilog_name(mem)}"'
    for is_read in (True, False):
        with aborts(message):
            arena.mk_mem_ele("el", mem, addr, 8, is_read)
    arena.track_module_at_com_init(ram)
    assert arena.get_hw_bit_sz(arena.mk_mem_ele("el", mem, addr, 8, True)) == 8
