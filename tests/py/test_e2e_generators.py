"""The combinational generators (mux, any-of, sum count, rotations), simulated
on seeded random inputs against Python reference models, and their Python
surface: messages as ValueError, None where nothing is made."""

import random
import re
import warnings

import pytest

import _velquin as vq

WIDTHS = [1, 2, 8, 63, 64, 65, 130]
VECTORS = 12


def vectors(rng, width, n=VECTORS):
    """Edge values first, then random ones."""
    edge = [0, 2**width - 1, 1 % 2**width, 2 ** (width - 1)]
    return (edge + [rng.getrandbits(width) for _ in range(n)])[:n]


def rotl(x, k, h):
    x &= 2**h - 1
    k %= h
    return ((x << k) | (x >> (h - k))) & (2**h - 1)


# (direction, amount, width given or None, low bit of the slice or None): amounts
# negative, 0, past the width and extreme; rotations over fewer bits than the range.
ROTATIONS = [
    ("left", 3, None, None), ("right", 3, None, None), ("left", -1, None, None), ("right", -5, None, None),
    ("left", 1000, None, None), ("right", 2**63 - 1, None, None), ("right", -(2**63), None, None),
    ("left", -(2**63), None, None), ("left", 5, "half", None), ("right", 2, "half", None), ("left", 1, None, 1),
    ("right", 3, "half", 1),
]


@pytest.mark.parametrize("width", WIDTHS)
def test_rotations_match_the_reference(design, width):
    m = design.m
    rng = random.Random(width)
    x = design.input("x", width)
    outs = {}
    for j, (direction, amount, w, low) in enumerate(ROTATIONS):
        if low is not None and width - low < 1:
            continue
        span = width - (low or 0)
        h = max(1, span // 2) if w == "half" else span
        sl = vq.Slice() if low is None else vq.Slice(start=low, stop=width)
        rot = getattr(m, f"gen_rotate_{direction}")(f"r{j}", x, sl, amount, None if w is None else h)
        k = amount % h if direction == "left" else (-amount) % h
        if k == 0:
            assert rot is None
            continue
        outs[f"y{j}"] = (k, h, low or 0)
        design.output_of(rot, f"y{j}")
    if not outs:
        pytest.skip("every rotation of a 1-bit signal is by 0")
    xs = vectors(rng, width)
    rows = design.run(len(xs), inputs={"x": xs}, outputs=list(outs))
    for x_val, row in zip(xs, rows):
        assert row == {name: rotl(x_val >> low, k, h) for name, (k, h, low) in outs.items()}


@pytest.mark.parametrize("width", WIDTHS)
def test_sum_count_and_any_of_match_the_reference(design, width):
    m = design.m
    rng = random.Random(1000 + width)
    term_widths = [1, 1, width, max(1, width - 1), 3, 1, 2, width, 1]
    ins = [design.input(f"t{i}", w) for i, w in enumerate(term_widths)]
    # A slice reads its bits; an empty slice reads the whole signal.
    terms = [(s, vq.Slice()) for s in ins]
    terms[4] = (ins[4], vq.Slice(start=1, stop=3))
    total = m.gen_sum_cnt("sum", terms)
    narrow = m.gen_sum_cnt("narrow", terms, 2)
    sum_width = m.get_hw_bit_sz(total)
    design.output_of(total, "sum")
    design.output_of(narrow, "narrow")
    for n in range(0, 10):
        got = m.gen_any_of(f"any{n}", terms[:n])
        if n == 1:
            assert got is None
            continue
        design.output_of(got, f"any{n}")
    stimulus = {f"t{i}": vectors(rng, w) for i, w in enumerate(term_widths)}
    any_outs = [f"any{n}" for n in range(10) if n != 1]
    rows = design.run(VECTORS, inputs=stimulus, outputs=["sum", "narrow", *any_outs])
    for k, row in enumerate(rows):
        vals = [stimulus[f"t{i}"][k] for i in range(len(term_widths))]
        vals[4] = (vals[4] >> 1) & 3
        assert row["sum"] == sum(vals) % 2**sum_width
        assert row["narrow"] == sum(vals) % 4
        for n in (0, 2, 3, 4, 5, 6, 7, 8, 9):
            assert row[f"any{n}"] == int(any(vals[:n]))


@pytest.mark.parametrize("width", [1, 8, 64, 130])
def test_mux_matches_the_reference(design, width):
    m = design.m
    rng = random.Random(2000 + width)
    c = design.input("c", 4)
    t = design.input("t", width)
    f = design.input("f", width + 3)
    # Branches of other widths warn; that is not what is measured here.
    with design.flow(), warnings.catch_warnings():
        warnings.simplefilter("ignore")
        both = m.gen_mux("both", c, vq.Slice(start=2, stop=3), t, f)  # the false branch is truncated
        ints = m.gen_mux("ints", c, vq.Slice(start=0, stop=1), 5, 2**width - 1, width=width)
        sliced = m.gen_mux("sliced", c, vq.Slice(start=1, stop=2), t, f, false_slice=vq.Slice(start=2, stop=3),
                           width=width + 1)
    design.output(both, "both")
    design.output(ints, "ints")
    design.output(sliced, "sliced")
    stimulus = {"c": vectors(rng, 4), "t": vectors(rng, width), "f": vectors(rng, width + 3)}
    rows = design.run(VECTORS, inputs=stimulus, outputs=["both", "ints", "sliced"])
    mask = 2**width - 1
    for k, row in enumerate(rows):
        cv, tv, fv = stimulus["c"][k], stimulus["t"][k], stimulus["f"][k]
        assert row["both"] == (tv if cv >> 2 & 1 else fv & mask)
        assert row["ints"] == ((5 & mask) if cv & 1 else mask)
        assert row["sliced"] == (tv if cv >> 1 & 1 else (fv >> 2) & 1)


def test_mux_warns_once_for_the_adapted_branch(design):
    m = design.m
    c = design.input("c", 1)
    wide, narrow = design.input("w", 8), design.input("n", 4)
    with design.flow(), pytest.warns(UserWarning) as record:
        m.gen_mux("mx", c, vq.Slice(), wide, narrow)
    assert len(record) == 1
    assert re.fullmatch(r"assignment source \(4 bits\) is narrower than destination '\w*mx\w*' \(8 bits\); "
                        r"zero-extended \(unsigned\) to fit", str(record[0].message))


# (call, message): every refusal makes nothing.
REFUSALS = {
    "mux with int branches only": (
        lambda m, s: m.gen_mux("m", s["c1"], vq.Slice(), 1, 0),
        "cannot infer a width from int operands alone — pass width=<bits> (an int literal is sized by whatever it is "
        "used with)"),
    "mux width from an empty slice": (
        lambda m, s: m.gen_mux("m", s["c1"], vq.Slice(), s["x"], 0, true_slice=vq.Slice()),
        "mux needs a width >= 1, got 0"),
    "mux width 0 with int branches": (
        lambda m, s: m.gen_mux("m", s["c1"], vq.Slice(), 1, 0, width=0), "mux needs a width >= 1, got 0"),
    "mux wide condition": (
        lambda m, s: m.gen_mux("m", s["c4"], vq.Slice(start=2, stop=4), s["x"], 0),
        "cond must be 1-bit, got 2 (slice the cond variable down to one bit)"),
    "mux condition slice past it": (
        lambda m, s: m.gen_mux("m", s["c4"], vq.Slice(start=3, stop=6), s["x"], 0),
        "cond slice Slice { start: 3, stop: 6 } does not fit cond variable of width 4"),
    "mux branch slice past it": (
        lambda m, s: m.gen_mux("m", s["c1"], vq.Slice(), s["x"], 0, true_slice=vq.Slice(start=4, stop=9)),
        "slice Slice { start: 4, stop: 9 } does not fit signal of width 8"),
    "sum count of nothing": (lambda m, s: m.gen_sum_cnt("s", []), "sum_cnt of no signals has no width — pass at least one"),
    "sum count width 0": (
        lambda m, s: m.gen_sum_cnt("s", [(s["x"], vq.Slice())], 0), "sum_cnt needs a width >= 1, got 0"),
    "sum count term past its signal": (
        lambda m, s: m.gen_sum_cnt("s", [(s["x"], vq.Slice(start=6, stop=10))]),
        "slice Slice { start: 6, stop: 10 } does not fit signal of width 8"),
    "any-of term past its signal": (
        lambda m, s: m.gen_any_of("a", [(s["x"], vq.Slice()), (s["x"], vq.Slice(start=8, stop=9))]),
        "slice Slice { start: 8, stop: 9 } does not fit signal of width 8"),
    "rotation width 0": (
        lambda m, s: m.gen_rotate_left("r", s["x"], vq.Slice(), 1, 0), "rotate_left needs a width >= 1, got 0"),
    "rotation wider than its range": (
        lambda m, s: m.gen_rotate_right("r", s["x"], vq.Slice(start=2, stop=4), 1, 3),
        "rotate_right width 3 exceeds the signal's 2 bits — a rotate is only a rotate over bits that are there"),
    "rotation of a slice past its signal": (
        lambda m, s: m.gen_rotate_left("r", s["x"], vq.Slice(start=7, stop=9), 1),
        "slice Slice { start: 7, stop: 9 } does not fit signal of width 8"),
}


@pytest.mark.parametrize("call, message", REFUSALS.values(), ids=REFUSALS.keys())
def test_refusals_make_nothing(call, message):
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_flow_init(top)
    sigs = {"c1": m.mk_wire("c1", 1), "c4": m.mk_wire("c4", 4), "x": m.mk_wire("x", 8)}
    before = m.mk_wire("probe", 1).global_id
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        call(m, sigs)
    # No identifier number was drawn: nothing was made.
    assert m.mk_wire("probe", 1).global_id == before + 1
