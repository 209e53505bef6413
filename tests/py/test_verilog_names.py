"""Generated names in the Verilog text: whatever a component or module name
holds, the emitted name is a plain identifier that every tool accepts."""

import pytest

import _velquin as vq

# (what the name holds, the name, its plain form)
NAMES = [
    ("space", "my reg", "my_20reg"),
    ("dot", "a.b", "a_2eb"),
    ("brackets", "x[3]", "x_5b3_5d"),
    ("braces", "{q}", "_7bq_7d"),
    ("unicode", "zähler", "z_c3_a4hler"),
    ("NUL", "a\0b", "a_00b"),
    ("leading digit", "3d", "3d"),
    ("escape and blank", "\\esc ", "_5cesc_20"),
    ("only letters, digits and _", "Count_7", "Count_7"),
    ("empty", "", ""),
]
IDS = [n[0] for n in NAMES]
# A module name with NUL or a path separator is refused.
MODULE_NAMES = [n for n in NAMES if not any(c in n[1] for c in "\0/\\")]


@pytest.fixture
def arena(top_arena):
    return top_arena


@pytest.mark.parametrize("what,name,plain", NAMES, ids=IDS)
def test_component_names_are_written_in_plain_form(arena, what, name, plain):
    m = arena
    mem = m.mk_mem_blk(name, 8, 2)
    made = [
        ("REG", m.mk_reg(name, 8)),
        ("WIRE", m.mk_wire(name, 8)),
        ("VAL", m.mk_val(name, 8, 1)),
        ("MEM_BLOCK", mem),
        ("MEM_BLOCK_INDEXER", m.mk_mem_ele(name, mem, m.mk_wire("i", 2), 8, True)),
        ("EXPR", m.mk_expression(name, vq.LogicOp.ArithPlus, m.mk_wire("w", 8), 1)),
    ]
    for kind, ident in made:
        assert m.hcp_verilog_name(ident) == f"{kind}_{plain}_{ident.global_id}"


@pytest.mark.parametrize("what,name,plain", MODULE_NAMES, ids=[n[0] for n in MODULE_NAMES])
def test_module_names_are_written_in_plain_form(arena, what, name, plain):
    module = arena.mk_module(name)
    assert arena.module_verilog_name(module) == f"MODULE_{plain}_{module.global_id}"


def test_io_names_stay_as_given(arena):
    r = arena.mk_reg("my reg", 8)
    arena.mark_as_io(r, False, "count")
    assert arena.hcp_verilog_name(r) == f"REG_my_20reg_{r.global_id}", "the port name is given at emit"


def describe_names(design, names):
    """For each name: a counter, a memory with its elements and a sub-module
    holding a wire and an expression, all called by that name; the sub-module
    reads the counter and the top module reads the sum back."""
    m = design.m
    outputs = []
    for k, name in enumerate(names):
        count = design.counter(name, 8)
        mem = m.mk_mem_blk(name, 8, 2)
        addr = m.mk_val(f"{name}_addr", 2, 1)
        write = m.mk_mem_ele(name, mem, addr, 8, False)
        m.gen_basic_assign(write, count)
        read = m.mk_mem_ele(name, mem, addr, 8, True)
        with design.sub_module(name):
            w = m.mk_wire(name, 8)
            m.gen_basic_assign(w, count)
            total = m.mk_expression(name, vq.LogicOp.ArithPlus, w, read)
        outputs.append(design.output_of(total, f"o{k}"))
    return outputs


def test_names_of_any_text_pass_every_tool_and_simulate(design):
    names = [n[1] for n in MODULE_NAMES]
    describe_names(design, names)
    design.emit()
    sub_files = sorted(p.name for p in design.out_dir.glob("MODULE_*.v"))
    assert len(sub_files) == len(names)
    assert all(f.isascii() for f in sub_files)
    # The counter counts 0, 1, 2, ... from the master reset; the memory returns
    # the value written one edge before.
    rows = design.run(5, outputs=[f"o{k}" for k in range(len(names))])
    assert [rows[3][f"o{k}"] for k in range(len(names))] == [3 + 2] * len(names)


def test_nul_in_a_component_name_passes_every_tool(design):
    m = design.m
    r = design.counter("a\0b", 4)
    design.output(r, "r")
    design.emit()
    text = (design.out_dir / "top.v").read_text()
    assert "\0" not in text
    assert f"REG_a_00b_{r.global_id}" in text


def test_a_name_of_256_bytes_is_refused(arena):
    with pytest.raises(vq.ModelAbort, match="^name exceeds MAX_NAME_LEN"):
        arena.mk_reg("é" * 128, 4)


@pytest.mark.parametrize("extra", [0, 1])
def test_a_sub_module_file_name_longer_than_the_file_system_holds_is_refused_before_anything_is_written(
        design, extra):
    m = design.m
    # "é" is two bytes, six in plain form; a file name holds 255 bytes.
    probe = m.mk_module("probe")
    room = 255 - len(f"MODULE__{probe.global_id + 1}.v")
    name = "é" * (room // 6) + "x" * (room % 6 + extra)
    with design.sub_module(name) as sub:
        design.output(design.counter("r", 2), "r")
    file_name = m.module_verilog_name(sub) + ".v"
    assert len(file_name) == 255 + extra
    if not extra:
        design.emit()
        assert (design.out_dir / file_name).exists()
        return
    m.untrack_module_at_com_init(design.top)
    m.build_flow()
    with pytest.raises(vq.ModelAbort, match=f'^BackendVerilog::emit — the file name of module "MODULE_{name}_'
                                            f'{sub.global_id}" is 256 bytes long in Verilog form; '
                                            "a file name holds at most 255$"):
        vq.BackendVerilog(m).emit(str(design.out_dir), "top")
    assert not any(design.out_dir.iterdir())


def test_sub_module_file_carries_the_plain_name(design):
    m = design.m
    with design.sub_module("zähler v2") as sub:
        m.mk_reg("r", 1)
    expected = f"MODULE_z_c3_a4hler_20v2_{sub.global_id}"
    assert m.module_verilog_name(sub) == expected
    design.emit()
    assert (design.out_dir / f"{expected}.v").exists()
    assert f"module {expected}(" in (design.out_dir / f"{expected}.v").read_text()


def test_longest_name_passes_every_tool(design):
    m = design.m
    # The longest name a register can have and still be assigned: its
    # assignment node "ASM_NODE_{absolute name}_asm_{id}" reaches the 256-byte
    # limit of every name.
    probe = m.mk_wire("probe", 1)
    node_id = probe.global_id + 3
    room = 256 - len(f"ASM_NODE_REG__{probe.global_id + 1}_asm_{node_id}")
    name = "é." * (room // 3) + "x" * (room % 3)
    r = m.mk_reg(name, 4)
    assert r.global_id == probe.global_id + 1
    assert len(f"ASM_NODE_REG_{name}_{r.global_id}_asm_{node_id}".encode()) == 256
    m.set_reg_reset(r, m.mk_val("zero", 4, 0))
    m.gen_basic_assign(r, m.mk_expression("inc", vq.LogicOp.ArithPlus, r, 1))
    assert m.hcp_verilog_name(r) == "REG_" + "_c3_a9_2e" * (room // 3) + "x" * (room % 3) + f"_{r.global_id}"
    # A port of its own would be named after it too: a wire carries it out.
    design.output_of(r, "r")
    assert [row["r"] for row in design.run(4, outputs=["r"])] == [0, 1, 2, 3]
