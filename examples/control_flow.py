"""A sequence, a loop and a conditional, and the control graph build_flow makes of them.

    python examples/control_flow.py OUTPUT_DIR

writes into OUTPUT_DIR:

- control.dot: the compiled control graph as Graphviz DOT text (`ModelArena.flow_graph_dot`);
- control.svg: the same graph drawn, when Graphviz's `dot` is on the PATH;
- control_flow.v: the design's Verilog (its top module; counter_soc.py writes top.v).

The design loops for ever (a while loop on the constant 1) over a sequence of two steps:

1. if `en`: acc <= acc + step, else: acc <= acc ^ 0x5a   (a clocked if / else)
2. beats <= beats + 1

`acc` is an output port; `beats` stays inside the module. examples/cocotb/ drives this design
in a cocotb testbench.
"""

import shutil
import subprocess
import sys
from collections.abc import Callable
from pathlib import Path

import _velquin as vq


def describe() -> tuple[vq.ModelArena, dict[str, str]]:
    """The design, built; returns the arena and the Verilog names a testbench looks for."""
    m = vq.ModelArena()
    top = m.mk_module("top")
    m.set_top_module(top)
    m.track_module_at_com_init(top)
    en = m.mk_wire("en", 1)
    m.mark_as_io(en, True, "en")
    step = m.mk_wire("step", 8)
    m.mark_as_io(step, True, "step")
    acc = m.mk_reg("acc", 8)
    m.mark_as_io(acc, False, "acc")
    m.set_reg_reset(acc, m.mk_val("acc_zero", 8, 0))
    beats = m.mk_reg("beats", 8)
    m.set_reg_reset(beats, m.mk_val("beats_zero", 8, 0))
    forever = m.mk_val("forever", 1, 1)
    m.untrack_module_at_com_init(top)

    def block(ident: vq.FlowBlockIdent, body: Callable[[], None]) -> None:
        m.initialize_flow_block(ident)
        body()
        m.finalize_flow_block(ident)

    def step_sequence() -> None:
        def add() -> None:
            m.gen_basic_assign(acc, m.mk_expression("acc_plus_step", vq.LogicOp.ArithPlus, acc, step))

        def flip() -> None:
            m.gen_basic_assign(acc, m.mk_expression("acc_flipped", vq.LogicOp.BitwiseXor, acc, 0x5A))

        block(m.mk_flow_block_cif("if_en", en), lambda: block(m.mk_flow_block_seq("add"), add))
        block(m.mk_flow_block_cselse("else"), lambda: block(m.mk_flow_block_seq("flip"), flip))
        m.gen_basic_assign(beats, m.mk_expression("beats_inc", vq.LogicOp.ArithPlus, beats, 1))

    m.track_module_at_flow_init(top)
    block(m.mk_flow_block_cwhile("forever", forever), lambda: block(m.mk_flow_block_seq("pass"), step_sequence))
    m.finalize_flow_procedure()
    m.untrack_module_at_flow_init(top)
    m.build_flow()
    # Names are read before BackendVerilog takes the model out of the arena.
    names = {"toplevel": m.module_verilog_name(top), "beats": m.hcp_verilog_name(beats)}
    return m, names


def main(out_dir: str) -> None:
    out = Path(out_dir)
    arena, _ = describe()
    dot_text = arena.flow_graph_dot()
    (out / "control.dot").write_text(dot_text)
    if shutil.which("dot"):
        subprocess.run(["dot", "-Tsvg", "-o", str(out / "control.svg"), str(out / "control.dot")], check=True)
    vq.BackendVerilog(arena).emit(str(out), "control_flow")


if __name__ == "__main__":
    main(sys.argv[1])
