"""Time of ModelArena.flow_graph_dot on designs of about 10^4 and 10^5 control
nodes (680000 blocks make 10^6): bench_blocks' design (flow blocks of every kind, nested, in
sub-modules), built, then drawn whole. Prints, per size, the nodes and edges
of the text, its length, the seconds it took and the microseconds per node;
a constant time per node is linear time.

Usage: python bench/bench_dot.py [N_BLOCKS ...]   (default: 6800 68000)
"""

import os
import sys
import time
from pathlib import Path

import _velquin as vq

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench_blocks import describe_design  # noqa: E402


def built_design(n_blocks):
    # The build writes a note per pick block on standard error; it is not the measure.
    saved, null = os.dup(2), os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 2)
    try:
        arena, _, blocks = describe_design(vq, n_blocks)
        arena.build_flow()
    finally:
        os.dup2(saved, 2)
        os.close(saved)
        os.close(null)
    return arena, blocks


def main(argv):
    for n in [int(a) for a in argv[1:]] or [6_800, 68_000]:
        arena, blocks = built_design(n)
        t0 = time.perf_counter()
        text = arena.flow_graph_dot()
        t1 = time.perf_counter()
        nodes = text.count(" [shape=")
        edges = text.count(" -> ")
        print(
            f"blocks={blocks:>7}  nodes={nodes:>8}  edges={edges:>8}  text {len(text) / 1e6:6.1f} MB  "
            f"flow_graph_dot {t1 - t0:7.3f}s ({(t1 - t0) / nodes * 1e6:5.2f} us/node)",
            flush=True,
        )
        del arena, text
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
