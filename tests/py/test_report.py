"""BackendVerilog.report(): the summary of the files the last emit wrote."""

import json
import subprocess
import sys
from pathlib import Path

import pytest

import _velquin as vq
from verilog_tools import VerilogToolError, check_report, check_verilog

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
from bench_design import describe_design  # noqa: E402

# top reads its own "en" in src and keeps a counter; sink reads src's register
# (a crossing between siblings); leaf reads its parent's register, holds an
# IO-marked input and output, so every kind of port appears. Described in a
# fresh interpreter: identifier numbers, and with them every generated name,
# are then the same on every run.
DESIGN = """
import json
import sys
from pathlib import Path

import _velquin as vq

arena = vq.ModelArena()
top = arena.mk_module("top")
arena.set_top_module(top)
arena.track_module_at_com_init(top)
en = arena.mk_wire("en", 1)
arena.mark_as_io(en, True, "en")
count = arena.mk_reg("count", 4)
arena.set_reg_reset(count, arena.mk_val("zero", 4, 0))
arena.mark_as_io(count, False, "count")

src = arena.mk_module("src")
arena.track_module_at_com_init(src)
data = arena.mk_reg("data", 4)
step = arena.mk_expression("step", vq.LogicOp.ArithPlus, data, en)
arena.mk_mem_blk("table", 8, 3)
arena.untrack_module_at_com_init(src)

sink = arena.mk_module("sink")
arena.track_module_at_com_init(sink)
copy = arena.mk_reg("copy", 4)
leaf = arena.mk_module("leaf")
arena.track_module_at_com_init(leaf)
seen = arena.mk_reg("seen", 4)
arena.mark_as_io(seen, False, "seen")
limit = arena.mk_wire("limit", 4)
arena.mark_as_io(limit, True, "limit")
masked = arena.mk_expression("masked", vq.LogicOp.BitwiseAnd, copy, limit)
arena.untrack_module_at_com_init(leaf)
arena.untrack_module_at_com_init(sink)

arena.gen_basic_assign(count, arena.mk_expression("next", vq.LogicOp.ArithPlus, count, en))
arena.gen_basic_assign(data, step)
arena.gen_basic_assign(copy, data)
arena.gen_basic_assign(seen, masked)
arena.untrack_module_at_com_init(top)
arena.build_flow()
backend = vq.BackendVerilog(arena)
backend.emit(sys.argv[1], "design")
with open(sys.argv[2], "w") as f:
    json.dump(backend.report(), f)
"""


EXPECTED = {"top": "MODULE_top_0",
            "modules": [{"verilog_name": "MODULE_top_0",
                         "file_name": "design.v",
                         "parent": None,
                         "sub_modules": ["MODULE_src_4", "MODULE_sink_8"],
                         "registers": {"count": 2, "bits": 5},
                         "wires": 3,
                         "constants": 5,
                         "expressions": 2,
                         "memories": {"count": 0, "bits": 0},
                         "update_events": 10,
                         "ports": {"names": ["count", "clk", "mrst", "en", "seen", "limit"],
                                   "directions": ["output", "input", "input", "input", "output", "input"],
                                   "widths": [4, 1, 1, 1, 4, 4],
                                   "signals": [None, None, None, None, None, None],
                                   "signal_modules": [None, None, None, None, None, None]},
                         "components": {"names": ["count", "en", "zero", "next"],
                                        "kinds": ["Reg", "Wire", "Val", "Expression"],
                                        "widths": [4, 1, 4, 4],
                                        "verilog_names": ["REG_count_2", "WIRE_en_1", "VAL_zero_3", "EXPR_next_14"]}},
                        {"verilog_name": "MODULE_src_4",
                         "file_name": "MODULE_src_4.v",
                         "parent": "MODULE_top_0",
                         "sub_modules": [],
                         "registers": {"count": 1, "bits": 4},
                         "wires": 0,
                         "constants": 0,
                         "expressions": 1,
                         "memories": {"count": 1, "bits": 64},
                         "update_events": 4,
                         "ports": {"names": ["IO_WIRE_IO_IN_WIRE_en_1_54", "IO_WIRE_IO_IN_WIRE_clk_23_56",
                                             "IO_WIRE_IO_OUT_REG_data_5_58"],
                                   "directions": ["input", "input", "output"],
                                   "widths": [1, 1, 4],
                                   "signals": ["WIRE_en_1", "WIRE_clk_23", "REG_data_5"],
                                   "signal_modules": ["MODULE_top_0", "MODULE_top_0", "MODULE_src_4"]},
                         "components": {"names": ["data", "step", "table"],
                                        "kinds": ["Reg", "Expression", "MemBlock"],
                                        "widths": [4, 4, 8],
                                        "verilog_names": ["REG_data_5", "EXPR_step_6", "MEM_BLOCK_table_7"]}},
                        {"verilog_name": "MODULE_sink_8",
                         "file_name": "MODULE_sink_8.v",
                         "parent": "MODULE_top_0",
                         "sub_modules": ["MODULE_leaf_10"],
                         "registers": {"count": 1, "bits": 4},
                         "wires": 0,
                         "constants": 0,
                         "expressions": 0,
                         "memories": {"count": 0, "bits": 0},
                         "update_events": 5,
                         "ports": {"names": ["IO_WIRE_IO_IN_REG_data_5_60", "IO_WIRE_IO_IN_WIRE_clk_23_62",
                                             "IO_WIRE_IO_OUT_REG_seen_11_78", "IO_WIRE_IO_IN_anon_83"],
                                   "directions": ["input", "input", "output", "input"],
                                   "widths": [4, 1, 4, 4],
                                   "signals": ["REG_data_5", "WIRE_clk_23", "REG_seen_11", "limit"],
                                   "signal_modules": ["MODULE_src_4", "MODULE_top_0", "MODULE_leaf_10",
                                                      "MODULE_top_0"]},
                         "components": {"names": ["copy"],
                                        "kinds": ["Reg"],
                                        "widths": [4],
                                        "verilog_names": ["REG_copy_9"]}},
                        {"verilog_name": "MODULE_leaf_10",
                         "file_name": "MODULE_leaf_10.v",
                         "parent": "MODULE_sink_8",
                         "sub_modules": [],
                         "registers": {"count": 1, "bits": 4},
                         "wires": 1,
                         "constants": 1,
                         "expressions": 1,
                         "memories": {"count": 0, "bits": 0},
                         "update_events": 7,
                         "ports": {"names": ["IO_WIRE_IO_IN_REG_copy_9_64", "IO_WIRE_IO_IN_WIRE_clk_23_66",
                                             "IO_WIRE_IO_OUT_REG_seen_11_76", "IO_WIRE_IO_IN_anon_85"],
                                   "directions": ["input", "input", "output", "input"],
                                   "widths": [4, 1, 4, 4],
                                   "signals": ["REG_copy_9", "WIRE_clk_23", "REG_seen_11", "limit"],
                                   "signal_modules": ["MODULE_sink_8", "MODULE_top_0", "MODULE_leaf_10",
                                                      "MODULE_top_0"]},
                         "components": {"names": ["seen", "limit", "masked"],
                                        "kinds": ["Reg", "Wire", "Expression"],
                                        "widths": [4, 4, 4],
                                        "verilog_names": ["REG_seen_11", "WIRE_limit_12", "EXPR_masked_13"]}}]}


def test_report_of_a_hierarchical_design_with_routed_reads(tmp_path):
    script = tmp_path / "design.py"
    script.write_text(DESIGN)
    (tmp_path / "out").mkdir()
    subprocess.run([sys.executable, str(script), str(tmp_path / "out"), str(tmp_path / "report.json")],
                   check=True, capture_output=True)
    assert json.loads((tmp_path / "report.json").read_text()) == EXPECTED
    check_verilog(tmp_path / "out", "design")


def open_top(arena):
    """A top module, set and tracked at the component stage."""
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    return top


def small_design(arena):
    """A top module with a counter and one sub-module with a memory; returns the top."""
    top = open_top(arena)
    count = arena.mk_reg("count", 8)
    arena.mark_as_io(count, False, "count")
    sub = arena.mk_module("sub")
    arena.track_module_at_com_init(sub)
    arena.mk_mem_blk("mem", 8, 4)
    arena.untrack_module_at_com_init(sub)
    arena.gen_basic_assign(count, arena.mk_expression("next", vq.LogicOp.ArithPlus, count, 1))
    arena.untrack_module_at_com_init(top)
    arena.build_flow()
    return top


def test_report_before_a_finished_emit_raises(tmp_path):
    arena = vq.ModelArena()
    small_design(arena)
    backend = vq.BackendVerilog(arena)
    with pytest.raises(RuntimeError, match="^report: emit has not run$"):
        backend.report()
    with pytest.raises(vq.ModelAbort):
        backend.emit(str(tmp_path / "missing"), "top")
    with pytest.raises(RuntimeError, match="^report: emit has not run$"):
        backend.report()
    backend.emit(str(tmp_path), "top")
    assert backend.report()["modules"][0]["file_name"] == "top.v"
    # A failed emit leaves no report of an earlier one behind.
    with pytest.raises(vq.ModelAbort):
        backend.emit(str(tmp_path / "missing"), "top")
    with pytest.raises(RuntimeError, match="^report: emit has not run$"):
        backend.report()


def test_report_follows_the_last_emit(tmp_path):
    arena = vq.ModelArena()
    top = small_design(arena)
    sub_file = f"{arena.module_verilog_name(arena.mk_module('probe'))}.v"  # a name that is in no file
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "first")
    first = backend.report()
    backend.emit(str(tmp_path), "second")
    second = backend.report()
    assert [m["file_name"] for m in first["modules"]][0] == "first.v"
    assert [m["file_name"] for m in second["modules"]][0] == "second.v"
    first["modules"][0]["file_name"] = "second.v"
    assert first == second
    assert sub_file not in [m["file_name"] for m in second["modules"]]
    assert second["top"] == f"MODULE_top_{top.global_id}"


def plain_values(value):
    """Whether `value` is built of str, int, list, dict with str keys, and None only."""
    stack = [value]
    while stack:
        v = stack.pop()
        if isinstance(v, dict):
            if not all(type(k) is str for k in v):
                return False
            stack.extend(v.values())
        elif isinstance(v, list):
            stack.extend(v)
        elif v is not None and type(v) not in (str, int):
            return False
    return True


def test_report_holds_plain_values_only(tmp_path):
    arena = vq.ModelArena()
    small_design(arena)
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "top")
    report = backend.report()
    assert plain_values(report)
    assert json.loads(json.dumps(report)) == report
    # Each call makes new objects: changing one report leaves the next alone.
    report["modules"].clear()
    assert backend.report()["modules"]


@pytest.mark.parametrize(
    "memories",
    [
        [],
        [(8, 4)],
        [(8, 4), (3, 1)],
        [(1 << 30, 28)] * 64,  # the sum needs 65 bits
        [(8, 28), (16, 20), (5, 1)],
    ],
)
def test_memory_bits_are_exact_at_any_size(tmp_path, memories):
    arena = vq.ModelArena()
    top = open_top(arena)
    for k, (width, index_width) in enumerate(memories):
        arena.mk_mem_blk(f"m{k}", width, index_width)
    arena.untrack_module_at_com_init(top)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "top")
    mems = backend.report()["modules"][0]["memories"]
    assert mems == {"count": len(memories), "bits": sum(w << iw for w, iw in memories)}


def test_components_are_those_construction_calls_made(tmp_path):
    arena = vq.ModelArena()
    top = open_top(arena)
    go = arena.mk_wire("go", 1)
    arena.mark_as_io(go, True, "go")
    acc = arena.mk_reg("acc", 8)
    arena.mark_as_io(acc, False, "acc")
    arb = arena.mk_arb("bus", vq.ArbSamePriPolicy.AckOne)
    leaf = arena.arb_add_leaf(arb, 1)
    arena.mark_as_io(arena.arb_get_leaf_req_wire(arb, leaf), True, "req")
    arena.mark_as_io(arena.arb_get_leaf_ack_wire(arb, leaf), False, "gnt")
    arena.untrack_module_at_com_init(top)
    arena.track_module_at_flow_init(top)
    seq = arena.mk_flow_block_seq("steps")
    arena.initialize_flow_block(seq)
    one, two = arena.mk_val("one", 8, 1), arena.mk_val("two", 8, 2)
    arena.gen_basic_assign(acc, one)
    arena.gen_basic_assign(acc, two)
    arena.finalize_flow_block(seq)
    arena.untrack_module_at_flow_init(top)
    arena.build_flow()
    made = {(name, arena.hcp_verilog_name(h)) for name, h in (("go", go), ("acc", acc), ("one", one), ("two", two))}
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "top")
    (module,) = backend.report()["modules"]
    components = module["components"]
    # The arbiter's wires, the sequence's state registers and the build's
    # clock and reset are the engine's.
    assert sorted(zip(components["names"], components["verilog_names"])) == sorted(made)
    assert module["registers"]["count"] > 1
    check_verilog(tmp_path, "top")


def test_report_of_the_benchmark_design(tmp_path):
    arena, mods, _ = describe_design(vq, 600, 1, regs_per_module=200)
    names = [arena.module_verilog_name(m) for m, _ in mods]
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "top")
    top, *subs = backend.report()["modules"]
    assert top["sub_modules"] == names
    assert [m["verilog_name"] for m in subs] == names
    for m in subs:
        assert m["registers"] == {"count": 200, "bits": 1600}
        assert m["expressions"] == 200
        components = m["components"]
        assert components["names"] == [f"r{i}" for i in range(200)] + ["e"] * 200
        assert components["kinds"] == ["Reg"] * 200 + ["Expression"] * 200
        assert components["widths"] == [8] * 400
        # Register i reads register i of the next module: 200 outputs, 200
        # inputs and the clock.
        directions = m["ports"]["directions"]
        assert (directions.count("output"), directions.count("input")) == (200, 201)


def test_every_port_of_a_deep_input_names_the_top_port(tmp_path):
    arena = vq.ModelArena()
    modules = [open_top(arena)]
    for i in range(6):
        modules.append(arena.mk_module(f"m{i}"))
        arena.track_module_at_com_init(modules[-1])
    deep = arena.mk_wire("deep", 4)
    arena.mark_as_io(deep, True, "deep_in")
    out = arena.mk_reg("out", 4)
    arena.mark_as_io(out, False, "deep_out")
    arena.gen_basic_assign(out, deep)
    for m in reversed(modules):
        arena.untrack_module_at_com_init(m)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "top")
    top, *chain = backend.report()["modules"]
    top_name = top["verilog_name"]
    last = chain[-1]
    out_name = last["components"]["verilog_names"][last["components"]["names"].index("out")]
    out_module = last["verilog_name"]
    for m in chain:
        ports = m["ports"]
        carried = sorted(zip(ports["directions"], ports["widths"], ports["signals"], ports["signal_modules"]))
        # The input mark's chain, the output mark's chain, the clock.
        assert ("input", 4, "deep_in", top_name) in carried
        assert ("output", 4, out_name, out_module) in carried
        assert len(carried) == 3
    check_verilog(tmp_path, "top")


def drop_last_port(report):
    for column in report["modules"][1]["ports"].values():
        column.pop()


def routed_port(report):
    """Index of the first port of the first sub-module that carries a signal of another sub-module."""
    ports = report["modules"][1]["ports"]
    return next(i for i, m in enumerate(ports["signal_modules"]) if m not in (None, report["top"]))


SPOILS = {
    "port renamed": lambda r: r["modules"][1]["ports"]["names"].__setitem__(0, "other"),
    "port direction": lambda r: r["modules"][1]["ports"]["directions"].reverse(),
    "port width": lambda r: r["modules"][1]["ports"]["widths"].__setitem__(0, 99),
    "port missing": drop_last_port,
    "carried signal elsewhere": lambda r: r["modules"][1]["ports"]["signal_modules"].__setitem__(
        routed_port(r), r["top"]
    ),
    "component not in its file": lambda r: r["modules"][1]["components"]["verilog_names"].__setitem__(0, "REG_r0_1"),
    "module missing": lambda r: r["modules"].pop(),
    "wrong parent": lambda r: r["modules"][2].__setitem__("parent", r["modules"][1]["verilog_name"]),
    "wrong file": lambda r: r["modules"][1].__setitem__("file_name", r["modules"][2]["file_name"]),
}


@pytest.mark.parametrize("spoil", sorted(SPOILS))
def test_the_report_check_finds_each_mismatch(tmp_path, spoil):
    arena, _, _ = describe_design(vq, 4, 1, regs_per_module=2)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    backend.emit(str(tmp_path), "top")
    report = backend.report()
    check_report(tmp_path, report)
    SPOILS[spoil](report)
    with pytest.raises(VerilogToolError):
        check_report(tmp_path, report)
