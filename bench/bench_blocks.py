"""Scaling benchmark of the flow blocks: N blocks of every parallel,
synchroniser, conditional, zero-cycle, pick, loop, wait and pipeline kind,
nested a few levels deep.

A unit is 34 blocks and five registers:

    par_auto
      seq:  cif / cselif / cselse (a body sequence each), zif / zelse, zstate with two zcases
      seq:  sif (body sequence), pick with a pif and a pidef (body sequences), zync
      par_no_sync: two sequences of different lengths
      seq:  cwhile, counter loop, do-while (a body sequence each), scwait, sywait

Each sub-module holds UNITS_PER_MODULE units in one root sequence, and a
pipeline (a root block with a body sequence) serving one arbiter whose
clients are the units' synchronisers. Prints, per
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

BLOCKS_PER_UNIT = 34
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
        seq((r3, 1), (c2, 1))
        seq((r3, 2), (r3, 3))

    def loops():
        blk(m.mk_flow_block_cwhile("w", c2), lambda: seq((r0, 1)))
        blk(m.mk_flow_block_counter_loop("n", 3), lambda: seq((r1, 1), (r1, 2)))
        blk(m.mk_flow_block_do_while("d", c2), lambda: seq((r2, 1)))
        blk(m.mk_flow_block_scwait("cw", c2), lambda: None)
        blk(m.mk_flow_block_sywait("cy", 4), lambda: None)

    def unit():
        blk(m.mk_flow_block_seq("l"), left)
        blk(m.mk_flow_block_seq("r"), right)
        blk(m.mk_flow_block_par_no_sync("q"), loose)
        blk(m.mk_flow_block_seq("lp"), loops)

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
        arb = m.mk_arb("arb", 0)
        served = m.mk_reg("served", 8)
        units = [[m.mk_reg(f"r{i}", 8) for i in range(4)] + [m.mk_reg("c", 1)]
                 for _ in range(min(UNITS_PER_MODULE, n_units - k))]
        m.untrack_module_at_com_init(mod)
        mods.append((mod, arb, served, units))
    for mod, arb, served, units in mods:
        m.track_module_at_flow_init(mod)
        pip = m.mk_flow_block_pip("pip", arb)
        m.initialize_flow_block(pip)
        body = m.mk_flow_block_seq("serve")
        m.initialize_flow_block(body)
        m.gen_basic_assign(served, 1)
        m.gen_basic_assign(served, 2)
        m.finalize_flow_block(body)
        m.finalize_flow_block(pip)
        root = m.mk_flow_block_seq("root")
        m.initialize_flow_block(root)
        for regs in units:
            describe_unit(vq, m, regs, arb)
        m.finalize_flow_block(root)
        m.untrack_module_at_flow_init(mod)
    m.untrack_module_at_com_init(top)
    return m, mods, n_units * BLOCKS_PER_UNIT + 3 * len(mods)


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
        proc = subprocess.run([sys.executable, "-u", __file__, "--one", str(n)], capture_output=True, text=True)
        # The backend's progress lines and the note of every pick build are not the measure.
        for line in proc.stdout.splitlines():
            if not line.startswith("[BackendVerilog]"):
                print(line)
        for line in proc.stderr.splitlines():
            if not line.startswith("[velquin][warn] pick block"):
                print(line, file=sys.stderr)
        if proc.returncode != 0:
            return proc.returncode
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
