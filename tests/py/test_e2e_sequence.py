"""A root sequence block: one step per cycle after the start, simulated."""


def describe_sequence(design, values):
    m = design.m
    r = design.output(m.mk_reg("r", 8), "r")
    m.set_reg_reset(r, m.mk_val("r_zero", 8, 0))
    m.untrack_module_at_com_init(design.top)
    m.track_module_at_flow_init(design.top)
    seq = m.mk_flow_block_seq("steps")
    m.initialize_flow_block(seq)
    for v in values:
        m.gen_basic_assign(r, v)
    m.finalize_flow_block(seq)
    m.untrack_module_at_flow_init(design.top)
    m.track_module_at_com_init(design.top)
    return seq


def test_each_step_takes_one_cycle_after_the_start(design):
    values = [5, 9, 200]
    seq = describe_sequence(design, values)
    assert seq.block_type == "SEQUENTIAL"
    rows = design.run(7, outputs=["r"])
    # Edge 0 is the master reset and raises the start flag; edge 1 enters the
    # first state, whose assignment lands on edge 2; one step per edge after
    # that, then the register keeps its last value.
    assert [row["r"] for row in rows] == [0, 0, 5, 9, 200, 200, 200]


def test_a_sequence_runs_again_only_after_a_new_master_reset(design):
    describe_sequence(design, [1, 2])
    rows = design.run(8, outputs=["r"], mrst=[1, 0, 0, 0, 1, 0, 0, 0])
    assert [row["r"] for row in rows] == [0, 0, 1, 2, 0, 0, 1, 2]
