"""Cost of creating a register from Python.

Times 1,000,000 `mk_reg(name, width)` calls into one module and the same loop
over the built-in `slice(name, width)`, which takes the same kinds of
arguments and returns a new object: the floor for one call into C.

Run against a Release build:
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release
    PYTHONPATH=build/release python bench/bench_mk_reg.py
"""

import gc
import sys
import time

import _velquin

N = 1_000_000
ROUNDS = 3


def per_call_ns(make_call):
    """Best of ROUNDS timings of N calls, in nanoseconds per call."""
    best = None
    for _ in range(ROUNDS):
        call = make_call()
        gc.collect()
        gc.disable()
        start = time.perf_counter_ns()
        for _ in range(N):
            call("reg", 8)
        elapsed = time.perf_counter_ns() - start
        gc.enable()
        best = elapsed if best is None else min(best, elapsed)
    return best / N


def arena_mk_reg():
    arena = _velquin.ModelArena()
    top = arena.mk_module("top")
    arena.track_module_at_com_init(top)
    return arena.mk_reg


def builtin_slice():
    return slice


def main():
    floor = per_call_ns(builtin_slice)
    mk_reg = per_call_ns(arena_mk_reg)
    print(f"slice(name, width): {floor:7.1f} ns per call")
    print(f"mk_reg(name, width): {mk_reg:7.1f} ns per call")
    print(f"ratio: {mk_reg / floor:.2f} (goal: at most 4)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
