"""ModelArena.flow_graph_dot: the compiled control graph as Graphviz DOT text.
Exact nodes, edges and clusters of small designs; Graphviz accepts the text
of designs of every block kind, whole and per module; the same model gives
the same text; and the calls it refuses."""

import re
import subprocess
import sys
from collections import Counter
from pathlib import Path

import pytest

import _velquin as vq

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
from bench_blocks import describe_design  # noqa: E402

NOT_BUILT = "flow_graph_dot: build_flow has not run on this model"

_NODE = re.compile(r'^(n\d+) \[shape=(\w+)(, style=dashed)?, label="(.*)"\];$')
_EDGE = re.compile(r'^(n\d+) -> (n\d+)(?: \[(style=dashed, )?label="([^"]*)"\])?;$')
_CLUSTER = re.compile(r"^subgraph (cluster_\w+) \{$")
_LABEL = re.compile(r'^label="([^"]*)";$')


class Graph:
    """The statements of the writer's DOT text: nodes with their label lines (a record's
    fields), the cluster labels each node sits in, and the edges."""

    def __init__(self, text):
        self.nodes = {}  # id -> list of label lines or record fields
        self.dashed = set()
        self.where = {}  # id -> tuple of the labels of its enclosing clusters
        self.edges = []  # (from, to, label or None, dashed)
        lines = [line.strip() for line in text.splitlines()]
        assert lines[0] == "digraph control_graph {" and lines[-1] == "}"
        clusters = []
        for line in lines[1:-1]:
            if m := _CLUSTER.match(line):
                clusters.append(None)
            elif m := _LABEL.match(line):
                clusters[-1] = m[1]
            elif line == "}":
                clusters.pop()
            elif m := _NODE.match(line):
                label = m[4]
                if m[2] == "record":
                    assert label.startswith("{") and label.endswith("}")
                    self.nodes[m[1]] = label[1:-1].split("|")
                else:
                    self.nodes[m[1]] = label.split("\\n")
                if m[3]:
                    self.dashed.add(m[1])
                self.where[m[1]] = tuple(clusters)
            elif m := _EDGE.match(line):
                self.edges.append((m[1], m[2], m[4], bool(m[3])))
            else:
                assert line.startswith(("node [", "edge [")), line
        assert not clusters

    def name(self, node):
        """The node's absolute name without its number."""
        return re.sub(r"_\d+$", "", self.nodes[node][0])

    def named_edges(self):
        return Counter((self.name(a), self.name(b), label, dashed) for a, b, label, dashed in self.edges)


def flow_design(describe):
    """A built one-module design: `describe(m)` makes its components and flow blocks (at flow stage)."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_flow_init(top)
    out = describe(m)
    m.finalize_flow_procedure()
    m.untrack_module_at_flow_init(top)
    m.build_flow()
    return m, top, out


def block(m, ident, body):
    m.initialize_flow_block(ident)
    body()
    m.finalize_flow_block(ident)
    return ident


def test_a_sequence_of_three_steps(capsys):
    def describe(m):
        regs = [m.mk_reg(n, 8) for n in "abc"]
        vals = [m.mk_val(f"v{k}", 8, k) for k in range(3)]

        def steps():
            for r, v in zip(regs, vals):
                m.gen_basic_assign(r, v)

        return block(m, m.mk_flow_block_seq("s"), steps), regs, vals

    m, top, (seq, regs, vals) = flow_design(describe)
    text = m.flow_graph_dot()
    g = Graph(text)
    s = seq.global_id
    a, b, c = (m.hcp_verilog_name(r) for r in regs)
    states = [f"STATE_NODE_seq_state_{s}_{k}" for k in range(3)]
    assert Counter(g.name(n) for n in g.nodes) == Counter(
        ["START_NODE_start", *states, *(f"ASM_NODE_{r}_asm" for r in (a, b, c))]
    )
    assert g.named_edges() == Counter(
        [
            ("START_NODE_start", states[0], None, False),
            (states[0], states[1], None, False),
            (states[1], states[2], None, False),
            *((states[k], f"ASM_NODE_{r}_asm", None, False) for k, r in enumerate((a, b, c))),
        ]
    )
    module, root = m.module_verilog_name(top), f"SEQUENTIAL_s_{s}"
    by_name = {g.name(n): n for n in g.nodes}
    assert g.where[by_name["START_NODE_start"]] == (module,)
    for k, r in enumerate((a, b, c)):
        state, asm = by_name[states[k]], by_name[f"ASM_NODE_{r}_asm"]
        assert g.where[state] == g.where[asm] == (module, root)
        assert re.fullmatch(rf"SR_ST_seq_state_{s}_{k}_ST_\d+", g.nodes[state][1])
        assert g.nodes[asm][1:] == [f"{r}[7:0] \\<= {m.hcp_verilog_name(vals[k])}[7:0]"]
    assert re.fullmatch(r"SR_ST_start_ST_\d+", g.nodes[by_name["START_NODE_start"]][1])
    assert not g.dashed
    # The closing note of the issue shows this picture.
    print(text)
    assert m.flow_graph_dot() == text, "reading the graph changes nothing"


def test_a_cwhile_loop():
    def describe(m):
        c, r, v = m.mk_wire("c", 1), m.mk_reg("r", 8), m.mk_val("v", 8, 7)
        loop = m.mk_flow_block_cwhile("w", c)
        body = m.mk_flow_block_seq("b")
        block(m, loop, lambda: block(m, body, lambda: m.gen_basic_assign(r, v)))
        return loop, body, c, r

    m, _, (loop, body, c, r) = flow_design(describe)
    g = Graph(m.flow_graph_dot())
    w, state = loop.global_id, f"STATE_NODE_seq_state_{body.global_id}_0"
    decision, leave, asm = f"PSEUDO_NODE_cwhile_cond_{w}", f"PSEUDO_NODE_cwhile_exit_{w}", f"ASM_NODE_{m.hcp_verilog_name(r)}_asm"
    assert Counter(g.name(n) for n in g.nodes) == Counter(["START_NODE_start", decision, leave, state, asm])
    edges = g.named_edges()
    not_c = next(label for (a, b, label, _) in edges if b == leave)
    assert re.fullmatch(rf"EXPR_cwhile_not_cond_{w}_\d+", not_c)
    assert edges == Counter(
        [
            ("START_NODE_start", decision, None, False),
            (state, decision, None, False),
            (decision, state, m.hcp_verilog_name(c), False),
            (decision, leave, not_c, False),
            (state, asm, None, False),
        ]
    )
    by_name = {g.name(n): n for n in g.nodes}
    assert g.nodes[by_name[decision]] == [g.nodes[by_name[decision]][0]], "a pseudo node has no register"


def test_hold_reset_and_start_triggers_are_dashed_edges():
    """A pipeline's body gets the pipeline's controls: its nodes hang on them by dashed edges."""

    def describe(m):
        arb = m.mk_arb("arb", vq.ArbSamePriPolicy.AckOne)
        r = m.mk_reg("r", 8)
        pip = m.mk_flow_block_pip("pip", arb, auto_req=True)
        block(m, pip, lambda: block(m, m.mk_flow_block_seq("body"), lambda: m.gen_basic_assign(r, 1)))
        m.arb_set_hold(arb, m.mk_wire("h", 1))
        m.arb_set_reset(arb, m.mk_wire("x", 1))
        return pip

    m, _, _ = flow_design(describe)
    g = Graph(m.flow_graph_dot())
    dashed = Counter(label for (_, _, label, is_dashed) in g.edges if is_dashed)
    assert set(dashed) <= {"hold", "reset", "start"} and dashed, g.edges
    for a, _, _, is_dashed in g.edges:
        if is_dashed:
            assert g.name(a).startswith("OPR_NODE_flow_"), "a trigger is a block's trigger node"


def every_block_kind():
    m, mods, _ = describe_design(vq, 80)
    m.build_flow()
    return m, mods


def run_dot(text, tmp_path, name):
    src = tmp_path / f"{name}.dot"
    src.write_text(text)
    r = subprocess.run(["dot", "-Tsvg", "-o", str(tmp_path / f"{name}.svg"), str(src)], capture_output=True, text=True)
    assert r.returncode == 0 and r.stderr == "", r.stderr
    assert (tmp_path / f"{name}.svg").read_text().lstrip().startswith("<?xml")


def test_graphviz_accepts_the_graph_of_every_block_kind(tmp_path, capfd):
    m, mods = every_block_kind()
    capfd.readouterr()
    whole = m.flow_graph_dot()
    names = " ".join(Graph(whole).name(n) for n in Graph(whole).nodes)
    for kind in ("STATE_NODE", "SYN_NODE", "PSEUDO_NODE", "OPR_NODE", "WAITCOND_NODE", "WAITCYCLE_NODE",
                 "COUNTER_NODE", "START_NODE", "ASM_NODE"):
        assert kind in names
    run_dot(whole, tmp_path, "whole")
    # The graphs of the sub-modules, one by one, hold the whole graph's nodes
    # and edges but the top module's start node, which they draw dashed.
    g = Graph(whole)
    start = next(n for n in g.nodes if g.name(n) == "START_NODE_start")
    nodes, edges = {start}, Counter()
    for k, (mod, *_rest) in enumerate(mods):
        text = m.flow_graph_dot(module_i=mod)
        run_dot(text, tmp_path, f"module{k}")
        part = Graph(text)
        assert part.dashed == {start}
        nodes |= set(part.nodes)
        edges += Counter(part.edges)
    assert nodes == set(g.nodes)
    assert edges == Counter(g.edges)


def test_zero_cycle_roots_and_module_level_assignments(tmp_path):
    """A root zero-cycle block is one assignment node; a module-level assignment hangs on nothing."""

    def describe(m):
        c, r, q = m.mk_wire("c", 1), m.mk_reg("r", 8), m.mk_reg("q", 8)
        head = m.mk_flow_block_zif("z", c)
        block(m, head, lambda: m.gen_basic_assign(r, 1))
        block(m, m.mk_flow_block_zelse("e"), lambda: m.gen_basic_assign(r, 2))
        m.finalize_flow_procedure()
        m.gen_basic_assign(q, r)
        return head, r, q

    m, top, (head, r, q) = flow_design(describe)
    text = m.flow_graph_dot()
    run_dot(text, tmp_path, "zero")
    g = Graph(text)
    by_name = {g.name(n): n for n in g.nodes}
    result = by_name[f"ASM_NODE_zcif_result_{head.global_id}"]
    rn = m.hcp_verilog_name(r)
    assert sorted(row.split(" ")[0] for row in g.nodes[result][1:]) == [f"{rn}[7:0]", f"{rn}[7:0]"]
    assert g.where[result] == (m.module_verilog_name(top), f"ZERO_COND_IF_z_{head.global_id}")
    module_level = by_name[f"ASM_NODE_{m.hcp_verilog_name(q)}_asm"]
    assert g.where[module_level] == (m.module_verilog_name(top),)
    assert g.nodes[module_level][1:] == [f"{m.hcp_verilog_name(q)}[7:0] \\<= {rn}[7:0]"]
    assert g.edges == []


SAME_TEXT = """
import sys
sys.path.insert(0, sys.argv[1])
import _velquin as vq
from bench_blocks import describe_design
m, _, _ = describe_design(vq, 40)
m.build_flow()
sys.stdout.write(m.flow_graph_dot())
"""


def test_the_same_design_gives_the_same_text():
    bench = str(Path(__file__).resolve().parents[2] / "bench")
    runs = [
        subprocess.run([sys.executable, "-c", SAME_TEXT, bench], capture_output=True, text=True, check=True).stdout
        for _ in range(2)
    ]
    assert runs[0] == runs[1] and runs[0].startswith("digraph")


def test_refused_before_build_flow_after_an_aborted_build_and_once_the_backend_took_the_model(capfd):
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    with pytest.raises(vq.ModelAbort, match=f"^{NOT_BUILT}$"):
        m.flow_graph_dot()
    m.track_module_at_flow_init(top)
    block(m, m.mk_flow_block_seq("empty"), lambda: None)
    m.untrack_module_at_flow_init(top)
    with pytest.raises(vq.ModelAbort, match="^seq flow block has no element$"):
        m.build_flow()
    with pytest.raises(vq.ModelAbort, match=f"^{NOT_BUILT}$"):
        m.flow_graph_dot(top)

    built, built_top, _ = flow_design(lambda m: block(m, m.mk_flow_block_seq("s"), lambda: m.gen_basic_assign(m.mk_reg("r", 1), 1)))
    built.flow_graph_dot(built_top)
    vq.BackendVerilog(built)
    with pytest.raises(vq.ModelAbort, match=f"^{NOT_BUILT}$"):
        built.flow_graph_dot()
    assert NOT_BUILT in capfd.readouterr().err
    with pytest.raises(TypeError):
        built.flow_graph_dot(module_i=3)
