"""Checks emitted Verilog with real tools.

`check_verilog(out_dir, top)` compiles every file of an output directory with
iverilog and lints it with verilator and yosys; `simulate(...)` runs it with a
generated testbench and returns the named outputs cycle by cycle.

verilator warning classes accepted (and only these), because the emitted
style produces them by design:

- COMBDLY: every assignment is non-blocking ("<="), also in the "always @(*)"
  blocks that drive wires and output ports. The last assignment of a block
  wins, which is how update-event priorities are expressed; simulators and
  synthesis treat the block as combinational all the same.
- WIDTH: operands are not padded or cut to a common width. An expression is
  as wide as its operand A whatever the width of B (a + b of 8 and 12 bits
  is 8 bits wide), comparisons may mix widths, and memories are indexed by
  signals of any width; Verilog's own extension and truncation rules give
  the intended meaning.
"""

from __future__ import annotations

import re
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

VERILATOR_ACCEPTED_WARNINGS = ("COMBDLY", "WIDTH")

_PORT_RE = re.compile(r"^\s*(input|output)\s+(?:wire|reg)\s+(?:\[(\d+):0\]\s*)?(\w+)\s*,?\s*$")
_MODULE_RE = re.compile(r"^module\s+(\w+)\(\s*$", re.MULTILINE)


class VerilogToolError(AssertionError):
    """A tool rejected the Verilog; the message holds the command and its output."""


@dataclass(frozen=True)
class Port:
    name: str
    width: int
    is_input: bool


def verilog_files(out_dir: str | Path) -> list[Path]:
    files = sorted(Path(out_dir).glob("*.v"))
    if not files:
        raise VerilogToolError(f"no Verilog files in {out_dir}")
    return files


def _top_header(out_dir: str | Path, top: str) -> tuple[str, str]:
    """The top module's name and the text of its port list."""
    text = (Path(out_dir) / f"{top}.v").read_text()
    m = _MODULE_RE.search(text)
    if m is None:
        raise VerilogToolError(f"no module header in {top}.v")
    return m.group(1), text[m.end() : text.index(");", m.end())]


def top_module_name(out_dir: str | Path, top: str) -> str:
    return _top_header(out_dir, top)[0]


def top_ports(out_dir: str | Path, top: str) -> list[Port]:
    """The ports of the top module, from its header."""
    ports = []
    for line in _top_header(out_dir, top)[1].splitlines():
        if not line.strip():
            continue
        m = _PORT_RE.match(line)
        if m is None:
            raise VerilogToolError(f"unexpected port line in {top}.v: {line!r}")
        ports.append(Port(m.group(3), int(m.group(2)) + 1 if m.group(2) else 1, m.group(1) == "input"))
    return ports


def _mentions(text: str, name: str) -> bool:
    return re.search(rf"(?<![\w$]){re.escape(name)}(?![\w$])", text) is not None


def check_report(out_dir: str | Path, report: dict) -> None:
    """Check BackendVerilog.report() against the files it describes: one entry per file, each
    module's ports exactly as its port list declares them, and every Verilog name it lists (signals
    that ports carry, components, sub-module instances) in the file of its module. Raise
    VerilogToolError naming every mismatch."""
    out_dir = Path(out_dir)
    modules = report["modules"]
    problems = []
    files = [p.name for p in verilog_files(out_dir)]
    if sorted(m["file_name"] for m in modules) != files:
        problems.append(f"files {sorted(m['file_name'] for m in modules)} listed, {files} written")
    if report["top"] != modules[0]["verilog_name"] or modules[0]["parent"] is not None:
        problems.append(f"the first module is not the top {report['top']}")
    texts = {m["verilog_name"]: (out_dir / m["file_name"]).read_text() for m in modules}
    parents = {m["verilog_name"]: m["parent"] for m in modules}
    for m in modules:
        name, stem, text = m["verilog_name"], m["file_name"].removesuffix(".v"), texts[m["verilog_name"]]
        if _top_header(out_dir, stem)[0] != name:
            problems.append(f"{m['file_name']} does not hold module {name}")
        ports = m["ports"]
        listed = [Port(n, w, d == "input") for n, d, w in zip(ports["names"], ports["directions"], ports["widths"])]
        if top_ports(out_dir, stem) != listed:
            problems.append(f"{name}: ports {listed} listed, {top_ports(out_dir, stem)} declared")
        for signal, where in zip(ports["signals"], ports["signal_modules"]):
            if (signal is None) != (where is None) or (signal is not None and not _mentions(texts.get(where, ""), signal)):
                problems.append(f"{name}: a port carries {signal} of {where}, which is not there")
        for vname in m["components"]["verilog_names"]:
            if vname is not None and not _mentions(text, vname):
                problems.append(f"{name}: component {vname} is not in {m['file_name']}")
        for sub in m["sub_modules"]:
            if parents.get(sub) != name or re.search(rf"^{sub}  {sub} \($", text, re.M) is None:
                problems.append(f"{name}: sub-module {sub} is not instanced there or names another parent")
    if problems:
        raise VerilogToolError("report does not match the files:\n" + "\n".join(problems))


def _run(cmd: list[str], cwd: str | Path | None = None) -> str:
    proc = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if proc.returncode != 0:
        raise VerilogToolError(f"{' '.join(cmd)} failed ({proc.returncode}):\n{proc.stdout}{proc.stderr}")
    return proc.stdout


def compile_verilog(out_dir: str | Path, top: str) -> None:
    files = [str(f) for f in verilog_files(out_dir)]
    with tempfile.TemporaryDirectory() as tmp:
        _run(["iverilog", "-g2005", "-s", top_module_name(out_dir, top), "-o", str(Path(tmp) / "a.vvp"), *files])


def lint_verilog(out_dir: str | Path, top: str, also_accepted: tuple[str, ...] = ()) -> None:
    """`also_accepted`: verilator warning classes the design at hand earns by itself."""
    files = [str(f) for f in verilog_files(out_dir)]
    module = top_module_name(out_dir, top)
    no_warn = [f"-Wno-{w}" for w in (*VERILATOR_ACCEPTED_WARNINGS, *also_accepted)]
    _run(["verilator", "--lint-only", *no_warn, "--top-module", module, *files])
    script = f"read_verilog {' '.join(files)}; hierarchy -check -top {module}; proc; check -assert"
    _run(["yosys", "-q", "-p", script])


def check_verilog(out_dir: str | Path, top: str) -> None:
    """Compile with iverilog, lint with verilator and yosys; raise VerilogToolError on any complaint."""
    compile_verilog(out_dir, top)
    lint_verilog(out_dir, top)


def _testbench(module: str, ports: list[Port], cycles: int, stimulus: dict[str, list[int]],
               outputs: list[str]) -> str:
    by_name = {p.name: p for p in ports}
    lines = ["`timescale 1ns/1ns", "module velquin_tb;"]
    for p in ports:
        rng = f"[{p.width - 1}:0] " if p.width > 1 else ""
        lines.append(f"  {'reg' if p.is_input else 'wire'} {rng}{p.name};")
    conns = ",\n".join(f"    .{p.name}({p.name})" for p in ports)
    lines.append(f"  {module} dut (\n{conns}\n  );")
    lines.append("  initial begin")
    # Inputs change after time 0, when every combinational block is waiting for them.
    lines.append("    #1;")
    for p in ports:
        if p.is_input:
            lines.append(f"    {p.name} = 0;")
    for k in range(cycles):
        for name, values in stimulus.items():
            lines.append(f"    {name} = {by_name[name].width}'d{values[k] if k < len(values) else values[-1]};")
        lines.append("    #5 clk = 1;")
        fmt = " ".join(["%h"] * len(outputs))
        args = "".join(f", {o}" for o in outputs)
        lines.append(f'    #1 $display("VQ {k} {fmt}"{args});')
        lines.append("    #4 clk = 0;")
    lines += ["    $finish;", "  end", "endmodule", ""]
    return "\n".join(lines)


def simulate(out_dir: str | Path, top: str, cycles: int, inputs: dict[str, list[int]] | None = None,
             outputs: list[str] = (), mrst: list[int] | None = None) -> list[dict[str, int | None]]:
    """Run the design for `cycles` clock cycles and return the outputs after each rising edge.

    Inputs (including "mrst", which defaults to 1 in the first cycle and 0 after)
    take the k-th value of their list during cycle k, the last value once the list
    runs out, and 0 when not given. They change while "clk" is low, so every
    rising edge sees stable inputs. Element k of the result maps each output name
    to its value just after the k-th rising edge (None when any bit is x or z).
    """
    ports = top_ports(out_dir, top)
    names = {p.name for p in ports}
    stimulus = {"mrst": mrst if mrst is not None else [1, 0]}
    stimulus.update(inputs or {})
    for name in [*stimulus, *outputs, "clk"]:
        if name not in names:
            raise VerilogToolError(f"the top module has no port {name!r}; ports: {sorted(names)}")
    module = top_module_name(out_dir, top)
    with tempfile.TemporaryDirectory() as tmp:
        tb = Path(tmp) / "velquin_tb.v"
        tb.write_text(_testbench(module, ports, cycles, stimulus, list(outputs)))
        vvp = Path(tmp) / "sim.vvp"
        _run(["iverilog", "-g2005", "-s", "velquin_tb", "-o", str(vvp), str(tb),
              *[str(f) for f in verilog_files(out_dir)]])
        out = _run(["vvp", "-n", str(vvp)], cwd=tmp)
    rows = []
    for line in out.splitlines():
        if not line.startswith("VQ "):
            continue
        fields = line.split()[2:]
        rows.append({o: (None if re.search("[xXzZ]", v) else int(v, 16)) for o, v in zip(outputs, fields)})
    if len(rows) != cycles:
        raise VerilogToolError(f"simulation printed {len(rows)} of {cycles} cycles:\n{out}")
    return rows
