"""Scaling with depth and length: the time per level of a chain of nested
modules, of a nest of sequence blocks and of a nest of zero-cycle ifs, and the
time per assignment of one long sequence, each at a small and a large size.
Per unit, the large size should stay within twice the small one (a quadratic
step shows as ten times or more).

Prints, per case and size, the seconds spent describing the design, in
build_flow and in emit, and the microseconds per unit of build_flow + emit,
in elapsed and in user time; then, per case, the ratio of the large size's
user time per unit to the small one's. User time is the engine's own work:
the elapsed time of a module chain is mostly the kernel creating one file per
module in one directory. Each run has its own process.

Usage: python bench/bench_depth.py [modules] [blocks] [zifs] [assignments]
  default: all four; modules at depths 10^3 and 10^4, blocks at 10^3 and
  10^5, nested zero-cycle ifs at 10^3 and 10^4, assignments at 10^4 and
  10^5. Each nested zif indents its text further, so the file of a zif nest
  grows with the square of its depth (200 MB at 10^4): its elapsed time is
  mostly the kernel's; user time stays linear.
"""

import resource
import subprocess
import sys
import tempfile
import time


def module_chain(vq, depth):
    """The top module and `depth` modules each inside the one before; the
    register of each module takes the value of the one above it, so the input
    "din" reaches the output "dout" after `depth` cycles. Returns the arena
    and the modules, top first."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    prev = m.mk_wire("din", 8)
    m.mark_as_io(prev, True, "din")
    modules = [top]
    for i in range(depth):
        module = m.mk_module(f"m{i}")
        m.track_module_at_com_init(module)
        r = m.mk_reg(f"r{i}", 8)
        m.gen_basic_assign(r, prev)
        prev = r
        modules.append(module)
    m.mark_as_io(prev, False, "dout")
    for module in reversed(modules):
        m.untrack_module_at_com_init(module)
    return m, modules


def flow_design(vq, *inputs):
    """An arena whose top module has a 1-bit input port per name in `inputs`
    and the output register "r", reset to 0; returns it, the top module
    (tracked at flow stage), the register and the input wires."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    wires = [m.mk_wire(name, 1) for name in inputs]
    for w, name in zip(wires, inputs):
        m.mark_as_io(w, True, name)
    r = m.mk_reg("r", 8)
    m.set_reg_reset(r, m.mk_val("r_zero", 8, 0))
    m.mark_as_io(r, False, "r")
    m.untrack_module_at_com_init(top)
    m.track_module_at_flow_init(top)
    return (m, top, r, *wires)


def sequence_nest(vq, depth):
    """The register "r" set to 5 by the innermost of `depth` nested sequence blocks."""
    m, top, r = flow_design(vq)
    blocks = [m.mk_flow_block_seq(f"s{i}") for i in range(depth)]
    for b in blocks:
        m.initialize_flow_block(b)
    m.gen_basic_assign(r, 5)
    for b in reversed(blocks):
        m.finalize_flow_block(b)
    m.untrack_module_at_flow_init(top)
    return m


def zif_nest(vq, depth):
    """The register "r" set to 5 by the innermost of `depth` nested zero-cycle
    ifs in one sequence step, each testing the input "en"; the conditions of
    its assignment nest as deep as the blocks."""
    m, top, r, en = flow_design(vq, "en")
    seq = m.mk_flow_block_seq("step")
    m.initialize_flow_block(seq)
    blocks = [m.mk_flow_block_zif(f"z{i}", en) for i in range(depth)]
    for b in blocks:
        m.initialize_flow_block(b)
    m.gen_basic_assign(r, 5)
    for b in reversed(blocks):
        m.finalize_flow_block(b)
    m.finalize_flow_block(seq)
    m.untrack_module_at_flow_init(top)
    return m


def long_sequence(vq, length):
    """One root sequence of `length` assignments to the register "r", one value per step."""
    m, top, r = flow_design(vq)
    seq = m.mk_flow_block_seq("steps")
    m.initialize_flow_block(seq)
    for i in range(length):
        m.gen_basic_assign(r, i & 0xFF)
    m.finalize_flow_block(seq)
    m.untrack_module_at_flow_init(top)
    return m


CASES = {
    "modules": (lambda vq, n: module_chain(vq, n)[0], "level", 1_000, 10_000),
    "blocks": (sequence_nest, "level", 1_000, 100_000),
    "zifs": (zif_nest, "level", 1_000, 10_000),
    "assignments": (long_sequence, "assignment", 10_000, 100_000),
}


def run_one(case, n):
    import _velquin as vq

    describe = CASES[case][0]
    t0 = time.perf_counter()
    arena = describe(vq, n)
    t1 = time.perf_counter()
    c1 = resource.getrusage(resource.RUSAGE_SELF).ru_utime
    arena.build_flow()
    t2 = time.perf_counter()
    backend = vq.BackendVerilog(arena)
    with tempfile.TemporaryDirectory() as out:
        backend.emit(out, "top")
        t3 = time.perf_counter()
        c3 = resource.getrusage(resource.RUSAGE_SELF).ru_utime
    # emit prints its progress on standard output: the figures go last, on a line of their own.
    print(f"RESULT {t1 - t0} {t2 - t1} {t3 - t2} {c3 - c1}", flush=True)


def measure(case, n):
    run = subprocess.run([sys.executable, "-u", __file__, "--one", case, str(n)], check=True, capture_output=True,
                         text=True)
    line = [ln for ln in run.stdout.splitlines() if ln.startswith("RESULT ")][-1]
    describe, build, emit, user = (float(x) for x in line.split()[1:])
    unit = CASES[case][1]
    per_unit = user / n * 1e6
    print(f"{case:<12} n={n:>7}  describe {describe:8.3f}s  build_flow {build:8.3f}s  emit {emit:8.3f}s  "
          f"{(build + emit) / n * 1e6:8.2f} us/{unit}, {per_unit:8.2f} us/{unit} of user time", flush=True)
    return per_unit


def main(argv):
    if len(argv) == 4 and argv[1] == "--one":
        run_one(argv[2], int(argv[3]))
        return 0
    cases = argv[1:] or list(CASES)
    for case in cases:
        _, unit, small, large = CASES[case]
        ratio = measure(case, large) / measure(case, small)
        verdict = "within 2x" if ratio <= 2 else "MORE THAN 2x"
        print(f"{case:<12} user time per {unit} at n={large} is {ratio:.2f}x that at n={small}: {verdict}",
              flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
