"""The example design, emitted, checked with the Verilog tools and simulated."""

import importlib.util
import pathlib

import _velquin as vq
from verilog_tools import check_verilog, simulate

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "counter_soc.py"


def load_example():
    spec = importlib.util.spec_from_file_location("counter_soc", EXAMPLE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_counter_soc_behaves_as_described(tmp_path):
    arena = vq.ModelArena()
    load_example().describe(arena)
    arena.build_flow()
    vq.BackendVerilog(arena).emit(str(tmp_path), "top")
    check_verilog(tmp_path, "top")

    en = [1, 1, 0, 1, 1, 1, 1, 1]
    req0 = [1, 0, 1, 0, 0, 0, 0, 0]
    req1 = [1, 1, 0, 0, 0, 0, 0, 0]
    raddr = [0, 0, 0, 0, 1, 2, 3, 1]
    rows = simulate(
        tmp_path,
        "top",
        len(en),
        inputs={"en": en, "req0": req0, "req1": req1, "raddr": raddr},
        outputs=["count", "gnt0", "gnt1", "total"],
    )
    # The counter is reset in cycle 0 and then adds `en` every cycle.
    count = [0]
    for e in en[1:]:
        count.append(count[-1] + e)
    assert [r["count"] for r in rows] == count
    # Equal priorities, first leaf wins.
    assert [r["gnt0"] for r in rows] == req0
    assert [r["gnt1"] for r in rows] == [int(b and not a) for a, b in zip(req0, req1)]
    # Edge j writes the count from before it (count[j - 1]) to its low address bits;
    # "total" loads word[raddr] + 3 as the memory stood after the previous edge.
    words, expected_total = {}, [None]
    for k in range(1, len(en)):
        if k >= 2:
            words[count[k - 2] % 16] = count[k - 2]
        word = words.get(raddr[k])
        expected_total.append(None if word is None else word + 3)
    assert [r["total"] for r in rows][2:] == expected_total[2:]
