"""cocotb testbench of the design of examples/control_flow.py, run by run.py beside it.

It drives clk, mrst and the inputs en and step with random values for some hundreds of cycles and
checks, after every rising clock edge, the output port acc and the internal register beats
against `Reference`, a Python model of the design. The top module and the internal register are
found by the names the engine gives them (`module_verilog_name`, `hcp_verilog_name`), which
run.py reads before emitting and hands over in the file named by VELQUIN_NAMES.

Two things of the emitted Verilog to know in a testbench:

- The module in top.v is not called "top": every module carries its global name
  (MODULE_top_<n>), and only the top module's file is named by the caller. cocotb must be given
  that module name as its HDL toplevel (run.py does so); the file name does not help.
- Wires, expressions and output ports are driven by `always @(*)` and `assign` blocks that
  compute only when something they read changes. A value given to an input at time 0 races with
  these blocks starting, and a block may miss it and show x until the input changes again. So
  the testbench gives the inputs their first values at the first falling clock edge, after time
  0, never at time 0.
"""

import json
import os
import random
from pathlib import Path
from typing import Any

import cocotb
from cocotb.clock import Clock
from cocotb.triggers import FallingEdge

CYCLES = 400


class Reference:
    """The design, one `edge` call per rising clock edge with the inputs that edge samples.

    Each state of the compiled machine lasts one cycle. The reset edge clears acc and beats and
    raises the start state; at the next edge the loop enters its body and the if picks its
    branch by en; one edge later that branch's assignment lands (acc + step, with the step of
    that edge, or acc ^ 0x5a); at the edge after that beats counts the pass, and in the same
    edge the loop enters the body again and the if picks anew.
    """

    def __init__(self) -> None:
        self.acc = 0
        self.beats = 0
        self.branch: int | None = None  # the en the if picked by, until its assignment lands
        self.state: str | None = None

    def edge(self, mrst: int, en: int, step: int) -> None:
        if mrst:
            self.acc, self.beats, self.state = 0, 0, "started"
        elif self.state == "started":
            self.branch, self.state = en, "assign"
        elif self.state == "assign":
            self.acc = (self.acc + step) & 0xFF if self.branch else self.acc ^ 0x5A
            self.state = "count"
        elif self.state == "count":
            self.beats = (self.beats + 1) & 0xFF
            self.branch, self.state = en, "assign"


@cocotb.test()
async def acc_and_beats_follow_the_reference(dut: Any) -> None:
    names = json.loads(Path(os.environ["VELQUIN_NAMES"]).read_text())
    beats = getattr(dut, names["beats"])
    # The clock runs from start() on (cocotb 2).
    Clock(dut.clk, 10, unit="ns").start(start_high=False)
    rng = random.Random(15)
    ref = Reference()
    for cycle in range(CYCLES):
        # Inputs change at the falling edge, half a cycle before the rising edge samples them;
        # the first of them after time 0.
        await FallingEdge(dut.clk)
        if cycle > 0:
            assert (int(dut.acc.value), int(beats.value)) == (ref.acc, ref.beats), f"after rising edge {cycle - 1}"
        mrst, en, step = int(cycle == 0), rng.randrange(2), rng.randrange(256)
        dut.mrst.value = mrst
        dut.en.value = en
        dut.step.value = step
        ref.edge(mrst, en, step)
    assert ref.beats > 100, "the loop went round"
