"""The extension module's frame: registered names, enumerations, constants,
identifier and slice classes, the abort type, module tree methods, the
priority mode and the thread binding of ModelArena."""

import enum
import subprocess
import sys
import textwrap
import threading
import warnings

import pytest

import _velquin as vq

ABORT = vq.ModelAbort

CLASSES = ["ModelArena", "HcpIdent", "Slice", "CcpIdent", "FlowBlockIdent", "ModuleIdent", "BackendVerilog"]

ENUMS = {
    "LogicOp": [
        "BitwiseAnd", "BitwiseOr", "BitwiseXor", "BitwiseInvr", "BitwiseShl", "BitwiseShr",
        "LogicalAnd", "LogicalOr", "LogicalNot", "RelationEq", "RelationNeq", "RelationLe",
        "RelationLeq", "RelationGe", "RelationGeq", "RelationSlt", "RelationSgt", "ArithPlus",
        "ArithMinus", "ArithMul", "ArithDiv", "ArithDivr", "ExtendBit", "SliceBit", "Assign", "Dummy",
    ],
    "ArbSamePriPolicy": ["AckOne", "AckAll", "NotAck"],
    "ArbLockedChannel": ["Req", "Ack"],
    "HwComponentType": [
        "REG", "SR_ST", "SR_CDWT", "SR_CYWT", "CNT_REG", "SR_SY", "WIRE", "NEST", "VAL",
        "MEM_BLOCK_INDEXER", "EXPR", "IO_WIRE", "MEM_BLOCK",
    ],
    "FlowBlockType": [
        "Sequential", "Parallel", "CondIf", "CondElif", "ZeroCondIf", "ZeroCondElif", "ZeroSwitch",
        "ZeroSwitchCase", "WhileLoop", "DoWhile", "CounterLoop", "Wait", "Pipeline", "Zync", "Pick", "PickIf",
    ],
}

CONSTANTS = [
    ("DEFAULT_UE_PRI_USER", 10),
    ("DEFAULT_UE_PRI_INTERNAL_MAX", 100),
    ("DEFAULT_UE_PRI_INTERNAL_MIN", 50),
    ("DEFAULT_UE_PRI_RST", 2147483647),
    ("DEFAULT_UE_PRI_MIN", 0),
    ("DEFAULT_UE_PRI_FALLBACK", 1),
    ("DEFAULT_UE_SUB_PRIORITY_USER", 0),
]

IDENT_CLASSES = ["HcpIdent", "CcpIdent", "FlowBlockIdent", "ModuleIdent"]

NOT_OURS = "ArenaHandle: identifier does not belong to this model"


@pytest.fixture
def arena():
    return vq.ModelArena()


def mismatch(popped, given):
    def text(m, name):
        return f'ModuleIdent {{ global_id: {m.global_id}, name: "MODULE_{name}_{m.global_id}", depth_level: {m.depth_level} }}'

    return (
        "assertion `left == right` failed: finalize_module: ident mismatch — wrong module finalized\n"
        f"  left: {text(*popped)}\n right: {text(*given)}"
    )


# ---- registration ----


def test_names_are_registered_in_order():
    expected = CLASSES + list(ENUMS) + [n for n, _ in CONSTANTS] + ["_ASM_PRIORITY_CONST_NAMES"]
    registered = [n for n in vars(vq) if n in expected]
    assert registered == expected


@pytest.mark.parametrize("name", list(ENUMS))
def test_enumeration_members_values_and_order(name):
    e = getattr(vq, name)
    assert issubclass(e, enum.IntEnum)
    assert e.__name__ == name
    assert [(m.name, m.value) for m in e] == [(n, i) for i, n in enumerate(ENUMS[name])]


def test_enumeration_spot_values():
    assert vq.HwComponentType.REG == 0
    assert vq.FlowBlockType.PickIf == 15
    assert vq.LogicOp.Dummy == 25
    assert vq.LogicOp.RelationLe == 11
    assert vq.ArbLockedChannel.Ack == 1
    assert vq.ArbSamePriPolicy.NotAck == 2


def test_priority_constants():
    for name, value in CONSTANTS:
        assert type(getattr(vq, name)) is int
        assert getattr(vq, name) == value
    assert vq._ASM_PRIORITY_CONST_NAMES == [n for n, _ in CONSTANTS]
    assert vq._ASM_PRIORITY_CONST_NAMES[0] == "DEFAULT_UE_PRI_USER"
    assert vq._ASM_PRIORITY_CONST_NAMES[-1] == "DEFAULT_UE_SUB_PRIORITY_USER"


def test_warnings_are_errors_under_test():
    # The test configuration turns warnings into errors; tests expecting one say so.
    with pytest.raises(UserWarning, match="turned into an error"):
        warnings.warn("turned into an error")


# ---- Slice ----


@pytest.mark.parametrize(
    "args, kwargs, start, stop, size, valid",
    [
        ((), {}, -1, -1, 0, False),
        ((2, 5), {}, 2, 5, 3, True),
        ((5, 5), {}, 5, 5, 0, False),
        ((0, 1), {}, 0, 1, 1, True),
        ((-1, 4), {}, -1, 4, 5, False),
        ((), {"start": 0, "stop": 8}, 0, 8, 8, True),
        ((3,), {}, 3, -1, -4, False),
        ((), {"stop": 4}, -1, 4, 5, False),
        ((1,), {"stop": 2}, 1, 2, 1, True),
        ((-(2**31), 2**31 - 1), {}, -(2**31), 2**31 - 1, 2**32 - 1, False),
    ],
)
def test_slice_bounds_size_and_validity(args, kwargs, start, stop, size, valid):
    s = vq.Slice(*args, **kwargs)
    assert (s.start, s.stop, s.size, s.is_valid()) == (start, stop, size, valid)


def test_slice_repr():
    assert repr(vq.Slice(start=0, stop=8)) == "Slice(start=0, stop=8)"
    assert repr(vq.Slice()) == "Slice(start=-1, stop=-1)"


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"start": 2**31}, OverflowError, "Slice() argument 'start' out of range"),
        ({"stop": -(2**31) - 1}, OverflowError, "Slice() argument 'stop' out of range"),
        ({"start": "0"}, TypeError, "Slice() argument 'start' must be int, not str"),
        ({"stop": 1.5}, TypeError, "Slice() argument 'stop' must be int, not float"),
        ({"begin": 1}, TypeError, "Slice() got an unexpected keyword argument 'begin'"),
    ],
)
def test_slice_refuses_bad_bounds(kwargs, error, message):
    with pytest.raises(error) as e:
        vq.Slice(**kwargs)
    assert str(e.value) == message


def test_slice_refuses_surplus_arguments():
    with pytest.raises(TypeError, match=r"^Slice\(\) takes at most 2 arguments \(4 given\)$"):
        vq.Slice(1, 2, 3, 4)
    with pytest.raises(TypeError, match=r"given by name \('start'\) and position \(1\)"):
        vq.Slice(1, start=2)


@pytest.mark.parametrize("attr", ["start", "stop", "size"])
def test_slice_is_read_only(attr):
    s = vq.Slice(1, 2)
    with pytest.raises(AttributeError):
        setattr(s, attr, 0)


# ---- identifier classes ----


@pytest.mark.parametrize("name", IDENT_CLASSES)
def test_identifier_classes_cannot_be_made_from_python(name):
    cls = getattr(vq, name)
    with pytest.raises(TypeError, match=f"cannot create '_velquin.{name}' instances"):
        cls()
    assert cls.__text_signature__ is None


@pytest.mark.parametrize("name", IDENT_CLASSES + ["Slice"])
def test_value_classes_define_no_equality_or_hash(name):
    cls = getattr(vq, name)
    assert cls.__eq__ is object.__eq__
    assert cls.__hash__ is object.__hash__


def test_module_ident_properties_and_repr(arena):
    m = arena.mk_module("top")
    assert m.depth_level == 0
    assert isinstance(m.global_id, int)
    assert repr(m) == f"ModuleIdent(global_id={m.global_id}, depth_level=0)"
    for attr in ["global_id", "depth_level"]:
        with pytest.raises(AttributeError):
            setattr(m, attr, 1)
    with pytest.raises(AttributeError):
        m.other = 1


def test_identifiers_are_copies():
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.track_module_at_com_init(top)
    child = arena.mk_module("child")
    arena.untrack_module_at_com_init(top)
    del arena
    assert (child.depth_level, repr(top)) == (1, f"ModuleIdent(global_id={top.global_id}, depth_level=0)")


def needs(method):
    if not hasattr(vq.ModelArena, method):
        pytest.skip(f"ModelArena.{method} is not in this build yet")


@pytest.mark.parametrize(
    "make, hw_type, sensitive, clocked",
    [
        (lambda a: a.mk_reg("r", 8), "REG", "clocked", True),
        (lambda a: a.mk_wire("w", 8), "WIRE", "combinational", False),
        (lambda a: a.mk_val("v", 8, 3), "VAL", "read_only", False),
    ],
    ids=["reg", "wire", "val"],
)
def test_hcp_ident_properties_and_repr(arena, make, hw_type, sensitive, clocked):
    needs({"REG": "mk_reg", "WIRE": "mk_wire", "VAL": "mk_val"}[hw_type])
    top = arena.mk_module("top")
    arena.track_module_at_com_init(top)
    h = make(arena)
    assert (h.hw_type, h.sensitive_type, h.clocked) == (hw_type, sensitive, clocked)
    assert h.global_id > top.global_id
    assert repr(h) == f"HcpIdent(global_id={h.global_id}, hw_type={hw_type})"


def test_ccp_ident_properties_and_repr(arena):
    needs("mk_arb")
    top = arena.mk_module("top")
    arena.track_module_at_com_init(top)
    c = arena.mk_arb("bus", vq.ArbSamePriPolicy.AckOne)
    assert c.ccp_type == "ARB"
    assert repr(c) == f"CcpIdent(global_id={c.global_id}, ccp_type=ARB)"


def test_flow_block_ident_properties_and_repr(arena):
    needs("mk_flow_block_seq")
    b = arena.mk_flow_block_seq("main")
    assert b.block_type == "SEQUENTIAL"
    assert repr(b) == f"FlowBlockIdent(global_id={b.global_id}, block_type=SEQUENTIAL)"


# ---- modules ----


def test_module_tree_depths_and_verilog_names(arena):
    root = arena.mk_module("root")
    arena.track_module_at_com_init(root)
    child = arena.mk_module("child")
    arena.track_module_at_com_init(child)
    grandchild = arena.mk_module("grandchild")
    arena.untrack_module_at_com_init(child)
    arena.track_module_at_com_init(root)
    twice = arena.mk_module("twice")
    arena.untrack_module_at_com_init(root)
    arena.untrack_module_at_com_init(root)
    arena.set_top_module(root)
    assert [m.depth_level for m in (root, child, grandchild, twice)] == [0, 1, 2, 2]
    assert [m.global_id - root.global_id for m in (child, grandchild, twice)] == [1, 2, 3]
    for m, name in [(root, "root"), (child, "child"), (grandchild, "grandchild")]:
        assert arena.module_verilog_name(m) == f"MODULE_{name}_{m.global_id}"


def test_module_names_may_hold_any_other_text(arena):
    m = arena.mk_module("ünï cödé.v")
    # Written in the plain form the Verilog text carries.
    assert arena.module_verilog_name(m) == f"MODULE__c3_bcn_c3_af_20c_c3_b6d_c3_a9_2ev_{m.global_id}"


@pytest.mark.parametrize("name", ["a/b", "a\\b", "a\x00b", "/", "..\\up", "x\x00"])
def test_module_name_with_path_separator_is_refused_before_a_number_is_drawn(arena, name):
    before = arena.mk_module("before")
    with pytest.raises(ValueError) as e:
        arena.mk_module(name)
    assert str(e.value) == f"module name must not contain a path separator or NUL: {name!r}"
    after = arena.mk_module("after")
    assert after.global_id == before.global_id + 1


def test_module_name_must_be_a_str(arena):
    with pytest.raises(TypeError, match=r"^mk_module\(\) argument 'name' must be str, not bytes$"):
        arena.mk_module(b"top")
    with pytest.raises(TypeError, match=r"^mk_module\(\) missing required argument 'name' \(pos 1\)$"):
        arena.mk_module()
    with pytest.raises(TypeError, match=r"^set_top_module\(\) argument 'module_i' must be ModuleIdent, not _velquin\.Slice$"):
        arena.set_top_module(vq.Slice())


def test_module_methods_take_keywords(arena):
    m = arena.mk_module(name="top")
    arena.track_module_at_flow_init(module_i=m)
    arena.untrack_module_at_flow_init(module_i=m)
    arena.set_top_module(module_i=m)
    assert arena.module_verilog_name(module_i=m) == f"MODULE_top_{m.global_id}"


# ---- aborts ----


def test_abort_type_derives_from_base_exception_only():
    assert issubclass(ABORT, BaseException)
    assert not issubclass(ABORT, Exception)


def test_abort_is_not_caught_as_exception_and_reaches_stderr(arena, capfd):
    m = arena.mk_module("m")
    with pytest.raises(ABORT) as e:
        try:
            arena.untrack_module_at_com_init(m)
        except Exception:  # noqa: BLE001 - must not catch the abort
            pytest.fail("an abort was caught as Exception")
    assert str(e.value) == "module trace stack is empty"
    assert capfd.readouterr().err == "[velquin][abort] module trace stack is empty\n"


@pytest.mark.parametrize("name", ["x" * 257, "y" * 256])
def test_overlong_module_name_aborts(arena, name):
    first = arena.mk_module("first")
    drawn = first.global_id + 1
    shown = name if len(name) > 256 else f"MODULE_{name}_{drawn}"
    with pytest.raises(ABORT) as e:
        arena.mk_module(name)
    assert str(e.value) == f'name exceeds MAX_NAME_LEN (256): "{shown}"'
    assert arena.mk_module("next").global_id == drawn + 1


def test_untracking_the_wrong_module_aborts_and_changes_nothing(arena):
    a = arena.mk_module("a")
    arena.track_module_at_com_init(a)
    b = arena.mk_module("b")
    arena.track_module_at_flow_init(b)
    with pytest.raises(ABORT) as e:
        arena.untrack_module_at_flow_init(a)
    assert str(e.value) == mismatch((b, "b"), (a, "a"))
    arena.untrack_module_at_flow_init(b)
    arena.untrack_module_at_com_init(a)
    with pytest.raises(ABORT, match="^module trace stack is empty$"):
        arena.untrack_module_at_com_init(a)


def test_top_module_is_set_once(arena):
    m = arena.mk_module("m")
    arena.set_top_module(m)
    with pytest.raises(ABORT, match="^top_module is already set$"):
        arena.set_top_module(m)


def test_arena_goes_on_working_after_an_abort(arena):
    root = arena.mk_module("root")
    arena.track_module_at_com_init(root)
    with pytest.raises(ABORT):
        arena.untrack_module_at_com_init(arena.mk_module("stray"))
    with pytest.raises(ABORT):
        arena.mk_module("z" * 300)
    # The refused untrack left "root" on the stack.
    child = arena.mk_module("child")
    arena.set_top_module(root)
    assert child.depth_level == 1
    assert arena.module_verilog_name(child) == f"MODULE_child_{child.global_id}"


def test_identifiers_of_another_arena_are_refused(capfd):
    a = vq.ModelArena()
    b = vq.ModelArena()
    in_a = a.mk_module("a")
    b.mk_module("b")
    for call in (lambda: b.module_verilog_name(in_a), lambda: b.set_top_module(in_a)):
        with pytest.raises(ABORT) as e:
            call()
        assert str(e.value) == NOT_OURS
    own = b.mk_module("own")
    b.set_top_module(own)
    assert capfd.readouterr().err == f"[velquin][abort] {NOT_OURS}\n" * 2


# ---- assignment-priority mode ----


def test_priority_mode(arena):
    try:
        assert (arena.get_asm_pri_mode(), arena.get_asm_pri_val()) == ("Auto", 10)
        arena.set_asm_pri_to_manual(-5)
        assert (arena.get_asm_pri_mode(), arena.get_asm_pri_val()) == ("Manual", -5)
        arena.set_asm_pri_to_manual(priority=-(2**31))
        assert arena.get_asm_pri_val() == -(2**31)
        arena.set_asm_pri_to_auto()
        assert (arena.get_asm_pri_mode(), arena.get_asm_pri_val()) == ("Auto", 10)
        with pytest.raises(OverflowError, match="'priority' out of range"):
            arena.set_asm_pri_to_manual(2**31)
    finally:
        arena.set_asm_pri_to_auto()


def test_priority_mode_is_per_thread(arena):
    seen = {}

    def other():
        own = vq.ModelArena()
        seen["fresh"] = (own.get_asm_pri_mode(), own.get_asm_pri_val())
        own.set_asm_pri_to_manual(77)

    arena.set_asm_pri_to_manual(3)
    try:
        t = threading.Thread(target=other)
        t.start()
        t.join()
        assert seen["fresh"] == ("Auto", 10)
        assert (arena.get_asm_pri_mode(), arena.get_asm_pri_val()) == ("Manual", 3)
    finally:
        arena.set_asm_pri_to_auto()


# ---- thread binding ----


def test_arena_used_from_another_thread_is_refused_without_touching_the_model(arena):
    first = arena.mk_module("first")
    errors = []

    def other():
        for call in (lambda: arena.mk_module("other"), lambda: arena.set_top_module(first)):
            try:
                call()
            except RuntimeError as e:
                errors.append(str(e))

    t = threading.Thread(target=other)
    t.start()
    t.join()
    assert errors == ["ModelArena can only be used from the thread that created it"] * 2
    assert arena.mk_module("second").global_id == first.global_id + 1
    arena.set_top_module(first)


def test_arena_released_on_another_thread_is_leaked_with_one_line():
    script = textwrap.dedent(
        """
        import threading, _velquin
        box = [_velquin.ModelArena()]
        box[0].mk_module("m")
        t = threading.Thread(target=box.clear)
        t.start()
        t.join()
        print("still running")
        """
    )
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0
    assert r.stdout == "still running\n"
    assert r.stderr == "[velquin] ModelArena released on a thread other than its creator; its model is leaked\n"


def test_identifier_objects_may_cross_threads(arena):
    m = arena.mk_module("m")
    out = []
    t = threading.Thread(target=lambda: out.append((repr(m), repr(vq.Slice(1, 2)))))
    t.start()
    t.join()
    assert out == [(f"ModuleIdent(global_id={m.global_id}, depth_level=0)", "Slice(start=1, stop=2)")]
