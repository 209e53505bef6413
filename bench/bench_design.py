"""Scaling benchmark: N registers with module-level assignments spread over
sub-modules of 1000 registers each. Register i of a module is assigned
r_i + x (an expression of its own module), where x is register i of the next module when i is a multiple of
CROSS (a read that crosses modules and is routed through an output and an
input port), else register i-1 of its own module.

Prints, per design, the seconds spent describing it, in build_flow and in
emit, the bytes written, the number of Python method calls and the peak
resident memory. Each run has its own process so peaks do not mix. Every
design is emitted twice, each time in a process of its own: with one thread
and with the default thread count (VELQUIN_EMIT_THREADS unset: the machine's
cores). Each run also prints the floor of its emit: the seconds this machine
takes to write the same bytes into the same number of files from buffers
prepared in memory.

Usage: python bench/bench_design.py [--gen] [--threads T ...] [--cross K ...] [N ...]
       python bench/bench_design.py --varray [N ...]
       python bench/bench_design.py --race [N ...]
  default: N = 10000 100000 1000000, each with CROSS = 1 (every read crosses
  modules, the routing stress case) and CROSS = 10 (one read in ten crosses).
  --gen adds the combinational generators (add_generators) and times them.
  --threads T emits with T threads instead of with 1 and the default (0 stands
  for the default); give it more than once for several counts.
  --varray times a Varray design instead (describe_varray; default N = 10000 100000).
  --race times the design we race the Python libraries on (describe_race;
  default N = 10000 100000); its peak counts the registers the script holds.
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

REGS_PER_MODULE = 1000


def describe_design(vq, n, cross, regs_per_module=REGS_PER_MODULE):
    """The design, described; returns the arena, the modules with their
    registers (held, as a front end holds them) and the number of calls."""
    calls = 0
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    calls += 3
    n_mods = max(1, n // regs_per_module)
    mods = []
    for m in range(n_mods):
        mod = arena.mk_module(f"m{m}")
        arena.track_module_at_com_init(mod)
        regs = [arena.mk_reg(f"r{i}", 8) for i in range(min(regs_per_module, n - m * regs_per_module))]
        arena.untrack_module_at_com_init(mod)
        calls += 2 + len(regs)
        mods.append((mod, regs))
    plus = vq.LogicOp.ArithPlus
    for m, (mod, regs) in enumerate(mods):
        other = mods[(m + 1) % len(mods)][1]
        # The expressions belong to the register's module; the assignments
        # themselves are module-level and go to the top module.
        arena.track_module_at_com_init(mod)
        for i, r in enumerate(regs):
            x = other[i % len(other)] if i % cross == 0 else regs[i - 1]
            e = arena.mk_expression("e", plus, r, x)
            arena.gen_basic_assign(r, e)
        arena.untrack_module_at_com_init(mod)
        calls += 2 + 2 * len(regs)
    arena.untrack_module_at_com_init(top)
    calls += 1
    return arena, mods, calls


GEN_TERMS = 10_000
MUX_EVERY = 100


def add_generators(vq, arena, mods):
    """One any-of and one sum count of GEN_TERMS register bits each (in the
    first sub-module, reading registers of every module), and a mux per
    MUX_EVERY registers in the registers' modules; returns (seconds, calls)."""
    regs = [(mod, r) for mod, rs in mods for r in rs]
    bits = [(r, vq.Slice(start=0, stop=1)) for _, r in regs[:GEN_TERMS]]
    t0 = time.perf_counter()
    arena.track_module_at_com_init(mods[0][0])
    arena.gen_any_of("any", bits)
    arena.gen_sum_cnt("cnt", bits)
    arena.untrack_module_at_com_init(mods[0][0])
    calls = 4
    for k in range(0, len(regs) - 1, MUX_EVERY):
        mod, r = regs[k]
        arena.track_module_at_flow_init(mod)
        arena.gen_mux("mx", r, vq.Slice(start=0, stop=1), r, regs[k + 1][1])
        arena.finalize_flow_procedure()
        arena.untrack_module_at_flow_init(mod)
        calls += 4
    return time.perf_counter() - t0, calls


VARRAY_ROW = 100


def describe_varray(vq, n):
    """A reg-backed array of N elements (N / VARRAY_ROW rows of VARRAY_ROW),
    two fields; one dynamic read into an output, one dynamic write from an
    input, and one copy of a dynamically selected row element into a second
    array; returns the arena and the number of calls."""
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    rows = max(1, n // VARRAY_ROW)
    fields = [("a", 8), ("b", 4)]
    arr = arena.mk_varray("arr", [rows, VARRAY_ROW], fields, 0)
    dst = arena.mk_varray("dst", [rows], fields, 0)
    row_w, col_w = max(1, (rows - 1).bit_length()), (VARRAY_ROW - 1).bit_length()
    row, col = arena.mk_wire("row", row_w), arena.mk_wire("col", col_w)
    data = arena.mk_wire("data", 8)
    out = arena.mk_wire("out", 8)
    for w, name, is_in in ((row, "row", True), (col, "col", True), (data, "data", True), (out, "out", False)):
        arena.mark_as_io(w, is_in, name)
    dyn = lambda sig: ("dyn", [], [sig])  # noqa: E731
    arena.gen_basic_assign(out, arena.varray_read_field_hcp(arr, [dyn(row), dyn(col)], [None, None], "a"))
    arena.varray_assign_hcps(arr, [dyn(row), dyn(col)], [("a", data)], True)
    arena.varray_assign_v2v(dst, [dyn(row)], arr, [("static", [0], []), dyn(col)], [None, None], True)
    arena.untrack_module_at_com_init(top)
    return arena, 20


RACE_CONSTS = 256


def describe_race(vq, n):
    """The design we race the Python libraries on: N 8-bit registers in
    sub-modules of REGS_PER_MODULE; each sub-module makes RACE_CONSTS constants
    used as reset values, r_i resets to i % RACE_CONSTS and takes r_(i-1) + 1
    (r_0 takes r_0 + 1), so one read per sub-module crosses a boundary; the
    last register is the output "out". Returns the arena, the registers (held,
    as a front end holds them) and the number of calls."""
    arena = vq.ModelArena()
    top = arena.mk_module("top")
    arena.set_top_module(top)
    arena.track_module_at_com_init(top)
    calls = 3
    plus = vq.LogicOp.ArithPlus
    regs = []
    for m in range(max(1, -(-n // REGS_PER_MODULE))):
        mod = arena.mk_module(f"m{m}")
        arena.track_module_at_com_init(mod)
        consts = [arena.mk_val(f"c{k}", 8, k) for k in range(RACE_CONSTS)]
        for i in range(m * REGS_PER_MODULE, min(n, (m + 1) * REGS_PER_MODULE)):
            r = arena.mk_reg(f"r{i}", 8)
            arena.set_reg_reset(r, consts[i % RACE_CONSTS])
            prev = regs[-1] if regs else r
            arena.gen_basic_assign(r, arena.mk_expression("e", plus, prev, 1))
            regs.append(r)
        arena.untrack_module_at_com_init(mod)
        calls += 3 + RACE_CONSTS
    calls += 4 * len(regs)
    arena.mark_as_io(regs[-1], False, "out")
    arena.untrack_module_at_com_init(top)
    return arena, regs, calls + 2


def write_floor(out):
    """Seconds to write the files of `out` again, from buffers read first,
    into a fresh directory: open, write everything, close, per file."""
    names = sorted(os.listdir(out))
    data = []
    for name in names:
        with open(os.path.join(out, name), "rb") as f:
            data.append(f.read())
    with tempfile.TemporaryDirectory() as floor_dir:
        t0 = time.perf_counter()
        for name, buf in zip(names, data):
            fd = os.open(os.path.join(floor_dir, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
            view = memoryview(buf)
            while view:
                view = view[os.write(fd, view):]
            os.close(fd)
        return time.perf_counter() - t0


def run_one(n, cross, gen=False, varray=False, threads=0, race=False):
    if threads:
        os.environ["VELQUIN_EMIT_THREADS"] = str(threads)
    else:
        os.environ.pop("VELQUIN_EMIT_THREADS", None)
    import _velquin as vq

    t0 = time.perf_counter()
    if varray:
        arena, calls = describe_varray(vq, n)
    elif race:
        arena, regs, calls = describe_race(vq, n)
    else:
        arena, mods, calls = describe_design(vq, n, cross)
    gen_note = ""
    if gen:
        gen_s, gen_calls = add_generators(vq, arena, mods)
        calls += gen_calls
        gen_note = f"  generators {gen_s:6.3f}s"
    t1 = time.perf_counter()
    arena.build_flow()
    t2 = time.perf_counter()
    backend = vq.BackendVerilog(arena)
    with tempfile.TemporaryDirectory() as out:
        backend.emit(out, "top")
        t3 = time.perf_counter()
        written = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
        # The floor holds every file in memory: the peak is taken before it.
        peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        floor = write_floor(out)
    design = "varray    " if varray else "race      " if race else f"cross 1/{cross:<3}"
    thread_note = f"{threads}" if threads else f"{os.cpu_count()} (default)"
    print(
        f"N={n:>8} {design} describe {t1 - t0:7.3f}s ({(t1 - t0) / calls * 1e6:5.2f} us/call, {calls} calls)  "
        f"build_flow {t2 - t1:7.3f}s  emit {t3 - t2:7.3f}s (threads {thread_note}, floor {floor:6.3f}s)  "
        f"bytes {written:>11}  peak {peak_mb:7.1f} MB{gen_note}",
        flush=True,
    )


def main(argv):
    if len(argv) >= 5 and argv[1] == "--one":
        run_one(int(argv[2]), int(argv[3]), "--gen" in argv[5:], "--varray" in argv[5:], int(argv[4]),
                "--race" in argv[5:])
        return 0
    args = argv[1:]
    if args[:1] in (["--varray"], ["--race"]):
        for n in [int(a) for a in args[1:]] or [10_000, 100_000]:
            for threads in (1, 0):
                subprocess.run([sys.executable, "-u", __file__, "--one", str(n), "0", str(threads), args[0]],
                               check=True)
        return 0
    gen = args[:1] == ["--gen"]
    if gen:
        args = args[1:]
    thread_counts = []
    while args[:1] == ["--threads"]:
        thread_counts.append(int(args[1]))
        args = args[2:]
    crosses = []
    while args[:1] == ["--cross"]:
        crosses.append(int(args[1]))
        args = args[2:]
    sizes = [int(a) for a in args] or [10_000, 100_000, 1_000_000]
    for cross in crosses or [1, 10]:
        for n in sizes:
            for threads in thread_counts or [1, 0]:
                subprocess.run(
                    [sys.executable, "-u", __file__, "--one", str(n), str(cross), str(threads),
                     *(["--gen"] if gen else [])],
                    check=True,
                )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
