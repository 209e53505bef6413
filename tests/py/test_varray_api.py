"""Varrays and dynamic counters from Python, without simulation: what each
method refuses and with which exception, the warnings of skipped fields, and
select functions that misbehave while a read runs."""

import re
import sys
import warnings

import pytest

import _velquin as vq
from test_flow_block_kinds import expect_abort, nothing_made

REG, WIRE = 0, 6


def exactly(message):
    return f"^{re.escape(message)}$"


@pytest.fixture
def m():
    """An arena whose top module is being described at component stage."""
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    return arena


def static(*idx):
    return [("static", [i], []) for i in idx]


# ---- making an array ----


def test_an_array_answers_its_shape_fields_and_elements(m):
    a = m.mk_varray("a", [2, 3], [("x", 4), ("y", 1)], REG)
    assert (m.varray_shape(a), m.varray_fields(a), m.varray_is_clocked(a)) == ([2, 3], [("x", 4), ("y", 1)], True)
    assert a.ccp_type == "VARRAY"
    e = m.varray_element_hcp(a, [1, 2], "y")
    assert (e.hw_type, m.get_hw_bit_sz(e), m.hcp_verilog_name(e).startswith("REG_a_E5_y_")) == ("REG", 1, True)
    w = m.mk_varray("w", [3], [("v", 2)], WIRE)
    assert not m.varray_is_clocked(w)
    assert m.varray_element_hcp(w, [2], "v").hw_type == "WIRE"


@pytest.mark.parametrize(
    "backing, message",
    [(8, "Varray backing must be HwComponentType.REG / WIRE, got VAL"), (13, "HwComponentType index out of range: 13")],
)
def test_only_registers_and_wires_back_an_array(m, backing, message):
    with pytest.raises(ValueError, match=exactly(message)):
        nothing_made(m, lambda: m.mk_varray("a", [2], [("x", 1)], backing))


@pytest.mark.parametrize(
    "shape, fields, message",
    [
        ([], [("x", 1)], "Varray 'a': shape must have at least one dimension"),
        ([2, 0], [("x", 1)], "Varray 'a': every dimension must be positive"),
        ([2], [("x", 0)], "VarrayType: field 'x' width must be positive, got 0"),
        ([2], [], "Varray 'a': element must have at least one field"),
        ([2**32, 2**32], [("x", 1)], "Varray 'a': element count overflows"),
        ([2**62, 4], [("x", 1)], "Varray 'a': element count overflows"),
        ([2**31, 2], [("x", 1), ("y", 1)], "Varray 'a': element count overflows"),
    ],
    ids=["no dimension", "empty dimension", "empty field", "no field", "wrapped shape", "wide shape", "wide record"],
)
def test_a_shape_or_record_the_model_refuses(m, capfd, shape, fields, message):
    expect_abort(capfd, lambda: nothing_made(m, lambda: m.mk_varray("a", shape, fields, REG)), message)


@pytest.mark.parametrize(
    "coord, field, message",
    [
        ([1], "x", "a Varray coordinate must name every dimension: got 1 for a 2-D Varray"),
        ([1, 3], "x", "index 3 out of bounds for dimension 1 of size 3"),
        ([0, 0], "z", "Varray has no field 'z' (fields: x, y)"),
    ],
)
def test_an_element_outside_the_array_is_a_value_error(m, coord, field, message):
    a = m.mk_varray("a", [2, 3], [("x", 4), ("y", 1)], REG)
    with pytest.raises(ValueError, match=exactly(message)):
        m.varray_element_hcp(a, coord, field)


# ---- kinds ----


def test_every_method_checks_the_kind_of_its_complex_component(m, capfd):
    arr = m.mk_varray("a", [2], [("x", 4)], REG)
    arb = m.mk_arb("arb", vq.ArbSamePriPolicy.AckOne)
    cnt = m.mk_dyn_counter("c", 4)
    sig = m.mk_wire("s", 4)
    calls = {
        "varray_shape": lambda c: m.varray_shape(c),
        "varray_fields": lambda c: m.varray_fields(c),
        "varray_is_clocked": lambda c: m.varray_is_clocked(c),
        "varray_element_hcp": lambda c: m.varray_element_hcp(c, [0], "x"),
        "varray_read_field_hcp": lambda c: m.varray_read_field_hcp(c, static(0), [None], "x"),
        "varray_assign_hcps": lambda c: m.varray_assign_hcps(c, static(0), [("x", 1)], True),
        "varray_reset_field": lambda c: m.varray_reset_field(c, "x", 0),
    }
    for method, call in calls.items():
        for wrong in (arb, cnt):
            expect_abort(capfd, lambda: call(wrong), f"{method}: ccp must be a Varray")
    for dst, src in ((cnt, arr), (arr, arb)):
        expect_abort(
            capfd,
            lambda: m.varray_assign_v2v(dst, static(0), src, static(0), [None], True),
            "varray_assign_v2v: ccp must be a Varray",
        )
    counter_calls = {
        "dyn_counter_add": lambda c: m.dyn_counter_add(c, sig),
        "dyn_counter_update": lambda c: m.dyn_counter_update(c),
        "dyn_counter_get_now": lambda c: m.dyn_counter_get_now(c),
        "dyn_counter_get_reg": lambda c: m.dyn_counter_get_reg(c),
    }
    for method, call in counter_calls.items():
        for wrong in (arb, arr):
            expect_abort(capfd, lambda: call(wrong), f"{method}: ccp must be a DynCounter")
    # The arrays and counters are intact.
    assert m.varray_shape(arr) == [2]
    assert m.dyn_counter_get_now(cnt).global_id == m.dyn_counter_get_reg(cnt).global_id


# ---- selectors ----


@pytest.mark.parametrize(
    "selector, kind",
    [
        (("dyn", [], ["a", "b"]), "dyn"),
        (("Static", [1], []), "Static"),
        (("static", [], []), "static"),
        (("static", [0, 1], []), "static"),
        (("static", [0], ["a"]), "static"),
        (("cus", [], []), "cus"),
        (("reduce", [0], []), "reduce"),
        (("dyn", [], []), "dyn"),
        (("mux", [], []), "mux"),
    ],
)
def test_a_malformed_selector_is_refused_before_the_model_changes(m, selector, kind):
    a = m.mk_varray("a", [4], [("x", 4)], REG)
    sigs = {"a": m.mk_wire("sa", 2), "b": m.mk_wire("sb", 2)}
    sel = [(selector[0], selector[1], [sigs[s] for s in selector[2]])]
    with pytest.raises(ValueError, match=exactly(f"malformed Varray index selector of kind '{kind}'")):
        nothing_made(m, lambda: m.varray_read_field_hcp(a, sel, [None], "x"))


def test_a_selector_must_be_a_triple(m):
    a = m.mk_varray("a", [4], [("x", 4)], REG)
    with pytest.raises(TypeError, match="sel"):
        m.varray_read_field_hcp(a, [("static", [1])], [None], "x")
    with pytest.raises(TypeError, match="fns"):
        m.varray_read_field_hcp(a, static(1), [5], "x")


@pytest.mark.parametrize(
    "make_sel, field, message",
    [
        (lambda m: static(0), "x", "a Varray selection must index every dimension: got 1 indices for a 2-D Varray"),
        (lambda m: static(3, 0), "x", "index 3 out of bounds for dimension 0 of size 3"),
        (lambda m: static(0, 0), "z", "Varray has no field 'z'"),
        (lambda m: [("dyn", [], [m.mk_wire("i", 1)])] + static(0), "x",
         "dynamic index for dim 0 needs >= 2 bits to address 3 elements, got 1"),
        (lambda m: static(0) + [("cus", [], [m.mk_wire("e", 1)] * 2)], "x",
         "a custom write-enable index cannot select a read; on the read side a custom fn is a reduce select "
         "(fn(a, b, level) -> pick-a)"),
        (lambda m: [("reduce", [], [])] + static(0), "x", "Varray reduce: dimension 0 has no select fn"),
    ],
    ids=["count", "bounds", "field", "narrow dyn", "cus on read", "reduce without fn"],
)
def test_a_read_the_array_cannot_serve_is_a_value_error(m, make_sel, field, message):
    a = m.mk_varray("a", [3, 2], [("x", 4)], REG)
    with pytest.raises(ValueError, match=exactly(message)):
        m.varray_read_field_hcp(a, make_sel(m), [None, None], field)
    assert m.varray_shape(a) == [3, 2]


# ---- writes ----


@pytest.mark.parametrize(
    "backing, make_sel, clocked, exc, message",
    [
        (WIRE, lambda m: static(0), True, TypeError, "`|=` (clocked assign) requires a reg-backed Varray"),
        (REG, lambda m: static(0), False, TypeError, "`*=` (combinational assign) requires a wire-backed Varray"),
        (WIRE, lambda m: [("dyn", [], [m.mk_wire("i", 2)])], False, TypeError,
         "a dynamic (signal / custom-fn indexed) Varray write requires a reg-backed Varray; a wire cannot hold its "
         "non-selected elements"),
        (REG, lambda m: [("reduce", [], [])], True, TypeError,
         "a reduce (read-side custom) index cannot be a write destination; on the write side a custom fn is a "
         "per-index enable (fn(i) -> 1-bit)"),
        (REG, lambda m: [("cus", [], [m.mk_wire("e", 1)])], True, ValueError,
         "custom write index for dimension 0 needs one enable bit per index (3), got 1"),
        (REG, lambda m: [("dyn", [], [m.mk_wire("i", 1)])], True, ValueError,
         "dynamic index for dim 0 needs >= 2 bits to address 3 elements, got 1"),
        (REG, lambda m: static(3), True, ValueError, "index 3 out of bounds for dimension 0 of size 3"),
    ],
    ids=["clocked wire", "combinational reg", "dynamic wire", "reduce", "cus count", "narrow dyn", "bounds"],
)
def test_a_write_the_array_refuses(m, backing, make_sel, clocked, exc, message):
    a = m.mk_varray("a", [3], [("x", 4)], backing)
    sel = make_sel(m)
    with pytest.raises(exc, match=exactly(message)):
        m.varray_assign_hcps(a, sel, [("x", 1)], clocked)
    b = m.mk_varray("b", [3], [("x", 4)], REG)
    with pytest.raises(exc, match=exactly(message)):
        m.varray_assign_v2v(a, sel, b, static(0), [None], clocked)


def test_sources_are_matched_to_fields_by_name(m):
    two = m.mk_varray("two", [2], [("x", 4), ("y", 4)], REG)
    one = m.mk_varray("one", [2], [("v", 6)], REG)
    with pytest.raises(TypeError, match=exactly(
            "a bare scalar source can only drive a single-field Varray; use a {field_name: source} mapping")):
        m.varray_assign_hcps(two, static(0), [(None, 5)], True)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(ValueError, match=exactly("Varray assignment: no source matched any field")):
            m.varray_assign_hcps(two, static(0), [("p", 1), ("q", m.mk_wire("w", 4))], True)
        m.varray_assign_hcps(one, static(1), [(None, 5)], True)
    with pytest.warns(UserWarning) as caught:
        m.varray_assign_hcps(two, static(1), [("mode", 1), ("y", 2), ("tag", 3)], True)
    assert [str(w.message) for w in caught] == [
        'varray assign: skipped sources with no matching field: ["mode", "tag"]']


def test_an_integer_source_becomes_a_constant_as_wide_as_its_field(m, tmp_path):
    one = m.mk_varray("one", [2], [("v", 6)], REG)
    m.varray_assign_hcps(one, static(1), [(None, 5)], True)
    m.build_flow()
    vq.BackendVerilog(m).emit(str(tmp_path), "top")
    top_verilog = (tmp_path / "top.v").read_text()
    assert re.search(r"VAL_vconst_c_\d+", top_verilog)
    assert re.search(r"wire \[5:0\]  VAL_vconst_c_\d+ = 6.h5;", top_verilog), top_verilog


def test_an_array_copy_reports_the_destination_fields_it_skipped(m):
    src = m.mk_varray("src", [2], [("a", 4), ("b", 2), ("c", 3)], REG)
    dst = m.mk_varray("dst", [2], [("a", 4), ("b", 3), ("d", 1)], REG)
    with pytest.warns(UserWarning) as caught:
        m.varray_assign_v2v(dst, static(0), src, static(1), [None], True)
    assert [str(w.message) for w in caught] == [
        'varray-to-varray assign: skipped destination fields with no name+width match: ["b", "d"]']
    other = m.mk_varray("other", [2], [("z", 4)], REG)
    with pytest.raises(ValueError, match=exactly(
            "Varray assignment: no destination field matches a source field by name+width")):
        m.varray_assign_v2v(other, static(0), src, static(1), [None], True)
    # An array may be copied into itself.
    m.varray_assign_v2v(src, static(0), src, static(1), [None], True)
    assert m.varray_shape(src) == [2]


# ---- resets ----


def test_field_resets(m, capfd):
    w = m.mk_varray("w", [2], [("x", 4)], WIRE)
    with pytest.raises(TypeError, match=exactly(
            "reset(...) requires a reg-backed Varray (a wire has no state to reset; use default(...))")):
        m.varray_reset_field(w, "x", 0)
    r = m.mk_varray("r", [2], [("x", 4), ("y", 2)], REG)
    with pytest.raises(ValueError, match=exactly("Varray has no field 'z' (fields: x, y)")):
        m.varray_reset_field(r, "z", 0)
    with pytest.raises(ValueError, match="cannot be its own reset value"):
        m.varray_reset_field(r, "y", m.varray_element_hcp(r, [1], "y"))
    m.varray_reset_field(r, "x", 3)
    expect_abort(capfd, lambda: m.varray_reset_field(r, "x", 1), "reset_val is set already")


# ---- dynamic counter ----


def test_counter_arguments(m):
    with pytest.raises(ValueError, match=exactly("counter width must be >= 1, got 0")):
        nothing_made(m, lambda: m.mk_dyn_counter("c", 0))
    c = m.mk_dyn_counter("c", 8)
    reg = m.dyn_counter_get_reg(c)
    assert (reg.hw_type, m.get_hw_bit_sz(reg), m.dyn_counter_get_now(c).global_id) == ("REG", 8, reg.global_id)
    with pytest.raises(ValueError, match=exactly("DynCounter update: nothing to commit — call add() first")):
        m.dyn_counter_update(c)
    addend = m.mk_wire("a", 8)
    wide = m.mk_wire("e2", 2)
    with pytest.raises(ValueError, match=r"^cond must be 1-bit, got 2"):
        nothing_made(m, lambda: m.dyn_counter_add(c, addend, None, wide))
    with pytest.raises(ValueError, match=exactly("cond slice Slice { start: 1, stop: 3 } does not fit cond variable of "
                                                 "width 2")):
        m.dyn_counter_add(c, addend, None, wide, vq.Slice(1, 3))
    with pytest.raises(ValueError, match=exactly("slice Slice { start: 6, stop: 10 } does not fit signal of width 8")):
        nothing_made(m, lambda: m.dyn_counter_add(c, addend, vq.Slice(6, 10)))
    now = m.dyn_counter_add(c, addend, vq.Slice(0, 4), wide, vq.Slice(1, 2))
    assert now.hw_type == "WIRE" and m.dyn_counter_get_now(c).global_id == now.global_id
    m.dyn_counter_update(c)
    assert m.dyn_counter_get_now(c).global_id == reg.global_id
    with pytest.raises(ValueError, match="nothing to commit"):
        m.dyn_counter_update(c)


def test_a_commit_refused_by_the_model_keeps_the_pending_sum(capfd):
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.track_module_at_com_init(top)
    c = m.mk_dyn_counter("c", 4)
    pending = m.dyn_counter_add(c, m.mk_wire("a", 4))
    with pytest.raises(vq.ModelAbort):
        m.dyn_counter_update(c)
    capfd.readouterr()
    assert m.dyn_counter_get_now(c).global_id == pending.global_id
    m.set_top_module(top)
    m.dyn_counter_update(c)
    assert m.dyn_counter_get_now(c).global_id == m.dyn_counter_get_reg(c).global_id


# ---- select functions ----


def max_of_x(m):
    def select(a_fields, a_idx, b_fields, b_idx, level):
        a, b = dict(a_fields), dict(b_fields)
        return m.mk_expression("ge", vq.LogicOp.RelationGeq, a["x"], b["x"]), []
    return select


def raising(m):
    def select(*args):
        raise KeyError("from the select fn")
    return select


def wrong_shape(m):
    return lambda *args: "not a pair"


def wide_pick(m):
    return lambda *args: (m.mk_wire("wide", 2), [])


def makes_an_array(m):
    def select(a_fields, a_idx, b_fields, b_idx, level):
        m.mk_varray("inner", [2], [("q", 1)], REG)
        return max_of_x(m)(a_fields, a_idx, b_fields, b_idx, level)
    return select


def reads_another(m, other):
    def select(a_fields, a_idx, b_fields, b_idx, level):
        m.varray_read_field_hcp(other, static(1), [None], "x")
        return max_of_x(m)(a_fields, a_idx, b_fields, b_idx, level)
    return select


def uses_itself(m, arr):
    return lambda *args: m.varray_shape(arr)


def builds(m):
    return lambda *args: m.build_flow()


def emits(m):
    return lambda *args: vq.BackendVerilog(m)


def bad_extra(m):
    return lambda *args: (m.mk_wire("p", 1), [("x", 3)])


SELECT_FNS = {
    "comparison": (max_of_x, None, None),
    "new array": (makes_an_array, None, None),
    "reads another array": (reads_another, None, None),
    "raises": (raising, KeyError, "from the select fn"),
    "wrong shape": (wrong_shape, TypeError, "select fn"),
    "wide pick": (wide_pick, ValueError, "the select fn must return a 1-bit pick signal, got 2 bits"),
    "bad extra": (bad_extra, TypeError, "HcpIdent"),
    "uses the array being read": (uses_itself, vq.ModelAbort,
                                  "Varray 'a' is in use by a running read or write; a select function must not use it"),
    "build_flow": (builds, vq.ModelAbort, "ModelArena is inside a Varray read"),
    "BackendVerilog": (emits, vq.ModelAbort, "ModelArena is inside a Varray read"),
}


@pytest.mark.parametrize("case", SELECT_FNS, ids=list(SELECT_FNS))
@pytest.mark.parametrize("method", ["read", "copy"])
def test_a_select_function_may_use_the_arena_and_the_array_always_comes_back(m, capfd, case, method):
    make, exc, text = SELECT_FNS[case]
    arr = m.mk_varray("a", [3], [("x", 4), ("y", 2)], REG)
    other = m.mk_varray("b", [2], [("x", 4)], REG)
    dst = m.mk_varray("d", [1], [("x", 4)], REG)
    fn = make(m, other) if case == "reads another array" else make(m, arr) if case == "uses the array being read" \
        else make(m)
    fns = [fn]

    def call():
        if method == "read":
            return m.varray_read_field_hcp(arr, [("reduce", [], [])], fns, "x")
        return m.varray_assign_v2v(dst, static(0), arr, [("reduce", [], [])], fns, True)

    def once():
        if exc is None:
            return call()
        with pytest.raises(exc, match=re.escape(text)):
            call()

    once()
    capfd.readouterr()
    before = (sys.getrefcount(fn), sys.getrefcount(fns))
    for _ in range(1000 if case in ("raises", "wrong shape", "comparison") else 20):
        result = once()
    capfd.readouterr()
    assert (sys.getrefcount(fn), sys.getrefcount(fns)) == before
    if result is not None:
        assert sys.getrefcount(result) == 2
    # The array is back in its store and the arena goes on working.
    assert m.varray_shape(arr) == [3]
    assert m.varray_read_field_hcp(arr, [("reduce", [], [])], [max_of_x(m)], "x").hw_type == "WIRE"
    assert m.varray_read_field_hcp(arr, static(2), [None], "y").global_id == m.varray_element_hcp(arr, [2], "y").global_id


def test_a_reduction_reports_the_indices_and_takes_extra_fields(m):
    arr = m.mk_varray("a", [3], [("x", 4)], REG)
    seen = []

    def select(a_fields, a_idx, b_fields, b_idx, level):
        seen.append(([f for f, _ in a_fields], a_idx, b_idx, level))
        a, b = dict(a_fields), dict(b_fields)
        pick = m.mk_expression("ge", vq.LogicOp.RelationGeq, a["x"], b["x"])
        idx = m.mk_wire(f"idx{len(seen)}", 2)
        return pick, [("idx", idx)]

    got = m.varray_read_field_hcp(arr, [("reduce", [], [])], [select], "x")
    assert got.hw_type == "WIRE"
    assert seen == [(["x"], [0], [1], 0), (["x", "idx"], [0, 1], [2], 1)]
