"""Varrays and the dynamic counter, emitted, simulated cycle by cycle and
compared with Python references on seeded random inputs: reads (static, dyn
and reduce selectors mixed), writes with decoded enables, array-to-array
copies, field resets and counters.

Row k holds the outputs just after rising edge k, which sees the inputs' k-th
values; "mrst" is 1 in row 0 unless a case drives it."""

import itertools
import random
from contextlib import contextmanager, nullcontext

import pytest

import _velquin as vq
from timeline import timeline

REG, WIRE = int(vq.HwComponentType.REG), int(vq.HwComponentType.WIRE)
FIELDS = [("a", 4), ("b", 3)]


def sel_bits(n):
    """Select bits of a dimension of n elements."""
    return max(1, (n - 1).bit_length())


def mux_pick(n, x):
    """The element a dyn read over n elements returns for index x: one tree level
    per bit of x, lowest bit first, a 0 bit taking the lower node of each pair and
    an odd last node going on unchanged."""
    nodes, level = list(range(n)), 0
    while len(nodes) > 1:
        right = (x >> level) & 1
        nodes = [nodes[i + right] if i + 1 < len(nodes) else nodes[i] for i in range(0, len(nodes), 2)]
        level += 1
    return nodes[0]


def coords(shape):
    return list(itertools.product(*(range(n) for n in shape)))


def flat(shape, coord):
    e = 0
    for n, c in zip(shape, coord):
        e = e * n + c
    return e


def static(i):
    return ("static", [i], [])


def dyn(x):
    return ("dyn", [], [x])


def cus(enables):
    return ("cus", [], enables)


REDUCE = ("reduce", [], [])


@contextmanager
def manual_priority(m, priority):
    """The priority mode belongs to the thread, not to the arena: put it back for the next test."""
    m.set_asm_pri_to_manual(priority)
    try:
        yield
    finally:
        m.set_asm_pri_to_auto()


def drive_elements(design, arr, shape, fields):
    """Load every element field from an input of its own with a static write: a
    combinational one into a wire-backed array, a clocked one into a reg-backed
    array. Returns {input name: (flat element, field)}."""
    m = design.m
    clocked = m.varray_is_clocked(arr)
    inputs = {}
    for c in coords(shape):
        e = flat(shape, c)
        sources = []
        for f, w in fields:
            sources.append((f, design.input(f"{f}{e}", w)))
            inputs[f"{f}{e}"] = (e, f)
        m.varray_assign_hcps(arr, [static(i) for i in c], sources, clocked)
    return inputs


def random_elements(rng, inputs, fields, cycles):
    widths = dict(fields)
    return {name: [rng.getrandbits(widths[f]) for _ in range(cycles)] for name, (_, f) in inputs.items()}


# ---- reads ----

# Selector patterns, one token per dimension: an int is a static index, "dyn" an
# index input of exactly the select bits, "dyn+" one two bits wider (the read
# does not look at the bits above). The last column is the manual priority the
# reads are described under, None for the automatic one.
READS = {
    "2-D wire": ([3, 5], WIRE, [("dyn", "dyn"), (2, "dyn"), ("dyn", 4), ("dyn+", "dyn+"), (0, 3)], None),
    "2-D reg": ([3, 5], REG, [("dyn", "dyn"), (1, "dyn+"), ("dyn", 0)], None),
    "2-D, six rows": ([6, 3], WIRE, [("dyn", "dyn"), ("dyn+", 2)], None),
    "3-D wire": ([2, 3, 3], WIRE, [("dyn", "dyn", "dyn"), (1, "dyn", 0), ("dyn", 2, "dyn+")], None),
    "3-D reg": ([2, 3, 3], REG, [("dyn", "dyn", "dyn"), ("dyn+", 1, "dyn")], None),
    # The read multiplexers still beat the wire default.
    "3-D reg, manual priority 0": ([2, 3, 3], REG, [("dyn", "dyn", "dyn")], 0),
}


@pytest.mark.parametrize("shape, backing, patterns, priority", READS.values(), ids=READS.keys())
def test_static_and_dyn_reads_match_the_reference(design, shape, backing, patterns, priority):
    m = design.m
    rng = random.Random(repr(shape) + str(backing))
    cycles = 48
    arr = m.mk_varray("arr", shape, FIELDS, backing)
    elements = drive_elements(design, arr, shape, FIELDS)
    stimulus = random_elements(rng, elements, FIELDS, cycles)
    reads = {}  # output name -> (field, per-dimension static index or index input name)
    for r, pattern in enumerate(patterns):
        sel, dims = [], []
        for d, (token, n) in enumerate(zip(pattern, shape)):
            if isinstance(token, int):
                sel.append(static(token))
                dims.append(token)
                continue
            width = sel_bits(n) + 2 * (token == "dyn+")
            name = f"i{r}_{d}"
            sel.append(dyn(design.input(name, width)))
            # Every index first, then random ones, beyond the last element too.
            stimulus[name] = [k % 2**width for k in range(2**width)] + [rng.getrandbits(width) for _ in range(cycles)]
            dims.append(name)
        for f, _ in FIELDS:
            with nullcontext() if priority is None else manual_priority(m, priority):
                read = m.varray_read_field_hcp(arr, sel, [None] * len(shape), f)
            design.output_of(read, f"r{r}{f}")
            reads[f"r{r}{f}"] = (f, dims)
    rows = design.run(cycles, inputs=stimulus, outputs=list(reads))
    for k, row in enumerate(rows):
        value = {(e, f): stimulus[name][k] for name, (e, f) in elements.items()}
        expected = {}
        for out, (f, dims) in reads.items():
            c = [d if isinstance(d, int) else mux_pick(n, stimulus[d][k]) for d, n in zip(dims, shape)]
            expected[out] = value[(flat(shape, c), f)]
        assert row == expected, f"row {k}"


def argmax_select(m, dim, width):
    """A reduce select: the candidate with the larger "a" wins, a tie goes to the
    lower indices; the winner's index in `dim` replaces the field "i{dim}"."""
    key = f"i{dim}"

    def index_of(fields, indices):
        # A node of one element still carries the element's own field: its index is a constant.
        return dict(fields)[key] if len(indices) > 1 else m.mk_val(f"{key}_leaf", width, indices[0])

    def select(a_fields, a_indices, b_fields, b_indices, level):
        pick = m.mk_expression(f"{key}_ge", vq.LogicOp.RelationGeq, dict(a_fields)["a"], dict(b_fields)["a"])
        drop = m.mk_expression_single(f"{key}_lt", vq.LogicOp.BitwiseInvr, pick)
        from_a = m.mk_expression(f"{key}_fa", vq.LogicOp.ArithMul, index_of(a_fields, a_indices), pick)
        from_b = m.mk_expression(f"{key}_fb", vq.LogicOp.ArithMul, index_of(b_fields, b_indices), drop)
        return pick, [(key, m.mk_expression(f"{key}_w", vq.LogicOp.BitwiseOr, from_a, from_b))]

    return select


# Patterns: "reduce" for a reduced dimension, "dyn" for an index input, an int for a static index.
REDUCES = {
    "2-D wire, a row": ([3, 5], WIRE, ("dyn", "reduce")),
    "2-D wire, a column": ([3, 5], WIRE, ("reduce", 2)),
    "3-D reg, two dimensions": ([2, 3, 3], REG, ("reduce", "reduce", "dyn")),
}


@pytest.mark.parametrize("shape, backing, pattern", REDUCES.values(), ids=REDUCES.keys())
def test_reduce_reads_find_the_maximum_and_its_index(design, shape, backing, pattern):
    m = design.m
    rng = random.Random(repr(shape) + repr(pattern))
    cycles = 40
    reduced = [d for d, token in enumerate(pattern) if token == "reduce"]
    # The index of the maximum is read by name: a field of the array that the select replaces.
    fields = FIELDS + [(f"i{d}", sel_bits(shape[d])) for d in reduced]
    arr = m.mk_varray("arr", shape, fields, backing)
    elements = drive_elements(design, arr, shape, fields)
    stimulus = random_elements(rng, elements, fields, cycles)
    for name, (_, f) in elements.items():
        if f == "a":  # few values, many ties
            stimulus[name] = [rng.randrange(4) for _ in range(cycles)]
    sel, fns = [], []
    for d, (token, n) in enumerate(zip(pattern, shape)):
        fns.append(argmax_select(m, d, sel_bits(n)) if token == "reduce" else None)
        if token == "reduce":
            sel.append(REDUCE)
        elif token == "dyn":
            sel.append(dyn(design.input(f"x{d}", sel_bits(n))))
            stimulus[f"x{d}"] = [rng.getrandbits(sel_bits(n)) for _ in range(cycles)]
        else:
            sel.append(static(token))
    outs = ["a", "b", *(f"i{d}" for d in reduced)]
    for field in outs:
        design.output_of(m.varray_read_field_hcp(arr, sel, fns, field), f"max_{field}")
    rows = design.run(cycles, inputs=stimulus, outputs=[f"max_{o}" for o in outs])
    for k, row in enumerate(rows):
        value = {(e, f): stimulus[name][k] for name, (e, f) in elements.items()}
        fixed = [mux_pick(n, stimulus[f"x{d}"][k]) if t == "dyn" else t for d, (t, n) in enumerate(zip(pattern, shape))]
        # Candidates in index order; max() keeps the first of equal ones.
        candidates = []
        for picked in itertools.product(*(range(shape[d]) for d in reduced)):
            c = list(fixed)
            for d, i in zip(reduced, picked):
                c[d] = i
            candidates.append((picked, flat(shape, c)))
        picked, e = max(candidates, key=lambda pe: value[(pe[1], "a")])
        expected = {"max_a": value[(e, "a")], "max_b": value[(e, "b")]}
        expected.update({f"max_i{d}": i for d, i in zip(reduced, picked)})
        assert row == expected, f"row {k}"


# ---- writes ----

RESETS = {"a": 9, "b": 6}


def watch_elements(design, arr, shape, fields, prefix=""):
    """Every element field of `arr` as an output "{prefix}{field}{flat element}"."""
    names = []
    for c in coords(shape):
        for f, _ in fields:
            names.append(f"{prefix}{f}{flat(shape, c)}")
            design.output_of(design.m.varray_element_hcp(arr, list(c), f), names[-1])
    return names


def index_stimulus(design, rng, stimulus, name, token, n, cycles):
    """The selector of one dimension of a write and its inputs: "dyn" and "dyn+" (two
    bits wider) an index input, "cus" one enable input per index, an int a static index."""
    if isinstance(token, int):
        return static(token)
    if token == "cus":
        for i in range(n):
            stimulus[f"{name}_{i}"] = [rng.getrandbits(1) for _ in range(cycles)]
        return cus([design.input(f"{name}_{i}", 1) for i in range(n)])
    width = sel_bits(n) + 2 * (token == "dyn+")
    # The wider index sometimes has its top bit set.
    stimulus[name] = [rng.getrandbits(sel_bits(n)) | (token == "dyn+" and rng.random() < 0.2) << (width - 1)
                      for _ in range(cycles)]
    return dyn(design.input(name, width))


def write_enabled(pattern, name, coord, stimulus, k):
    """Whether the write of `pattern` reaches element `coord` in cycle k: a dyn index
    compares its whole value, high bits included."""
    for d, (token, c) in enumerate(zip(pattern, coord)):
        if isinstance(token, int):
            hit = token == c
        elif token == "cus":
            hit = stimulus[f"{name}{d}_{c}"][k] == 1
        else:
            hit = stimulus[f"{name}{d}"][k] == c
        if not hit:
            return False
    return True


# (shape, selector pattern, source of "b": an input of 2 bits, zero-extended, or an int).
# The source of "a" is an input of 6 bits, cut to the field's 4.
WRITES = {
    "dyn, dyn": ([3, 5], ("dyn", "dyn"), "input"),
    "static, wider dyn": ([3, 5], (1, "dyn+"), 5),
    "cus, cus": ([3, 5], ("cus", "cus"), "input"),
    "nested dyn, 3-D": ([2, 3, 3], ("dyn", "dyn", "dyn"), "input"),
    "cus, static, dyn": ([2, 3, 3], ("cus", 2, "dyn"), 7),
    "static": ([2, 3, 3], (1, 0, 2), "input"),
}


@pytest.mark.parametrize("shape, pattern, b_source", WRITES.values(), ids=WRITES.keys())
def test_clocked_writes_at_module_level_land_every_cycle(design, shape, pattern, b_source):
    m = design.m
    rng = random.Random(repr(shape) + repr(pattern))
    cycles = 40
    arr = m.mk_varray("arr", shape, FIELDS, REG)
    for f, v in RESETS.items():
        m.varray_reset_field(arr, f, v)
    stimulus = {"mrst": [1] + [int(rng.random() < 0.1) for _ in range(cycles - 1)],
                "da": [rng.getrandbits(6) for _ in range(cycles)], "db": [rng.getrandbits(2) for _ in range(cycles)]}
    sel = [index_stimulus(design, rng, stimulus, f"w{d}", t, n, cycles) for d, (t, n) in enumerate(zip(pattern, shape))]
    if b_source != "input":
        del stimulus["db"]
    b = design.input("db", 2) if b_source == "input" else b_source
    m.varray_assign_hcps(arr, sel, [("a", design.input("da", 6)), ("b", b)], True)
    outs = watch_elements(design, arr, shape, FIELDS)
    rows = design.run(cycles, inputs=stimulus, outputs=outs)
    state = {}
    for k, row in enumerate(rows):
        for c in coords(shape):
            e = flat(shape, c)
            if stimulus["mrst"][k]:
                state.update({f"{f}{e}": v for f, v in RESETS.items()})
            elif write_enabled(pattern, "w", c, stimulus, k):
                state[f"a{e}"] = stimulus["da"][k] & 15
                state[f"b{e}"] = stimulus["db"][k] if b_source == "input" else b_source & 7
        assert row == state, f"row {k}"


def test_writes_and_copies_in_sequence_steps_land_in_their_step(design):
    """Each write is one step: loads from the inputs, then copies inside the same array."""
    m = design.m
    rng = random.Random(7)
    shape, cycles = [2, 3], 14
    arr = m.mk_varray("arr", shape, FIELDS, REG)
    for f, v in RESETS.items():
        m.varray_reset_field(arr, f, v)
    outs = watch_elements(design, arr, shape, FIELDS)
    names = ["l0", "l1", "d0", "d1", "s0", "s1"]
    idx = {name: design.input(name, sel_bits(n)) for name, n in zip(names, shape * 3)}
    stimulus = {name: [rng.getrandbits(sel_bits(n)) for _ in range(cycles)] for name, n in zip(names, shape * 3)}
    stimulus.update(da=[rng.getrandbits(4) for _ in range(cycles)], db=[rng.getrandbits(3) for _ in range(cycles)])
    da, db = design.input("da", 4), design.input("db", 3)
    steps = ["load"] * 4 + ["copy"] * 4

    def describe():
        for step in steps:
            if step == "load":
                m.varray_assign_hcps(arr, [dyn(idx["l0"]), dyn(idx["l1"])], [("a", da), ("b", db)], True)
            else:
                m.varray_assign_v2v(arr, [dyn(idx["d0"]), dyn(idx["d1"])], arr, [dyn(idx["s0"]), dyn(idx["s1"])],
                                    [None, None], True)

    rows = design.run_between_steps(describe, stimulus, outs, cycles=cycles)
    probe = timeline(cycles, {"p": {2: 1, 3 + len(steps): 2}})
    state = {f"{f}{e}": v for e in range(6) for f, v in RESETS.items()}
    for k, row in enumerate(rows):
        s = k - 3  # the step that lands at edge k
        if 0 <= s < len(steps):
            at = {name: stimulus[name][k] for name in stimulus}
            if steps[s] == "load":
                if at["l0"] < 2 and at["l1"] < 3:
                    e = flat(shape, (at["l0"], at["l1"]))
                    state.update({f"a{e}": at["da"], f"b{e}": at["db"]})
            elif at["d0"] < 2 and at["d1"] < 3:
                src = flat(shape, (mux_pick(2, at["s0"]), mux_pick(3, at["s1"])))
                dst = flat(shape, (at["d0"], at["d1"]))
                state.update({f"a{dst}": state[f"a{src}"], f"b{dst}": state[f"b{src}"]})
        assert row == {**probe[k], **state}, f"row {k}"


def test_a_copy_inside_one_array_shifts_its_elements(design):
    """Every element takes its left neighbour's old value each cycle; column 0 loads an input."""
    m = design.m
    rng = random.Random(8)
    shape, cycles = [2, 4], 24
    arr = m.mk_varray("arr", shape, FIELDS, REG)
    m.varray_reset_field(arr, "a", 3)
    for r in range(shape[0]):
        for c in range(1, shape[1]):
            m.varray_assign_v2v(arr, [static(r), static(c)], arr, [static(r), static(c - 1)], [None, None], True)
        with pytest.warns(UserWarning) as record:
            m.varray_assign_hcps(arr, [static(r), static(0)],
                                 [("a", design.input(f"in{r}", 4)), ("z", 1), ("b", r + 1)], True)
        assert [str(w.message) for w in record] == ['varray assign: skipped sources with no matching field: ["z"]']
    outs = watch_elements(design, arr, shape, FIELDS)
    stimulus = {f"in{r}": [rng.getrandbits(4) for _ in range(cycles)] for r in range(shape[0])}
    rows = design.run(cycles, inputs=stimulus, outputs=outs)
    # Unknown until written; the reset in row 0 sets "a" only, "b" shifts meanwhile.
    state = {f"{f}{e}": None for e in range(8) for f, _ in FIELDS}
    for k, row in enumerate(rows):
        for r in range(shape[0]):
            for c in reversed(range(1, shape[1])):
                for f, _ in FIELDS:
                    state[f"{f}{r * 4 + c}"] = state[f"{f}{r * 4 + c - 1}"]
            state.update({f"a{r * 4}": stimulus[f"in{r}"][k], f"b{r * 4}": r + 1})
        if k == 0:
            state.update({f"a{e}": 3 for e in range(8)})
        assert row == state, f"row {k}"


def test_copies_between_arrays_pair_fields_by_name_and_width(design):
    m = design.m
    rng = random.Random(9)
    cycles = 40
    src_shape, dst_shape, out_shape = [3, 5], [2, 3, 3], [2, 2]
    src_fields = [("a", 4), ("b", 3), ("c", 2)]
    dst_fields, out_fields = [("a", 4), ("b", 5), ("d", 2)], [("c", 2), ("a", 3)]
    src = m.mk_varray("src", src_shape, src_fields, WIRE)
    elements = drive_elements(design, src, src_shape, src_fields)
    stimulus = random_elements(rng, elements, src_fields, cycles)
    dst = m.mk_varray("dst", dst_shape, dst_fields, REG)
    resets = {"a": 0, "b": 17, "d": 2}
    for f, v in resets.items():
        m.varray_reset_field(dst, f, v)
    out = m.mk_varray("out", out_shape, out_fields, WIRE)
    ins = {"x0": 1, "y0": 2, "y1": 3, "z0": 2}
    ins.update({f"e_{i}": 1 for i in range(3)})
    for name, width in ins.items():
        stimulus[name] = [rng.getrandbits(width) for _ in range(cycles)]
    sig = {name: design.input(name, width) for name, width in ins.items()}
    with pytest.warns(UserWarning) as record:
        # Clocked: only "a" pairs ("b" differs in width, "d" has no source).
        m.varray_assign_v2v(dst, [dyn(sig["x0"]), static(1), cus([sig[f"e_{i}"] for i in range(3)])],
                            src, [dyn(sig["y0"]), dyn(sig["y1"])], [None, None], True)
        # Combinational, static destinations: only "c" pairs.
        for r, c in coords(out_shape):
            m.varray_assign_v2v(out, [static(r), static(c)], src, [dyn(sig["z0"]), static(2 * r + c)], [None, None],
                                False)
    assert [str(w.message) for w in record] == [
        'varray-to-varray assign: skipped destination fields with no name+width match: ["b", "d"]'] + [
        'varray-to-varray assign: skipped destination fields with no name+width match: ["a"]'] * 4
    outs = watch_elements(design, dst, dst_shape, dst_fields, "d")
    outs += watch_elements(design, out, out_shape, out_fields, "o")
    rows = design.run(cycles, inputs=stimulus, outputs=outs)
    state = {f"d{f}{e}": resets[f] for e in range(18) for f in resets}
    for k, row in enumerate(rows):
        at = {name: values[k] for name, values in stimulus.items()}
        value = {(e, f): at[name] for name, (e, f) in elements.items()}
        picked = flat(src_shape, (mux_pick(3, at["y0"]), mux_pick(5, at["y1"])))
        if k > 0:
            for c in coords(dst_shape):
                if c[0] == at["x0"] and c[1] == 1 and at[f"e_{c[2]}"]:
                    state[f"da{flat(dst_shape, c)}"] = value[(picked, "a")]
        expected = dict(state)
        for r, c in coords(out_shape):
            e = flat(out_shape, (r, c))
            expected[f"oc{e}"] = value[(flat(src_shape, (mux_pick(3, at["z0"]), 2 * r + c)), "c")]
            expected[f"oa{e}"] = 0  # no source: the wire's default
        assert row == expected, f"row {k}"


# ---- dynamic counter ----

COUNTER_INPUTS = {"x1": 3, "e1": 1, "x2": 8, "e2": 1, "x3": 10, "en": 2}


def add_three(m, cnt, sig):
    """x1 while e1; bits 2 to 5 of x2 while e2; x3 (wider than the counter) while bit 1 of en."""
    m.dyn_counter_add(cnt, sig["x1"], enable_i=sig["e1"])
    m.dyn_counter_add(cnt, sig["x2"], addend_slice=vq.Slice(2, 6), enable_i=sig["e2"])
    m.dyn_counter_add(cnt, sig["x3"], enable_i=sig["en"], enable_slice=vq.Slice(1, 2))


def increment(at):
    return at["x1"] * at["e1"] + (at["x2"] >> 2 & 15) * at["e2"] + at["x3"] * (at["en"] >> 1)


# (where the update is committed, manual priority or None for the automatic one)
COUNTERS = {
    "module level": ("module", None),
    "module level, manual priority 0": ("module", 0),
    "sequence steps": ("steps", None),
    "sequence steps, manual priority 0": ("steps", 0),
}


@pytest.mark.parametrize("where, priority", COUNTERS.values(), ids=COUNTERS.keys())
def test_a_dynamic_counter_adds_its_enabled_addends(design, where, priority):
    """Under manual priority 0 the counter's multiplexer wires still beat the wire default."""
    m = design.m
    rng = random.Random(where + str(priority))
    cycles = 40 if where == "module" else 8
    sig = {name: design.input(name, width) for name, width in COUNTER_INPUTS.items()}
    stimulus = {name: [rng.getrandbits(width) for _ in range(cycles)] for name, width in COUNTER_INPUTS.items()}
    cnt = m.mk_dyn_counter("cnt", 8)
    m.set_reg_reset(m.dyn_counter_get_reg(cnt), m.mk_val("cnt_zero", 8, 0))
    design.output_of(m.dyn_counter_get_reg(cnt), "count")
    mode = nullcontext() if priority is None else manual_priority(m, priority)
    if where == "module":
        stimulus["mrst"] = [1] + [int(rng.random() < 0.1) for _ in range(cycles - 1)]
        with mode:
            add_three(m, cnt, sig)
            m.dyn_counter_update(cnt)
        rows = design.run(cycles, inputs=stimulus, outputs=["count"])
        landing = {k for k in range(cycles) if not stimulus["mrst"][k]}
    else:
        def describe():
            with mode:
                for _ in range(2):  # one chain per step, each from the register
                    add_three(m, cnt, sig)
                    m.dyn_counter_update(cnt)

        rows = design.run_between_steps(describe, stimulus, ["count"], cycles=cycles)
        landing = {3, 4}
    count = 0
    for k, row in enumerate(rows):
        if k in landing:
            count = (count + increment({name: values[k] for name, values in stimulus.items()})) % 256
        elif where == "module":
            count = 0  # mrst
        assert row["count"] == count, f"row {k}"
