"""The `design` fixture of the end-to-end tests: a design described through the
Python API, built, emitted into a temporary directory, checked with real tools
and simulated cycle by cycle."""

from contextlib import contextmanager

import pytest

import _velquin as vq
from verilog_tools import check_verilog, simulate


class Design:
    TOP_FILE = "top"

    def __init__(self, out_dir):
        self.m = vq.ModelArena()
        self.out_dir = out_dir
        self.top = self.m.mk_module("top")
        # Module-level assignments all go to the top module, whichever module is
        # being described when they are made: the top module is named first.
        self.m.set_top_module(self.top)
        self.m.track_module_at_com_init(self.top)
        self.emitted = False

    @contextmanager
    def sub_module(self, name):
        """Describe a child of the module being described inside the block."""
        module = self.m.mk_module(name)
        self.m.track_module_at_com_init(module)
        yield module
        self.m.untrack_module_at_com_init(module)

    def const(self, name, width, value):
        if width <= 64:
            return self.m.mk_val(name, width, value)
        limbs = [(value >> (64 * k)) & (2**64 - 1) for k in range((width + 63) // 64)]
        return self.m.mk_val_vv(name, width, limbs)

    def input(self, name, width):
        """An input wire of the module being described, a top-level input port called `name`."""
        wire = self.m.mk_wire(name, width)
        self.m.mark_as_io(wire, True, name)
        return wire

    def output(self, hcp, name):
        """Make `hcp` a top-level output port called `name`."""
        self.m.mark_as_io(hcp, False, name)
        return hcp

    def output_of(self, src, name):
        """A wire of the module being described driven by `src`, a top-level output port called `name`."""
        wire = self.m.mk_wire(name, self.m.get_hw_bit_sz(src))
        self.m.gen_basic_assign(wire, src)
        return self.output(wire, name)

    def contended_arb(self, name):
        """An arbiter (policy AckOne) whose leaf of priority 20 requests while the input busy_{name} is 1."""
        m = self.m
        arb = m.mk_arb(name, vq.ArbSamePriPolicy.AckOne)
        m.gen_basic_assign(m.arb_get_leaf_req_wire(arb, m.arb_add_leaf(arb, 20)), self.input(f"busy_{name}", 1))
        return arb

    def counter(self, name, width):
        """A register of the module being described, reset to 0 on mrst, counting up every cycle."""
        r = self.m.mk_reg(name, width)
        self.m.set_reg_reset(r, self.m.mk_val(f"{name}_zero", width, 0))
        self.m.gen_basic_assign(r, self.m.mk_expression(f"{name}_inc", vq.LogicOp.ArithPlus, r, 1))
        return r

    def probe(self, name, width=8):
        """A register of the module being described, reset to 0 on mrst, a top-level output port called `name`."""
        r = self.m.mk_reg(name, width)
        self.m.set_reg_reset(r, self.m.mk_val(f"{name}_zero", width, 0))
        return self.output(r, name)

    @contextmanager
    def flow(self):
        """Describe the top module's behaviour inside the block; a pending if-chain is closed at its end."""
        self.m.untrack_module_at_com_init(self.top)
        self.m.track_module_at_flow_init(self.top)
        yield
        self.m.finalize_flow_procedure()
        self.m.untrack_module_at_flow_init(self.top)
        self.m.track_module_at_com_init(self.top)

    @contextmanager
    def block(self, ident):
        """Open the flow block `ident` for the body of the with-statement, then finalize it."""
        self.m.initialize_flow_block(ident)
        yield ident
        self.m.finalize_flow_block(ident)

    def sequence(self, reg, values):
        """A sequence block assigning `values` to `reg`, one per cycle, in the block being described."""
        with self.block(self.m.mk_flow_block_seq(f"{reg.global_id}_steps")):
            for v in values:
                self.m.gen_basic_assign(reg, v)

    def emit(self):
        """Build, emit and check the design with iverilog, verilator and yosys."""
        self.m.untrack_module_at_com_init(self.top)
        self.m.build_flow()
        vq.BackendVerilog(self.m).emit(str(self.out_dir), self.TOP_FILE)
        self.emitted = True
        check_verilog(self.out_dir, self.TOP_FILE)

    def top_verilog(self):
        """The emitted text of the top module."""
        return (self.out_dir / f"{self.TOP_FILE}.v").read_text()

    def run_between_steps(self, describe, inputs, outputs, cycles=8):
        """Describe p = 1, the blocks of `describe()`, p = 2 in a root sequence and simulate it."""
        p = self.probe("p")
        with self.flow(), self.block(self.m.mk_flow_block_seq("main")):
            self.m.gen_basic_assign(p, 1)
            describe()
            self.m.gen_basic_assign(p, 2)
        return self.run(cycles, inputs=inputs, outputs=["p", *outputs])

    def run(self, cycles, inputs=None, outputs=(), mrst=None):
        """Per-cycle output values after each rising edge (None for x or z); emits first if needed."""
        if not self.emitted:
            self.emit()
        return simulate(self.out_dir, self.TOP_FILE, cycles, inputs=inputs, outputs=list(outputs), mrst=mrst)


@pytest.fixture
def design(tmp_path):
    return Design(tmp_path)


@pytest.fixture
def top_arena():
    """A ModelArena whose top module is set and being described at the component stage."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    return m
