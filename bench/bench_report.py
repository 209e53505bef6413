"""Cost of BackendVerilog.report() against emit, on the designs of
bench_design.py (N registers in modules of 1000, one read in CROSS crossing
modules).

Prints, per design, the seconds of emit and of report(), and the memory each
adds at its peak over what the process held before it (resident set, the
peak reset before each step); report's peak includes the report it returns.
Also the seconds json.dumps takes for the report. Each design runs in its
own process.

Usage: python bench/bench_report.py [--cross K] [N ...]
  default: CROSS = 10, N = 100000 1000000.
"""

import json
import subprocess
import sys
import tempfile
import time

from bench_design import describe_design


def rss_kb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"{field} not in /proc/self/status")


def reset_peak():
    # Writing 5 to clear_refs sets the peak resident size back to the current one.
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")


def measured(step):
    """(result, seconds, peak growth in MB) of step()."""
    base = rss_kb("VmRSS")
    reset_peak()
    t0 = time.perf_counter()
    result = step()
    seconds = time.perf_counter() - t0
    return result, seconds, (rss_kb("VmHWM") - base) / 1024


def run_one(n, cross):
    import _velquin as vq

    arena, mods, _ = describe_design(vq, n, cross)
    arena.build_flow()
    backend = vq.BackendVerilog(arena)
    del arena, mods
    with tempfile.TemporaryDirectory() as out:
        _, emit_s, emit_mb = measured(lambda: backend.emit(out, "top"))
        report, report_s, report_mb = measured(backend.report)
    t0 = time.perf_counter()
    text = json.dumps(report)
    json_s = time.perf_counter() - t0
    components = sum(len(m["components"]["names"]) for m in report["modules"])
    print(
        f"N={n:>8} cross 1/{cross:<3} emit {emit_s:7.3f}s {emit_mb:8.1f} MB   "
        f"report {report_s:6.3f}s {report_mb:7.1f} MB ({report_s / emit_s:5.1%} / {report_mb / emit_mb:5.1%} of emit)  "
        f"{len(report['modules'])} modules, {components} components; json.dumps {json_s:6.3f}s, {len(text)} bytes  "
        f"process peak {rss_kb('VmHWM') / 1024:7.1f} MB",
        flush=True,
    )


def main(argv):
    if len(argv) == 4 and argv[1] == "--one":
        run_one(int(argv[2]), int(argv[3]))
        return 0
    args = argv[1:]
    cross = 10
    if args[:1] == ["--cross"]:
        cross, args = int(args[1]), args[2:]
    for n in [int(a) for a in args] or [100_000, 1_000_000]:
        subprocess.run([sys.executable, "-u", __file__, "--one", str(n), str(cross)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
