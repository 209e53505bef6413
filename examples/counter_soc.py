"""A small design described from Python and written out as Verilog.

top
 +- datapath      a 16 x 8 memory written with the event counter
     +- alu       adds a constant to the word read back

The top module counts enabled cycles into an 8-bit register, arbitrates two
request inputs, and exposes the counter, the grants and the ALU result as
ports. Besides the Verilog it writes the backend's report of the files as
report.json and prints one line per module: registers and their bits,
memories and their bits, ports.
Usage: python examples/counter_soc.py OUTPUT_DIR
"""

from __future__ import annotations

import json
import os
import sys
from typing import TYPE_CHECKING

import _velquin as vq

if TYPE_CHECKING:
    from _velquin import _Report  # the report's shape, known to the type stub only


def describe(arena: vq.ModelArena) -> vq.ModuleIdent:
    top = arena.mk_module("top")
    # Module-level assignments always land in the top module, so name it first.
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)

    en = arena.mk_wire("en", 1)
    arena.mark_as_io(en, True, "en")
    count = arena.mk_reg("count", 8)
    arena.set_reg_reset(count, arena.mk_val("zero", 8, 0))
    arena.mark_as_io(count, False, "count")

    arb = arena.mk_arb("bus", vq.ArbSamePriPolicy.AckOne)
    for i in range(2):
        leaf = arena.arb_add_leaf(arb, 1)
        arena.mark_as_io(arena.arb_get_leaf_req_wire(arb, leaf), True, f"req{i}")
        arena.mark_as_io(arena.arb_get_leaf_ack_wire(arb, leaf), False, f"gnt{i}")

    datapath = arena.mk_module("datapath")
    arena.track_module_at_com_init(datapath)
    mem = arena.mk_mem_blk("mem", 8, 4)
    wr = arena.mk_mem_ele("wr", mem, count, 8, False)
    raddr = arena.mk_wire("raddr", 4)
    arena.mark_as_io(raddr, True, "raddr")
    rd = arena.mk_mem_ele("rd", mem, raddr, 8, True)

    alu = arena.mk_module("alu")
    arena.track_module_at_com_init(alu)
    total = arena.mk_reg("total", 8)
    arena.mark_as_io(total, False, "total")
    arena.untrack_module_at_com_init(alu)
    arena.untrack_module_at_com_init(datapath)

    # Behaviour: module-level (clocked by "clk") assignments.
    nxt = arena.mk_expression("nxt", vq.LogicOp.ArithPlus, count, en)
    arena.gen_basic_assign(count, nxt)
    arena.gen_basic_assign(wr, count)
    arena.gen_basic_assign(total, arena.mk_expression("sum", vq.LogicOp.ArithPlus, rd, 3))
    arena.untrack_module_at_com_init(top)
    return top


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print((__doc__ or "").strip().splitlines()[-1], file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    arena = vq.ModelArena()
    describe(arena)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    backend.emit(out, "top")
    report = backend.report()
    with open(os.path.join(out, "report.json"), "w") as f:
        json.dump(report, f, indent=2)
    print(f"Verilog written to {os.path.abspath(out)}:")
    for name in sorted(os.listdir(out)):
        if name.endswith(".v"):
            print("  " + name)
    print("\n".join(size_table(report)))
    return 0


def size_table(report: _Report) -> list[str]:
    """One line per module, in file order: name, registers/bits, memories/bits, ports."""
    rows = [("module", "registers/bits", "memories/bits", "ports")]
    for m in report["modules"]:
        regs, mems = m["registers"], m["memories"]
        rows.append((m["verilog_name"], f"{regs['count']}/{regs['bits']}", f"{mems['count']}/{mems['bits']}",
                     str(len(m["ports"]["names"]))))
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    return [f"{row[0]:<{widths[0]}}  " + "  ".join(f"{cell:>{w}}" for cell, w in zip(row[1:], widths[1:]))
            for row in rows]


if __name__ == "__main__":
    sys.exit(main(sys.argv))
