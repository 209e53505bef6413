"""Parallel, synchroniser, conditional, zero-cycle and pick blocks from Python:
what each constructor returns, the argument checks made before anything is
built, incomplete blocks, misuse of the nesting rules and the build notes."""

import re

import pytest

import _velquin as vq

ONE = vq.ArbSamePriPolicy.AckOne


def flow_arena():
    """An arena whose top module is being described at flow stage."""
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_flow_init(top)
    return arena


@pytest.fixture
def m():
    return flow_arena()


def exactly(message):
    return f"^{re.escape(message)}$"


def nothing_made(m, call):
    """Run `call`, which must fail, and check that it drew no identifier, so made nothing."""
    before = m.mk_wire("before", 1).global_id
    call()
    assert m.mk_wire("after", 1).global_id == before + 1


def expect_abort(capfd, call, message):
    with pytest.raises(vq.ModelAbort) as info:
        call()
    assert str(info.value) == message
    assert message in capfd.readouterr().err


# ---- construction ----

CONSTRUCTORS = {
    "par_auto": (lambda m, c, arb: m.mk_flow_block_par_auto("p"), "PARALLEL"),
    "par_no_sync": (lambda m, c, arb: m.mk_flow_block_par_no_sync("p"), "PARALLEL"),
    "zync": (lambda m, c, arb: m.mk_flow_block_zync("z", arb), "ZYNC"),
    "zync keywords": (lambda m, c, arb: m.mk_flow_block_zync("z", arb_i=arb, priority=3, auto_ack=True), "ZYNC"),
    "zync_multi": (lambda m, c, arb: m.mk_flow_block_zync_multi("z", [(arb, None, False, c)], True), "ZYNC"),
    "zync_multi tuple": (
        lambda m, c, arb: m.mk_flow_block_zync_multi("z", ((arb, 4, True, None), (arb, None, False, c)), False, 7),
        "ZYNC",
    ),
    "cif": (lambda m, c, arb: m.mk_flow_block_cif("i", c), "COND_IF"),
    "sif": (lambda m, c, arb: m.mk_flow_block_sif("i", c, None), "COND_IF"),
    "cselif": (lambda m, c, arb: m.mk_flow_block_cselif("e", c), "COND_ELIF"),
    "cselse": (lambda m, c, arb: m.mk_flow_block_cselse("e"), "COND_ELIF"),
    "zif": (lambda m, c, arb: m.mk_flow_block_zif("i", c), "ZERO_COND_IF"),
    "zelif": (lambda m, c, arb: m.mk_flow_block_zelif("e", c, cond_slice=vq.Slice(0, 1)), "ZERO_COND_ELIF"),
    "zelse": (lambda m, c, arb: m.mk_flow_block_zelse("e"), "ZERO_COND_ELIF"),
    "zstate": (lambda m, c, arb: m.mk_flow_block_zstate("s", c), "ZERO_SWITCH"),
    "zcase": (lambda m, c, arb: m.mk_flow_block_zcase("k", 0), "ZERO_SWITCH_CASE"),
    "pick": (lambda m, c, arb: m.mk_flow_block_pick("p"), "PICK"),
    "pif": (lambda m, c, arb: m.mk_flow_block_pif("b", c), "PICK_IF"),
    "pidef": (lambda m, c, arb: m.mk_flow_block_pidef("b"), "PICK_IF"),
    "cwhile": (lambda m, c, arb: m.mk_flow_block_cwhile("w", c), "WHILE_LOOP"),
    "swhile": (lambda m, c, arb: m.mk_flow_block_swhile("w", c, vq.Slice(0, 1)), "WHILE_LOOP"),
    "do_while": (lambda m, c, arb: m.mk_flow_block_do_while("w", c), "DO_WHILE"),
    "counter_loop": (lambda m, c, arb: m.mk_flow_block_counter_loop("l", 3), "COUNTER_LOOP"),
    "scwait": (lambda m, c, arb: m.mk_flow_block_scwait("w", c), "WAIT"),
    "sywait": (lambda m, c, arb: m.mk_flow_block_sywait("w", 1), "WAIT"),
    "pip": (lambda m, c, arb: m.mk_flow_block_pip("p", arb), "PIPELINE"),
    "pip keywords": (
        lambda m, c, arb: m.mk_flow_block_pip("p", arb_i=arb, priority=2, auto_req=True, auto_restart=True),
        "PIPELINE",
    ),
}


@pytest.mark.parametrize("make, block_type", CONSTRUCTORS.values(), ids=CONSTRUCTORS.keys())
def test_constructors_return_an_identifier_of_their_kind(m, make, block_type):
    block = make(m, m.mk_wire("c", 1), m.mk_arb("arb", ONE))
    assert block.block_type == block_type
    assert repr(block) == f"FlowBlockIdent(global_id={block.global_id}, block_type={block_type})"


def test_a_zync_takes_one_arbiter_leaf_per_bind(m):
    arb = m.mk_arb("arb", ONE)
    other = m.mk_arb("other", ONE)
    m.mk_flow_block_zync("z", arb)
    m.mk_flow_block_zync_multi("zm", [(arb, None, True, None), (other, 2, False, None)], False)
    assert (m.arb_leaf_count(arb), m.arb_leaf_count(other)) == (2, 1)
    # auto_ack locks the leaf's acknowledge to a constant.
    assert [m.arb_get_leaf_ack_wire(arb, i).hw_type for i in range(2)] == ["WIRE", "VAL"]


def test_a_condition_slice_is_resolved_when_the_block_is_made(m):
    c = m.mk_wire("c", 8)
    before = m.mk_wire("before", 1).global_id
    m.mk_flow_block_cif("i", c, vq.Slice(2, 3))
    # The block, and the expression selecting the bit.
    assert m.mk_wire("after", 1).global_id == before + 3


# ---- argument checks, before anything is made ----

COND_METHODS = ["cif", "sif", "cselif", "zif", "zelif", "pif", "cwhile", "swhile", "do_while", "scwait"]


@pytest.mark.parametrize("method", COND_METHODS)
@pytest.mark.parametrize(
    "width, cond_slice, message",
    [
        (2, None, "cond must be 1-bit, got 2 (slice the cond variable down to one bit)"),
        (4, vq.Slice(1, 3), "cond must be 1-bit, got 2 (slice the cond variable down to one bit)"),
        (4, vq.Slice(3, 5), "cond slice Slice { start: 3, stop: 5 } does not fit cond variable of width 4"),
        (4, vq.Slice(2, 1), "cond must be 1-bit, got 4 (slice the cond variable down to one bit)"),
    ],
)
def test_conditions_must_be_one_bit(m, method, width, cond_slice, message):
    c = m.mk_wire("c", width)
    make = getattr(m, f"mk_flow_block_{method}")
    with pytest.raises(ValueError, match=exactly(message)):
        nothing_made(m, lambda: make("b", c, cond_slice))


@pytest.mark.parametrize("method", COND_METHODS)
def test_a_one_bit_slice_of_a_wide_condition_is_accepted(m, method):
    getattr(m, f"mk_flow_block_{method}")("b", m.mk_wire("c", 4), cond_slice=vq.Slice(3, 4))


@pytest.mark.parametrize(
    "binds, message",
    [
        ([], "zync requires at least one arb bind"),
        ((), "zync requires at least one arb bind"),
        (
            lambda arb, c1, c2: [(arb, None, False, c1), (arb, 3, True, c2)],
            "cond must be 1-bit, got 2 (slice the cond variable down to one bit)",
        ),
    ],
    ids=["empty list", "empty tuple", "a wide bind condition"],
)
def test_zync_binds_are_checked_before_any_leaf_is_added(m, binds, message):
    arb = m.mk_arb("arb", ONE)
    if callable(binds):
        binds = binds(arb, m.mk_wire("c1", 1), m.mk_wire("c2", 2))
    with pytest.raises(ValueError, match=exactly(message)):
        nothing_made(m, lambda: m.mk_flow_block_zync_multi("z", binds, True))
    assert m.arb_leaf_count(arb) == 0


@pytest.mark.parametrize("value", [-1, -(2**31)])
def test_zcase_match_val_must_not_be_negative(m, value):
    with pytest.raises(ValueError, match=exactly(f"zcase match_val must be non-negative, got {value}")):
        nothing_made(m, lambda: m.mk_flow_block_zcase("k", value))


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [arb], False), TypeError,
         "argument 'binds' item [0] must be list or tuple, not _velquin.CcpIdent"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [(arb, None, False)], False), TypeError,
         "argument 'binds' item [0] must hold 4 items, not 3"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [(arb, None, 1, None)], False), TypeError,
         "argument 'binds' item [0][2] must be bool, not int"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [(arb, None, False, None), (c, 1, False, None)], False),
         TypeError, "argument 'binds' item [1][0] must be CcpIdent, not _velquin.HcpIdent"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [(arb, 2**31, False, None)], False), OverflowError,
         "argument 'binds' item [0][1] out of range"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [(arb, None, False, arb)], False), TypeError,
         "argument 'binds' item [0][3] must be HcpIdent, not _velquin.CcpIdent"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", {}, False), TypeError,
         "argument 'binds' must be list or tuple, not dict"),
        (lambda m, arb, c: m.mk_flow_block_zync_multi("z", [], None), TypeError,
         "argument 'match_all' must be bool, not NoneType"),
        (lambda m, arb, c: m.mk_flow_block_zync("z", arb, auto_ack=None), TypeError,
         "argument 'auto_ack' must be bool, not NoneType"),
        (lambda m, arb, c: m.mk_flow_block_zync("z", arb, priority="1"), TypeError,
         "argument 'priority' must be int, not str"),
        (lambda m, arb, c: m.mk_flow_block_zcase("k", 2**31), OverflowError, "argument 'match_val' out of range"),
    ],
)
def test_arguments_of_the_wrong_kind_are_refused_before_anything_is_made(m, call, error, message):
    arb = m.mk_arb("arb", ONE)
    with pytest.raises(error, match=re.escape(message)):
        nothing_made(m, lambda: call(m, arb, m.mk_wire("c", 1)))
    assert m.arb_leaf_count(arb) == 0


# ---- incomplete blocks ----


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda m: m.mk_flow_block_par_auto("p"), "parallel flow block has no element"),
        (lambda m: m.mk_flow_block_par_no_sync("p"), "parallel flow block has no element"),
        (lambda m: m.mk_flow_block_zync("z", m.mk_arb("arb", ONE)),
         "zync block must hold at least one basic node or basic-flow sub-block"),
        (lambda m: m.mk_flow_block_cif("i", m.mk_wire("c", 1)), "cond block must have at least one body block"),
        (lambda m: m.mk_flow_block_sif("i", m.mk_wire("c", 1)), "cond block must have at least one body block"),
        (lambda m: m.mk_flow_block_cselif("e", m.mk_wire("c", 1)), "cond elif/else block has no body sub-block"),
        (lambda m: m.mk_flow_block_cselse("e"), "cond elif/else block has no body sub-block"),
        (lambda m: m.mk_flow_block_pick("p"), "pick block must have at least one pif branch"),
        (lambda m: m.mk_flow_block_pif("b", m.mk_wire("c", 1)), "pick branch (pif/pidef) has no body sub-block"),
        (lambda m: m.mk_flow_block_pidef("b"), "pick branch (pif/pidef) has no body sub-block"),
    ],
)
def test_an_empty_block_is_reported_before_it_is_closed(m, make, message):
    block = make(m)
    m.initialize_flow_block(block)
    with pytest.raises(ValueError, match=exactly(message)):
        m.check_flow_block_prefinalize(block)


@pytest.mark.parametrize(
    "make", [lambda m: m.mk_flow_block_zif("i", m.mk_wire("c", 1)), lambda m: m.mk_flow_block_zelse("e"),
             lambda m: m.mk_flow_block_zstate("s", m.mk_wire("s", 2)), lambda m: m.mk_flow_block_zcase("k", 1)],
    ids=["zif", "zelse", "zstate", "zcase"],
)
def test_zero_cycle_blocks_are_always_complete(m, make):
    assert m.check_flow_block_prefinalize(make(m)) is None


def test_blocks_holding_their_body_are_complete(m):
    c = m.mk_wire("c", 1)
    r = m.mk_reg("r", 4)
    pick = m.mk_flow_block_pick("p")
    pif = m.mk_flow_block_pif("b", c)
    body = m.mk_flow_block_seq("body")
    m.initialize_flow_block(pick)
    m.initialize_flow_block(pif)
    m.initialize_flow_block(body)
    m.gen_basic_assign(r, 1)
    m.finalize_flow_block(body)
    m.check_flow_block_prefinalize(pif)
    m.finalize_flow_block(pif)
    m.check_flow_block_prefinalize(pick)
    m.finalize_flow_block(pick)


# ---- misuse of the nesting rules ----


def _open(m, block):
    m.initialize_flow_block(block)
    return block


def _body(m, r, value):
    """A sequence assigning `value` to `r`, opened and closed in the current block."""
    s = _open(m, m.mk_flow_block_seq("body"))
    m.gen_basic_assign(r, value)
    m.finalize_flow_block(s)


def elif_after_else(m, r, c):
    head = _open(m, m.mk_flow_block_cif("i", c))
    _body(m, r, 1)
    m.finalize_flow_block(head)
    for make in (lambda: m.mk_flow_block_cselse("e"), lambda: m.mk_flow_block_cselif("f", c)):
        branch = _open(m, make())
        _body(m, r, 2)
        m.finalize_flow_block(branch)


def zelif_after_zelse(m, r, c):
    head = _open(m, m.mk_flow_block_zif("i", c))
    m.gen_basic_assign(r, 1)
    m.finalize_flow_block(head)
    for make in (lambda: m.mk_flow_block_zelse("e"), lambda: m.mk_flow_block_zelif("f", c)):
        branch = _open(m, make())
        m.gen_basic_assign(r, 2)
        m.finalize_flow_block(branch)


def cselse_in_seq(m, r, c):
    _open(m, m.mk_flow_block_seq("s"))
    m.finalize_flow_block(_open(m, m.mk_flow_block_cselse("e")))


def seq_in_zync(m, r, c):
    _open(m, m.mk_flow_block_zync("z", m.mk_arb("arb", ONE)))
    _body(m, r, 1)


def seq(m):
    return m.mk_flow_block_seq("s")


ORPHANS = {
    "cselse as a root": (lambda m, c: m.mk_flow_block_cselse("e"), None, "COND_ELIF_e"),
    "cselif as a root": (lambda m, c: m.mk_flow_block_cselif("e", c), None, "COND_ELIF_e"),
    "zelif as a root": (lambda m, c: m.mk_flow_block_zelif("e", c), None, "ZERO_COND_ELIF_e"),
    "zelse as a root": (lambda m, c: m.mk_flow_block_zelse("e"), None, "ZERO_COND_ELIF_e"),
    "pif as a root": (lambda m, c: m.mk_flow_block_pif("b", c), None, "PICK_IF_b"),
    "pidef as a root": (lambda m, c: m.mk_flow_block_pidef("b"), None, "PICK_IF_b"),
    "pif in a seq": (lambda m, c: m.mk_flow_block_pif("b", c), seq, "PICK_IF_b"),
    "pidef in a seq": (lambda m, c: m.mk_flow_block_pidef("b"), seq, "PICK_IF_b"),
    "zcase in a seq": (lambda m, c: m.mk_flow_block_zcase("k", 1), seq, "ZERO_SWITCH_CASE_k"),
}


@pytest.mark.parametrize("make, parent, name", ORPHANS.values(), ids=ORPHANS.keys())
def test_a_continuation_or_branch_without_its_head_aborts(m, capfd, make, parent, name):
    c = m.mk_wire("c", 1)
    if parent is not None:
        _open(m, parent(m))
    block = _open(m, make(m, c))
    expect_abort(capfd, lambda: m.finalize_flow_block(block), f"flow block '{name}_{block.global_id}' continues no chain")


@pytest.mark.parametrize(
    "steps, message",
    [
        (elif_after_else, "no elif/else branch may follow an else branch"),
        (zelif_after_zelse, "no elif/else branch may follow an else branch"),
        (cselse_in_seq, "add_con_flow_block: not supported by this block type"),
        (seq_in_zync, "zync block accepts only basic-flow sub-blocks; use a direct asm node or a basic-flow block"),
    ],
    ids=["cselif after cselse", "zelif after zelse", "cselse in a seq", "seq in a zync"],
)
def test_nesting_misuse_aborts(m, capfd, steps, message):
    expect_abort(capfd, lambda: steps(m, m.mk_reg("r", 4), m.mk_wire("c", 1)), message)


# ---- build-time aborts and notes ----


def describe_root(m, describe):
    """Run `describe(m)` as the top module's flow procedure."""
    describe(m)
    m.finalize_flow_procedure()


def describe_pick(m, name, conds):
    """A pick with one branch per entry of `conds`: a 1-bit wire name for a pif, None for a pidef."""
    r = m.mk_reg("r", 4)
    pick = _open(m, m.mk_flow_block_pick(name))
    for k, cond in enumerate(conds):
        branch = m.mk_flow_block_pidef(f"d{k}") if cond is None else m.mk_flow_block_pif(f"b{k}", m.mk_wire(cond, 1))
        _open(m, branch)
        _body(m, r, k)
        m.finalize_flow_block(branch)
    m.finalize_flow_block(pick)


def zstate_without_case(m):
    block = _open(m, m.mk_flow_block_zstate("s", m.mk_wire("s", 2)))
    m.finalize_flow_block(block)


@pytest.mark.parametrize(
    "describe, message",
    [
        (lambda m: describe_pick(m, "p", ["c", None, None]), "pick block accepts at most one pidef default branch"),
        (zstate_without_case, "assertion failed: !metas.is_empty()"),
    ],
    ids=["two pidefs", "zstate without a case"],
)
def test_build_aborts(m, capfd, describe, message):
    describe_root(m, describe)
    expect_abort(capfd, m.build_flow, message)


PICK_NOTE = "[velquin][warn] pick block '{}': exit is NOT auto-synchronized; the matching branch drives the exit signal\n"
ZYNC_NOTE = (
    "[velquin][warn] zync block '{}': All-mode grant is AND over (ack & cond); "
    "the target may activate when not all conditions are satisfied\n"
)


def test_every_pick_notes_its_unsynchronised_exit_at_every_build(capfd):
    for _ in range(2):
        m = flow_arena()
        seq = _open(m, m.mk_flow_block_seq("s"))
        describe_pick(m, "first", ["c"])
        describe_pick(m, "second", [None])
        m.finalize_flow_block(seq)
        capfd.readouterr()
        m.build_flow()
        assert capfd.readouterr().err == PICK_NOTE.format("first") + PICK_NOTE.format("second")


@pytest.mark.parametrize(
    "match_all, binds, noted",
    [(True, 2, True), (True, 3, True), (True, 1, False), (False, 2, False), (False, 1, False)],
)
def test_zync_all_mode_note(m, capfd, match_all, binds, noted):
    r = m.mk_reg("r", 4)
    arbs = [m.mk_arb(f"arb{k}", ONE) for k in range(binds)]
    zync = _open(m, m.mk_flow_block_zync_multi("meet", [(a, None, False, None) for a in arbs], match_all))
    m.gen_basic_assign(r, 1)
    m.finalize_flow_block(zync)
    capfd.readouterr()
    m.build_flow()
    err = capfd.readouterr().err
    assert err == (ZYNC_NOTE.format("meet") if noted else "")
