"""A memory block with write and read elements, simulated cycle by cycle."""

from _velquin import LogicOp

# Per cycle: write address, write data, read address A, read address B.
SCHEDULE = [
    (0, 10, 0, 1),
    (1, 11, 0, 1),
    (2, 12, 1, 2),
    (3, 13, 3, 2),
    (15, 99, 0, 1),
    (15, 98, 2, 3),
    (2, 55, 2, 15),
    (15, 97, 2, 4),
]


def test_memory_write_then_read(design):
    m = design.m
    waddr = design.input("waddr", 4)
    wdata = design.input("wdata", 8)
    raddr_a = design.input("raddr_a", 4)
    raddr_b = design.input("raddr_b", 4)
    mem = m.mk_mem_blk("mem", 8, 4)
    port_w = m.mk_mem_ele("port_w", mem, waddr, 8, False)
    # Every cycle writes: the write element is assigned at module level.
    m.gen_basic_assign(port_w, wdata)
    port_a = m.mk_mem_ele("port_a", mem, raddr_a, 8, True)
    port_b = m.mk_mem_ele("port_b", mem, raddr_b, 8, True)
    design.output_of(port_a, "rdata_a")
    design.output_of(port_b, "rdata_b")
    # A register fed by a read element samples the word before this cycle's write lands.
    late = m.mk_reg("late", 8)
    m.gen_basic_assign(late, port_b)
    design.output(late, "late")

    rows = design.run(
        len(SCHEDULE),
        inputs={name: [step[k] for step in SCHEDULE] for k, name in enumerate(["waddr", "wdata", "raddr_a", "raddr_b"])},
        outputs=["rdata_a", "rdata_b", "late"],
    )
    words: dict[int, int] = {}
    expected = []
    for waddr_k, wdata_k, ra, rb in SCHEDULE:
        late_k = words.get(rb)
        words[waddr_k] = wdata_k
        expected.append({"rdata_a": words.get(ra), "rdata_b": words.get(rb), "late": late_k})
    assert rows == expected


def test_memory_in_a_sub_module_written_and_read_by_its_parent(design):
    m = design.m
    wdata = design.input("wdata", 8)
    with design.sub_module("ram"):
        addr = design.input("addr", 2)
        mem = m.mk_mem_blk("mem", 8, 2)
        m.gen_basic_assign(m.mk_mem_ele("port_w", mem, addr, 8, False), wdata)
        port_r = m.mk_mem_ele("port_r", mem, addr, 8, True)
    design.output_of(m.mk_expression("plus", LogicOp.ArithPlus, port_r, 1), "rdata")
    addrs, data = [0, 1, 2, 3, 0, 1], [10, 20, 30, 40, 50, 60]
    rows = design.run(len(addrs), inputs={"addr": addrs, "wdata": data}, outputs=["rdata"])
    assert [row["rdata"] for row in rows] == [d + 1 for d in data]


def test_memory_addressed_by_a_signal_of_the_parent(design):
    # The address crosses the module boundary: routing must carry it to the elements.
    m = design.m
    wdata = design.input("wdata", 8)
    addr = design.input("addr", 2)
    with design.sub_module("ram"):
        mem = m.mk_mem_blk("mem", 8, 2)
        m.gen_basic_assign(m.mk_mem_ele("port_w", mem, addr, 8, False), wdata)
        port_r = m.mk_mem_ele("port_r", mem, addr, 8, True)
    design.output_of(port_r, "rdata")
    addrs, data = [0, 1, 2, 3, 0, 1], [10, 20, 30, 40, 50, 60]
    rows = design.run(len(addrs), inputs={"addr": addrs, "wdata": data}, outputs=["rdata"])
    assert [row["rdata"] for row in rows] == data
