"""Scaling benchmark: N registers with module-level assignments spread over
sub-modules, each register reading a register of a sibling module.

Prints, per N, the seconds spent describing the design, in build_flow and in
emit, the bytes written, the number of Python method calls and the peak
resident memory. Each N runs in its own process so peaks do not mix.

Usage: python bench/bench_design.py [N ...]   (default 10000 100000 1000000)
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

REGS_PER_MODULE = 1000


def run_one(n):
    import _velquin as vq

    calls = 0
    t0 = time.perf_counter()
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    calls += 3
    n_mods = max(1, n // REGS_PER_MODULE)
    mods = []
    for m in range(n_mods):
        mod = arena.mk_module(f"m{m}")
        arena.track_module_at_com_init(mod)
        regs = [arena.mk_reg(f"r{i}", 8) for i in range(min(REGS_PER_MODULE, n - m * REGS_PER_MODULE))]
        arena.untrack_module_at_com_init(mod)
        calls += 2 + len(regs)
        mods.append(regs)
    plus = vq.LogicOp.ArithPlus
    for m, regs in enumerate(mods):
        other = mods[(m + 1) % len(mods)]
        for i, r in enumerate(regs):
            # r <= r + (register of the next module): crosses module boundaries.
            e = arena.mk_expression("e", plus, r, other[i % len(other)])
            arena.gen_basic_assign(r, e)
            calls += 2
    arena.untrack_module_at_com_init(top)
    calls += 1
    t1 = time.perf_counter()
    arena.build_flow()
    t2 = time.perf_counter()
    backend = vq.BackendVerilog(arena)
    with tempfile.TemporaryDirectory() as out:
        backend.emit(out, "top")
        t3 = time.perf_counter()
        written = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(
        f"N={n:>8}  describe {t1 - t0:7.3f}s ({(t1 - t0) / calls * 1e6:5.2f} us/call, {calls} calls)  "
        f"build_flow {t2 - t1:7.3f}s  emit {t3 - t2:7.3f}s  bytes {written:>11}  peak {peak_mb:7.1f} MB",
        flush=True,
    )


def main(argv):
    if len(argv) == 3 and argv[1] == "--one":
        run_one(int(argv[2]))
        return 0
    sizes = [int(a) for a in argv[1:]] or [10_000, 100_000, 1_000_000]
    for n in sizes:
        subprocess.run([sys.executable, "-u", __file__, "--one", str(n)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
