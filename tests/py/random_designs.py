"""Small random designs described through the whole Python API.

Each seed describes one design: modules two or three deep, every component
kind, expressions of every operator, slices, memories, arbiters, sequences and
IO marks, with invalid calls mixed in that must be refused with ValueError,
TypeError, OverflowError or ModelAbort. A design that is accepted is built and
emitted, and the Verilog must compile in iverilog (every `lint_every`-th
design is linted with verilator and yosys too).

The described designs are sound Verilog by construction: a combinational
signal reads only signals made before it or registers, so there is no
combinational loop, and every register and wire has a driver.

Run as a script it prints one line per seed, "seed N: start" before and
"seed N: <outcome>" after, so a crash names its seed:

    python tests/py/random_designs.py --first N --count 1 [--keep DIR]
"""

from __future__ import annotations

import argparse
import os
import random
import sys
import tempfile
import traceback
import warnings
from dataclasses import dataclass, field
from pathlib import Path

import _velquin as vq
from _velquin import LogicOp, Slice
from verilog_tools import check_report, compile_verilog, lint_verilog

REFUSALS = (ValueError, TypeError, OverflowError, vq.ModelAbort)
# Random operands compare a narrow signal with a constant it can never reach,
# or an unsigned one with zero; verilator says so.
DESIGN_WARNINGS = ("CMPCONST", "UNSIGNED")

BINARY_OPS = [
    LogicOp.BitwiseAnd, LogicOp.BitwiseOr, LogicOp.BitwiseXor, LogicOp.BitwiseShl, LogicOp.BitwiseShr,
    LogicOp.LogicalAnd, LogicOp.LogicalOr, LogicOp.RelationEq, LogicOp.RelationNeq, LogicOp.RelationLe,
    LogicOp.RelationLeq, LogicOp.RelationGe, LogicOp.RelationGeq, LogicOp.RelationSlt, LogicOp.RelationSgt,
    LogicOp.ArithPlus, LogicOp.ArithMinus, LogicOp.ArithMul, LogicOp.ArithDiv, LogicOp.ArithDivr,
]
UNARY_OPS = [LogicOp.BitwiseInvr, LogicOp.LogicalNot]
NOT_BINARY = [LogicOp.BitwiseInvr, LogicOp.LogicalNot, LogicOp.ExtendBit, LogicOp.SliceBit, LogicOp.Assign,
              LogicOp.Dummy]
NAMES = ["a", "cnt", "x_1", "my reg", "a.b", "q[3]", "{z}", "zähler", "n\0ul", "7up", "\\esc", "", "é" * 40]
# A module name with NUL or a path separator is refused, and one of 40 "é"
# makes a file name longer than a file system holds.
MODULE_NAMES = [n for n in NAMES if not any(c in n for c in "\0/\\") and len(n) < 40] + ["é" * 30]


class OddInt(int):
    """An int whose operators a careless caller overrode."""

    def __and__(self, other):
        return len

    __rand__ = __and__

    def __index__(self):
        return 3

    def __int__(self):
        return 4


class RefusalMissing(AssertionError):
    pass


@dataclass
class Sig:
    ident: object
    width: int
    comb: bool  # driven combinationally (a wire or an expression): read only by later signals


@dataclass
class ModuleInfo:
    ident: object
    depth: int
    sigs: list[Sig] = field(default_factory=list)
    regs: list[Sig] = field(default_factory=list)
    wires: list[Sig] = field(default_factory=list)


class RandomDesign:
    def __init__(self, seed: int):
        self.rng = random.Random(seed)
        self.m = vq.ModelArena()
        self.modules: list[ModuleInfo] = []
        self.inputs: set[int] = set()  # global ids of input ports: never assigned
        self.io_count = 0
        self.refused = 0

    # ---- helpers ----

    def name(self) -> str:
        return self.rng.choice(NAMES)

    def width(self) -> int:
        r = self.rng.random()
        if r < 0.2:
            return 1
        if r < 0.9:
            return self.rng.randint(2, 16)
        return self.rng.randint(60, 130)

    def int_value(self, width: int) -> int:
        v = self.rng.choice([0, 1, -1, self.rng.getrandbits(max(width, 1)), -self.rng.getrandbits(200), 2**300])
        return OddInt(v) if self.rng.random() < 0.05 else v

    def refuse(self, call, *args):
        """A call that must be refused, and is refused before anything changes."""
        try:
            call(*args)
        except REFUSALS:
            self.refused += 1
            return
        raise RefusalMissing(f"{getattr(call, '__name__', call)}{args!r} was accepted")

    def slice_of(self, width: int):
        r = self.rng.random()
        if r < 0.5:
            return None
        if r < 0.6:
            # An invalid slice, which means the whole signal.
            x = self.rng.randint(0, width + 3)
            return self.rng.choice([Slice(), Slice(-1, x), Slice(x, x), Slice(x + 1, x)])
        start = self.rng.randrange(width)
        return Slice(start, self.rng.randint(start + 1, width))

    @staticmethod
    def sliced_width(width: int, s) -> int:
        return s.size if s is not None and s.is_valid() else width

    def readable(self, before: int | None = None, width: int | None = None) -> Sig | None:
        """A signal of any module (routing carries it); one made before id
        `before`, or a register, when the reader is combinational."""
        pool = [s for mi in self.modules for s in mi.sigs
                if (before is None or s.ident.global_id < before or not s.comb)
                and (width is None or s.width == width)]
        return self.rng.choice(pool) if pool else None

    def add(self, mod: ModuleInfo, ident, width: int, comb: bool) -> Sig:
        sig = Sig(ident, width, comb)
        mod.sigs.append(sig)
        return sig

    # ---- components ----

    def const(self, mod: ModuleInfo) -> Sig:
        w = self.width()
        if w <= 64 and self.rng.random() < 0.7:
            v = self.m.mk_val(self.name(), w, self.rng.getrandbits(64))
        else:
            limbs = [self.rng.getrandbits(64) for _ in range(self.rng.randint(0, (w + 63) // 64))]
            v = self.m.mk_val_vv(self.name(), w, limbs)
        return self.add(mod, v, w, False)

    def reg(self, mod: ModuleInfo) -> Sig:
        w = self.width()
        r = self.m.mk_reg(self.name(), w)
        if self.rng.random() < 0.05:
            self.refuse(self.m.set_reg_reset, r, r)
        reset = self.readable(width=w)
        self.m.set_reg_reset(r, reset.ident if reset else self.m.mk_val("zero", w, 0))
        sig = self.add(mod, r, w, False)
        mod.regs.append(sig)
        return sig

    def wire(self, mod: ModuleInfo) -> Sig:
        w = self.width()
        wire = self.m.mk_wire(self.name(), w)
        if self.rng.random() < 0.05:
            self.refuse(self.m.set_wire_default, wire, wire)
        src = self.readable(before=wire.global_id)
        if src is None or self.rng.random() < 0.3:
            default = self.readable(before=wire.global_id, width=w)
            self.m.set_wire_default(wire, default.ident if default else self.m.mk_val("dflt", w, 0))
        else:
            self.m.gen_basic_assign(wire, src.ident, self.slice_of(src.width))
        sig = self.add(mod, wire, w, True)
        mod.wires.append(sig)
        return sig

    def expression(self, mod: ModuleInfo) -> Sig | None:
        a = self.readable()
        if a is None:
            return None
        m = self.m
        kind = self.rng.random()
        a_slice = self.slice_of(a.width)
        if kind < 0.15:
            x = m.mk_expression_single(self.name(), self.rng.choice(UNARY_OPS), a.ident, a_slice)
        elif kind < 0.25:
            x = m.mk_extend_bit(self.name(), a.ident, self.rng.randint(1, 80), a_slice)
        else:
            op = self.rng.choice(BINARY_OPS)
            b = self.readable()
            a_operand = a.ident
            if b is not None and self.rng.random() < 0.3:
                # An int as operand A: a constant as wide as B.
                a_operand, a_slice = self.int_value(b.width), None
            if b is None or (a_operand is a.ident and self.rng.random() < 0.3):
                b_operand, b_slice, b_width, b_const = self.int_value(a.width), None, a.width, True
            else:
                b_operand, b_slice, b_width, b_const = b.ident, self.slice_of(b.width), b.width, b.ident.hw_type == "VAL"
            # verilator refuses a constant shift amount wider than 32 bits.
            if b_const and b_width > 32 and op in (LogicOp.BitwiseShl, LogicOp.BitwiseShr):
                op = LogicOp.BitwiseXor
            x = m.mk_expression(self.name(), op, a_operand, b_operand, a_slice, b_slice)
        return self.add(mod, x, m.get_hw_bit_sz(x), True)

    def memory(self, mod: ModuleInfo) -> None:
        m = self.m
        w, iw = self.width(), self.rng.randint(1, 4)
        mem = m.mk_mem_blk(self.name(), w, iw)
        for _ in range(self.rng.randint(1, 3)):
            index = self.readable()
            if index is None:
                return
            wr = m.mk_mem_ele(self.name(), mem, index.ident, self.rng.randint(1, w), False)
            src = self.readable()
            m.gen_basic_assign(wr, src.ident, self.slice_of(src.width))
            if self.rng.random() < 0.2:
                self.refuse(m.mk_expression, "bad", LogicOp.ArithPlus, wr, 1)
            if self.rng.random() < 0.2:
                self.refuse(m.gen_basic_assign, mod.regs[0].ident, mem)
        for _ in range(self.rng.randint(0, 2)):
            index = self.readable()
            rw = self.rng.randint(1, w)
            rd = m.mk_mem_ele(self.name(), mem, index.ident, rw, True)
            # The element reads the word as its index changes: a combinational signal.
            self.add(mod, rd, rw, True)
        if self.rng.random() < 0.2:
            self.refuse(m.mk_mem_ele, "wide", mem, self.readable().ident, w + 1, True)
        if self.rng.random() < 0.2:
            self.refuse(m.mk_mem_ele, "idx", mem, mem, 1, True)
        if self.rng.random() < 0.2:
            self.refuse(m.mk_mem_ele, "notmem", mod.regs[0].ident, mod.regs[0].ident, 1, True)

    def arbiter(self, mod: ModuleInfo) -> None:
        m = self.m
        arb = m.mk_arb(self.name(), self.rng.randrange(3))
        # The grants follow the requests and the control signals at once: those
        # are read from signals older than the arbiter, or registers.
        first = None
        for _ in range(self.rng.randint(1, 4)):
            if self.rng.random() < 0.2:
                leaf = m.arb_add_leaf_locked(arb, self.rng.randint(-2, 2), self.rng.randrange(2))
            else:
                leaf = m.arb_add_leaf(arb, self.rng.randint(-2, 2))
            req = m.arb_get_leaf_req_wire(arb, leaf)
            first = first or req.global_id
            src = self.readable(before=first, width=1)
            if req.hw_type == "WIRE":  # a request locked to 1 is a constant
                m.gen_basic_assign(req, src.ident if src else 1)
            self.add(mod, m.arb_get_leaf_ack_wire(arb, leaf), 1, True)
        mack_set = False
        for setter in (m.arb_set_hold, m.arb_set_reset, m.arb_set_master_ack):
            r = self.rng.random()
            if r < 0.3:
                src = self.readable(before=first, width=1)
                if src is not None:
                    setter(arb, src.ident)
                    mack_set = mack_set or setter == m.arb_set_master_ack
            elif r < 0.5:
                src = self.readable(before=first)
                if src is not None:
                    bit = self.rng.randrange(src.width)
                    setter(arb, src.ident, Slice(bit, bit + 1))
                    mack_set = mack_set or setter == m.arb_set_master_ack
            elif r < 0.6:
                self.refuse(setter, arb, mod.regs[0].ident, Slice(0, 2))
        if self.rng.random() < 0.2:
            if mack_set:
                self.refuse(m.arb_lock_master_ack, arb)
            else:
                m.arb_lock_master_ack(arb)
        self.add(mod, m.arb_get_master_req_wire(arb), 1, True)

    def io(self, mod: ModuleInfo) -> None:
        m = self.m
        self.io_count += 1
        name = f"p{self.io_count}"
        if self.rng.random() < 0.5:
            w = m.mk_wire(self.name(), self.width())
            m.mark_as_io(w, True, name)
            self.inputs.add(w.global_id)
            self.add(mod, w, m.get_hw_bit_sz(w), False)
        elif mod.sigs:
            s = self.rng.choice(mod.sigs)
            if not m.is_marked_as_io(s.ident):
                m.mark_as_io(s.ident, False, name)
        if self.rng.random() < 0.1:
            self.refuse(m.mark_as_io, m.mk_reg("r", 1), False, self.rng.choice(["", "a b", "module", "1x"]))

    def invalid_call(self, mod: ModuleInfo) -> None:
        m = self.m
        s = self.readable()
        if s is None:
            return
        calls = [
            lambda: m.mk_expression("x", LogicOp.ArithPlus, s.ident, 1, Slice(s.width, s.width + 2)),
            lambda: m.mk_expression_single("x", LogicOp.BitwiseInvr, s.ident, Slice(0, s.width + 1)),
            lambda: m.mk_extend_bit("x", s.ident, 4, Slice(1000, 1004)),
            lambda: m.gen_basic_assign(mod.regs[0].ident, s.ident, Slice(0, s.width + 1)),
            lambda: m.gen_basic_assign(mod.regs[0].ident, 1, None, Slice(0, 999)),
            lambda: m.mk_expression("x", self.rng.choice(NOT_BINARY), s.ident, s.ident),
            lambda: m.mk_expression("x", 26, s.ident, s.ident),
            lambda: m.mk_expression("x", LogicOp.ArithPlus, 1, 2),
            lambda: m.mk_expression("x", LogicOp.ArithPlus, s.ident, "1"),
            lambda: m.mk_expression_single("x", LogicOp.ArithPlus, s.ident),
            lambda: m.mk_reg("r", -1),
            lambda: m.mk_reg("r", 2**40),
            lambda: m.mk_val("v", 8, -1),
            lambda: m.mk_mem_blk("m", 0, 2),
            lambda: m.mk_module("a/b"),
            lambda: m.mk_reg("x" * 300, 1),
            lambda: m.gen_basic_assign(s.ident, 1.5),
        ]
        self.refuse(self.rng.choice(calls))

    # ---- structure ----

    def describe_module(self, mod: ModuleInfo) -> None:
        m = self.m
        for _ in range(self.rng.randint(1, 3)):
            self.reg(mod)
        makers = [self.const, self.reg, self.wire, self.expression, self.expression, self.expression,
                  self.memory, self.io, self.invalid_call]
        if self.rng.random() < 0.3:
            makers.append(self.arbiter)
        for _ in range(self.rng.randint(3, 12)):
            self.rng.choice(makers)(mod)
        if mod.depth < 2:
            for _ in range(self.rng.randint(0, 2)):
                sub = ModuleInfo(m.mk_module(self.rng.choice(MODULE_NAMES)), mod.depth + 1)
                self.modules.append(sub)
                m.track_module_at_com_init(sub.ident)
                self.describe_module(sub)
                m.untrack_module_at_com_init(sub.ident)
        # Registers count on from what they read: any signal, of any module above.
        for r in mod.regs:
            if self.rng.random() < 0.7:
                src = self.readable()
                m.gen_basic_assign(r.ident, src.ident, self.slice_of(src.width), self.slice_of(r.width))

    def step(self) -> None:
        """One assignment of a sequence: to a register from anything, or to a
        wire from an older signal or a register."""
        m = self.m
        wires = [w for mi in self.modules for w in mi.wires]
        if wires and self.rng.random() < 0.3:
            des = self.rng.choice(wires)
            src = self.readable(before=des.ident.global_id)
        else:
            des = self.rng.choice([r for mi in self.modules for r in mi.regs])
            src = self.readable()
        des_slice = self.slice_of(des.width)
        if src is not None and self.rng.random() < 0.6:
            m.gen_basic_assign(des.ident, src.ident, self.slice_of(src.width), des_slice)
        else:
            m.gen_basic_assign(des.ident, self.int_value(des.width), None, des_slice)

    def sequences(self) -> None:
        m = self.m
        top = self.modules[0]
        for _ in range(self.rng.randint(0, 2)):
            m.track_module_at_flow_init(top.ident)
            seq = m.mk_flow_block_seq(self.name())
            m.initialize_flow_block(seq)
            for _ in range(self.rng.randint(1, 4)):
                if self.rng.random() < 0.2:
                    inner = m.mk_flow_block_seq(self.name())
                    m.initialize_flow_block(inner)
                    self.step()
                    m.finalize_flow_block(inner)
                self.step()
            m.finalize_flow_block(seq)
            m.untrack_module_at_flow_init(top.ident)

    def describe(self) -> None:
        m = self.m
        top = ModuleInfo(m.mk_module("top"), 0)
        self.modules.append(top)
        m.set_top_module(top.ident)
        m.track_module_at_com_init(top.ident)
        self.describe_module(top)
        m.untrack_module_at_com_init(top.ident)
        self.sequences()


def run_seed(seed: int, out_dir: Path, lint: bool) -> str:
    """Describe, build and emit one design and check its Verilog and the backend's report of it;
    the outcome as text."""
    d = RandomDesign(seed)
    d.describe()
    try:
        d.m.build_flow()
        backend = vq.BackendVerilog(d.m)
        backend.emit(str(out_dir), "top")
    except vq.ModelAbort as e:
        return f"refused at build or emit: {e}"
    compile_verilog(out_dir, "top")
    check_report(out_dir, backend.report())
    if lint:
        lint_verilog(out_dir, "top", DESIGN_WARNINGS)
    return f"ok ({d.refused} calls refused{', linted' if lint else ''})"


def main(argv: list[str]) -> int:
    p = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    p.add_argument("--first", type=int, default=0)
    p.add_argument("--count", type=int, default=1)
    p.add_argument("--lint-every", type=int, default=10, help="lint every n-th design with verilator and yosys")
    p.add_argument("--keep", help="write each design under this directory instead of a temporary one")
    args = p.parse_args(argv)
    # Width adaptations are part of the designs; the backend's progress lines
    # (written to file descriptor 1) would bury the report, which goes to the
    # original standard output.
    warnings.simplefilter("ignore")
    report = os.fdopen(os.dup(1), "w", buffering=1)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    failed = 0
    for seed in range(args.first, args.first + args.count):
        print(f"seed {seed}: start", file=report)
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(args.keep) / str(seed) if args.keep else Path(tmp)
            out.mkdir(parents=True, exist_ok=True)
            try:
                outcome = run_seed(seed, out, args.lint_every > 0 and seed % args.lint_every == 0)
            except BaseException:  # noqa: BLE001 - every failure is reported with its seed
                failed += 1
                outcome = "FAIL\n" + traceback.format_exc()
        print(f"seed {seed}: {outcome}", file=report)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
