"""Scaling benchmark of the branching flow blocks: N blocks of every parallel,
synchroniser, conditional, zero-cycle and pick kind, nested a few levels deep.

A unit is 25 blocks, one arbiter and five registers:

    par_auto
      seq:  cif / cselif / cselse (a body sequence each), zif / zelse, zstate with two zcases
      seq:  sif (body sequence), pick with a pif and a pidef (body sequences), zync
      par_no_sync: two sequences of different lengths

Each sub-module holds UNITS_PER_MODULE units in one root sequence. Prints, per
N, the seconds spent describing the design, in build_flow and in emit, the
microseconds per block of each, and the peak resident memory. Each N runs in
its own process so peaks do not mix.

Usage: python bench/bench_blocks.py [N ...]   (default: 10000 100000 1000000)
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

BLOCKS_PER_UNIT = 25
UNITS_PER_MODULE = 40


def describe_unit(vq, m, regs, arb):
    r0, r1, r2, r3, c2 = regs
    plus = vq.LogicOp.ArithPlus

    def blk(b, fill):
        m.initialize_flow_block(b)
        fill()
        m.finalize_flow_block(b)

    def seq(*values_and_dests):
        def fill():
            for des, value in values_and_dests:
                m.gen_basic_assign(des, value)

        blk(m.mk_flow_block_seq("s"), fill)

    def left():
        blk(m.mk_flow_block_cif("c", r0, vq.Slice(0, 1)), lambda: seq((r0, m.mk_expression("e", plus, r0, 1))))
        blk(m.mk_flow_block_cselif("ce", c2), lambda: seq((r1, 1)))
        blk(m.mk_flow_block_cselse("cx"), lambda: seq((r1, 2)))
        blk(m.mk_flow_block_zif("z", c2), lambda: m.gen_basic_assign(r0, 3))
        blk(m.mk_flow_block_zelse("zx"), lambda: m.gen_basic_assign(r0, 4))

        def cases():
            blk(m.mk_flow_block_zcase("k0", 0), lambda: m.gen_basic_assign(r1, 5))
            blk(m.mk_flow_block_zcase("k1", 1), lambda: m.gen_basic_assign(r1, 6))

        blk(m.mk_flow_block_zstate("sw", c2), cases)

    def right():
        blk(m.mk_flow_block_sif("si", c2), lambda: seq((r2, m.mk_expression("e", plus, r2, 1))))

        def branches():
            blk(m.mk_flow_block_pif("pi", c2), lambda: seq((r2, 7)))
            blk(m.mk_flow_block_pidef("pd"), lambda: seq((r2, 8)))

        blk(m.mk_flow_block_pick("pk"), branches)
        blk(m.mk_flow_block_zync("zy", arb), lambda: m.gen_basic_assign(r3, 9))

    def loose():
        seq((r3, 1))
        seq((r3, 2), (r3, 3))

    def unit():
        blk(m.mk_flow_block_seq("l"), left)
        blk(m.mk_flow_block_seq("r"), right)
        blk(m.mk_flow_block_par_no_sync("q"), loose)

    blk(m.mk_flow_block_par_auto("p"), unit)


def describe_design(vq, n_blocks):
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    n_units = max(1, n_blocks // BLOCKS_PER_UNIT)
    mods = []
    for k in range(0, n_units, UNITS_PER_MODULE):
        mod = m.mk_module(f"m{k // UNITS_PER_MODULE}")
        m.track_module_at_com_init(mod)
        units = []
        for _ in range(min(UNITS_PER_MODULE, n_units - k)):
            regs = [m.mk_reg(f"r{i}", 8) for i in range(4)] + [m.mk_reg("c", 1)]
            units.append((regs, m.mk_arb("arb", 0)))
        m.untrack_module_at_com_init(mod)
        mods.append((mod, units))
    for mod, units in mods:
        m.track_module_at_flow_init(mod)
        root = m.mk_flow_block_seq("root")
        m.initialize_flow_block(root)
        for regs, arb in units:
            describe_unit(vq, m, regs, arb)
        m.finalize_flow_block(root)
        m.untrack_module_at_flow_init(mod)
    m.untrack_module_at_com_init(top)
    return m, mods, n_units * BLOCKS_PER_UNIT + len(mods)


def run_one(n):
    import _velquin as vq

    t0 = time.perf_counter()
    arena, mods, blocks = describe_design(vq, n)
    t1 = time.perf_counter()
    arena.build_flow()
    t2 = time.perf_counter()
    backend = vq.BackendVerilog(arena)
    with tempfile.TemporaryDirectory() as out:
        backend.emit(out, "top")
        t3 = time.perf_counter()
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    per = lambda s: s / blocks * 1e6  # noqa: E731
    print(
        f"blocks={blocks:>8}  describe {t1 - t0:7.3f}s ({per(t1 - t0):5.2f} us/block)  "
        f"build_flow {t2 - t1:7.3f}s ({per(t2 - t1):5.2f} us/block)  emit {t3 - t2:7.3f}s ({per(t3 - t2):5.2f} us/block)  "
        f"peak {peak_mb:7.1f} MB",
        flush=True,
    )


def main(argv):
    if len(argv) == 3 and argv[1] == "--one":
        run_one(int(argv[2]))
        return 0
    for n in [int(a) for a in argv[1:]] or [10_000, 100_000, 1_000_000]:
        proc = subprocess.run([sys.executable, "-u", __file__, "--one", str(n)], stderr=subprocess.PIPE, text=True)
        # Every pick build writes its note to standard error; anything else is shown.
        for line in proc.stderr.splitlines():
            if not line.startswith("[velquin][warn] pick block"):
                print(line, file=sys.stderr)
        if proc.returncode != 0:
            return proc.returncode
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
