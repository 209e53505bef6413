"""A small design described from Python and written out as Verilog.

top
 +- datapath      a 16 x 8 memory written with the event counter
     +- alu       adds a constant to the word read back

The top module counts enabled cycles into an 8-bit register, arbitrates two
request inputs, and exposes the counter, the grants and the ALU result as
ports. Usage: python examples/counter_soc.py OUTPUT_DIR
"""

import os
import sys

import _velquin as vq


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
    vq.BackendVerilog(arena).emit(out, "top")
    print(f"Verilog written to {os.path.abspath(out)}:")
    for name in sorted(os.listdir(out)):
        if name.endswith(".v"):
            print("  " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
