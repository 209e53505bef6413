"""Native engine of the velquin hardware construction language."""

from collections.abc import Callable
from enum import IntEnum
from typing import Final, TypeAlias, TypedDict, TypeVar, final

_T = TypeVar("_T")

# The binding takes a list or a tuple wherever it takes a sequence.
_Seq: TypeAlias = list[_T] | tuple[_T, ...]

# A signal where an int may stand for a constant sized by its use.
_Operand: TypeAlias = HcpIdent | int

# One selector per array dimension: (kind, ints, signals), kind one of
# "static" (one index), "dyn" (one index signal), "cus" (one enable signal per
# index) and "reduce" (every index, narrowed by a select function).
_Selector: TypeAlias = tuple[str, _Seq[int], _Seq[HcpIdent]]

# The fields of one read result: (field name, signal) pairs.
_Fields: TypeAlias = list[tuple[str, HcpIdent]]

# A reduction step: (fields of a, indices of a, fields of b, indices of b,
# tree level) -> (1-bit signal picking a, extra fields of the result).
_SelectFn: TypeAlias = Callable[[_Fields, list[int], _Fields, list[int], int], tuple[HcpIdent, _Fields]]

__version__: Final[str]

DEFAULT_UE_PRI_USER: Final = 10
DEFAULT_UE_PRI_INTERNAL_MAX: Final = 100
DEFAULT_UE_PRI_INTERNAL_MIN: Final = 50
DEFAULT_UE_PRI_RST: Final = 2147483647
DEFAULT_UE_PRI_MIN: Final = 0
DEFAULT_UE_PRI_FALLBACK: Final = 1
DEFAULT_UE_SUB_PRIORITY_USER: Final = 0
_ASM_PRIORITY_CONST_NAMES: list[str]

class ModelAbort(BaseException): ...

class LogicOp(IntEnum):
    BitwiseAnd = 0
    BitwiseOr = 1
    BitwiseXor = 2
    BitwiseInvr = 3
    BitwiseShl = 4
    BitwiseShr = 5
    LogicalAnd = 6
    LogicalOr = 7
    LogicalNot = 8
    RelationEq = 9
    RelationNeq = 10
    RelationLe = 11
    RelationLeq = 12
    RelationGe = 13
    RelationGeq = 14
    RelationSlt = 15
    RelationSgt = 16
    ArithPlus = 17
    ArithMinus = 18
    ArithMul = 19
    ArithDiv = 20
    ArithDivr = 21
    ExtendBit = 22
    SliceBit = 23
    Assign = 24
    Dummy = 25

class ArbSamePriPolicy(IntEnum):
    AckOne = 0
    AckAll = 1
    NotAck = 2

class ArbLockedChannel(IntEnum):
    Req = 0
    Ack = 1

class HwComponentType(IntEnum):
    REG = 0
    SR_ST = 1
    SR_CDWT = 2
    SR_CYWT = 3
    CNT_REG = 4
    SR_SY = 5
    WIRE = 6
    NEST = 7
    VAL = 8
    MEM_BLOCK_INDEXER = 9
    EXPR = 10
    IO_WIRE = 11
    MEM_BLOCK = 12

class FlowBlockType(IntEnum):
    Sequential = 0
    Parallel = 1
    CondIf = 2
    CondElif = 3
    ZeroCondIf = 4
    ZeroCondElif = 5
    ZeroSwitch = 6
    ZeroSwitchCase = 7
    WhileLoop = 8
    DoWhile = 9
    CounterLoop = 10
    Wait = 11
    Pipeline = 12
    Zync = 13
    Pick = 14
    PickIf = 15

@final
class HcpIdent:
    @property
    def global_id(self) -> int: ...
    @property
    def hw_type(self) -> str: ...
    @property
    def sensitive_type(self) -> str: ...
    @property
    def clocked(self) -> bool: ...

@final
class CcpIdent:
    @property
    def global_id(self) -> int: ...
    @property
    def ccp_type(self) -> str: ...

@final
class FlowBlockIdent:
    @property
    def global_id(self) -> int: ...
    @property
    def block_type(self) -> str: ...

@final
class ModuleIdent:
    @property
    def global_id(self) -> int: ...
    @property
    def depth_level(self) -> int: ...

@final
class Slice:
    def __new__(cls, start: int = ..., stop: int = ...) -> Slice: ...
    @property
    def start(self) -> int: ...
    @property
    def stop(self) -> int: ...
    @property
    def size(self) -> int: ...
    def is_valid(self) -> bool: ...

@final
class ModelArena:
    def __new__(cls) -> ModelArena: ...
    # module tree, stages and priority mode
    def mk_module(self, name: str) -> ModuleIdent: ...
    def set_top_module(self, module_i: ModuleIdent) -> None: ...
    def track_module_at_com_init(self, module_i: ModuleIdent) -> None: ...
    def track_module_at_flow_init(self, module_i: ModuleIdent) -> None: ...
    def untrack_module_at_com_init(self, module_i: ModuleIdent) -> None: ...
    def untrack_module_at_flow_init(self, module_i: ModuleIdent) -> None: ...
    def module_verilog_name(self, module_i: ModuleIdent) -> str: ...
    def set_asm_pri_to_auto(self) -> None: ...
    def set_asm_pri_to_manual(self, priority: int) -> None: ...
    def get_asm_pri_mode(self) -> str: ...
    def get_asm_pri_val(self) -> int: ...
    def build_flow(self) -> None: ...
    def flow_graph_dot(self, module_i: ModuleIdent | None = None) -> str: ...
    # hardware construction
    def mk_reg(self, name: str, bit_width: int) -> HcpIdent: ...
    def mk_wire(self, name: str, bit_width: int) -> HcpIdent: ...
    def mk_val(self, name: str, bit_width: int, init_val: int) -> HcpIdent: ...
    def mk_val_vv(self, name: str, bit_width: int, limbs: list[int]) -> HcpIdent: ...
    def mk_mem_blk(self, name: str, bit_width: int, index_width: int) -> HcpIdent: ...
    def mk_mem_ele(
        self, name: str, master_mem_blk_i: HcpIdent, index_ident: HcpIdent, bit_width: int, is_read: bool
    ) -> HcpIdent: ...
    def mk_expression(
        self,
        name: str,
        op: LogicOp | int,
        a: _Operand,
        b: _Operand,
        a_slice: Slice | None = None,
        b_slice: Slice | None = None,
    ) -> HcpIdent: ...
    def mk_expression_single(
        self, name: str, op: LogicOp | int, a: HcpIdent, a_slice: Slice | None = None
    ) -> HcpIdent: ...
    def mk_extend_bit(self, name: str, a: HcpIdent, c: int, a_slice: Slice | None = None) -> HcpIdent: ...
    def gen_basic_assign(
        self, des_i: HcpIdent, src: _Operand, src_slice: Slice | None = None, des_slice: Slice | None = None
    ) -> None: ...
    def mark_as_io(self, hcp_i: HcpIdent, is_input: bool, io_name: str) -> None: ...
    def is_marked_as_io(self, hcp_i: HcpIdent) -> bool: ...
    def set_reg_reset(self, reg_i: HcpIdent, reset_val_i: HcpIdent) -> None: ...
    def set_wire_default(self, wire_i: HcpIdent, default_val_i: HcpIdent) -> None: ...
    def get_hw_bit_sz(self, hcp_i: HcpIdent) -> int: ...
    def hcp_verilog_name(self, hcp_i: HcpIdent) -> str: ...
    # flow blocks
    def mk_flow_block_seq(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_par_auto(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_par_no_sync(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_zync(
        self, name: str, arb_i: CcpIdent, priority: int | None = None, auto_ack: bool = False
    ) -> FlowBlockIdent: ...
    def mk_flow_block_zync_multi(
        self,
        name: str,
        binds: _Seq[tuple[CcpIdent, int | None, bool, HcpIdent | None]],
        match_all: bool,
        priority: int | None = None,
    ) -> FlowBlockIdent: ...
    def mk_flow_block_cif(self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None) -> FlowBlockIdent: ...
    def mk_flow_block_sif(self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None) -> FlowBlockIdent: ...
    def mk_flow_block_cselif(
        self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None
    ) -> FlowBlockIdent: ...
    def mk_flow_block_cselse(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_zif(self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None) -> FlowBlockIdent: ...
    def mk_flow_block_zelif(
        self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None
    ) -> FlowBlockIdent: ...
    def mk_flow_block_zelse(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_zstate(self, name: str, state_i: HcpIdent) -> FlowBlockIdent: ...
    def mk_flow_block_zcase(self, name: str, match_val: int) -> FlowBlockIdent: ...
    def mk_flow_block_pick(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_pif(self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None) -> FlowBlockIdent: ...
    def mk_flow_block_pidef(self, name: str) -> FlowBlockIdent: ...
    def mk_flow_block_cwhile(
        self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None
    ) -> FlowBlockIdent: ...
    def mk_flow_block_swhile(
        self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None
    ) -> FlowBlockIdent: ...
    def mk_flow_block_do_while(
        self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None
    ) -> FlowBlockIdent: ...
    def mk_flow_block_counter_loop(self, name: str, last_loop_cnt: int) -> FlowBlockIdent: ...
    def mk_flow_block_scwait(
        self, name: str, cond_i: HcpIdent, cond_slice: Slice | None = None
    ) -> FlowBlockIdent: ...
    def mk_flow_block_sywait(self, name: str, cycle: int) -> FlowBlockIdent: ...
    def mk_flow_block_pip(
        self,
        name: str,
        arb_i: CcpIdent,
        priority: int | None = None,
        auto_req: bool = False,
        auto_restart: bool = False,
    ) -> FlowBlockIdent: ...
    def initialize_flow_block(self, block_i: FlowBlockIdent) -> None: ...
    def finalize_flow_block(self, block_i: FlowBlockIdent) -> None: ...
    def finalize_flow_procedure(self) -> None: ...
    def check_flow_block_prefinalize(self, block_i: FlowBlockIdent) -> None: ...
    def get_last_skeleton_flow_block_type(self) -> int: ...
    # arbiter
    def mk_arb(self, name: str, policy: ArbSamePriPolicy | int) -> CcpIdent: ...
    def arb_add_leaf(self, arb_i: CcpIdent, priority: int) -> int: ...
    def arb_add_leaf_locked(self, arb_i: CcpIdent, priority: int, channel: ArbLockedChannel | int) -> int: ...
    def arb_leaf_count(self, arb_i: CcpIdent) -> int: ...
    def arb_set_hold(self, arb_i: CcpIdent, cond_i: HcpIdent, cond_slice: Slice | None = None) -> None: ...
    def arb_set_reset(self, arb_i: CcpIdent, cond_i: HcpIdent, cond_slice: Slice | None = None) -> None: ...
    def arb_set_master_ack(self, arb_i: CcpIdent, src_i: HcpIdent, src_slice: Slice | None = None) -> None: ...
    def arb_lock_master_ack(self, arb_i: CcpIdent) -> None: ...
    def arb_get_leaf_req_wire(self, arb_i: CcpIdent, idx: int) -> HcpIdent: ...
    def arb_get_leaf_ack_wire(self, arb_i: CcpIdent, idx: int) -> HcpIdent: ...
    def arb_get_master_req_wire(self, arb_i: CcpIdent) -> HcpIdent: ...
    # Varray and dynamic counter
    def mk_varray(
        self, name: str, shape: _Seq[int], fields: _Seq[tuple[str, int]], backing: HwComponentType | int
    ) -> CcpIdent: ...
    def varray_shape(self, varray_i: CcpIdent) -> list[int]: ...
    def varray_fields(self, varray_i: CcpIdent) -> list[tuple[str, int]]: ...
    def varray_is_clocked(self, varray_i: CcpIdent) -> bool: ...
    def varray_element_hcp(self, varray_i: CcpIdent, coord: _Seq[int], field: str) -> HcpIdent: ...
    def varray_read_field_hcp(
        self, varray_i: CcpIdent, sel: _Seq[_Selector], fns: _Seq[_SelectFn | None], field: str
    ) -> HcpIdent: ...
    def varray_assign_hcps(
        self,
        varray_i: CcpIdent,
        sel: _Seq[_Selector],
        sources: _Seq[tuple[str | None, _Operand]],
        expect_clocked: bool,
    ) -> None: ...
    def varray_assign_v2v(
        self,
        dst_i: CcpIdent,
        dst_sel: _Seq[_Selector],
        src_i: CcpIdent,
        src_sel: _Seq[_Selector],
        src_fns: _Seq[_SelectFn | None],
        expect_clocked: bool,
    ) -> None: ...
    def varray_reset_field(self, varray_i: CcpIdent, field: str, value: _Operand) -> None: ...
    def mk_dyn_counter(self, name: str, width: int) -> CcpIdent: ...
    def dyn_counter_add(
        self,
        cnt_i: CcpIdent,
        addend_i: HcpIdent,
        addend_slice: Slice | None = None,
        enable_i: HcpIdent | None = None,
        enable_slice: Slice | None = None,
    ) -> HcpIdent: ...
    def dyn_counter_update(self, cnt_i: CcpIdent) -> None: ...
    def dyn_counter_get_now(self, cnt_i: CcpIdent) -> HcpIdent: ...
    def dyn_counter_get_reg(self, cnt_i: CcpIdent) -> HcpIdent: ...
    # combinational generators
    def gen_mux(
        self,
        name: str,
        cond_i: HcpIdent,
        cond_slice: Slice,
        if_true: _Operand,
        if_false: _Operand,
        true_slice: Slice | None = None,
        false_slice: Slice | None = None,
        width: int | None = None,
    ) -> HcpIdent: ...
    def gen_any_of(self, name: str, terms: _Seq[tuple[HcpIdent, Slice]]) -> HcpIdent | None: ...
    def gen_sum_cnt(self, name: str, bits: _Seq[tuple[HcpIdent, Slice]], width: int | None = None) -> HcpIdent: ...
    def gen_rotate_left(
        self, name: str, sig_i: HcpIdent, sig_slice: Slice, amount: int, width: int | None = None
    ) -> HcpIdent | None: ...
    def gen_rotate_right(
        self, name: str, sig_i: HcpIdent, sig_slice: Slice, amount: int, width: int | None = None
    ) -> HcpIdent | None: ...

# The shape of BackendVerilog.report(): plain values, ready for json.dumps.
class _Size(TypedDict):
    count: int
    bits: int

class _Ports(TypedDict):
    names: list[str]
    directions: list[str]
    widths: list[int]
    signals: list[str | None]
    signal_modules: list[str | None]

class _Components(TypedDict):
    names: list[str]
    kinds: list[str]
    widths: list[int]
    verilog_names: list[str | None]

class _ModuleReport(TypedDict):
    verilog_name: str
    file_name: str
    parent: str | None
    sub_modules: list[str]
    registers: _Size
    wires: int
    constants: int
    expressions: int
    memories: _Size
    update_events: int
    ports: _Ports
    components: _Components

class _Report(TypedDict):
    top: str
    modules: list[_ModuleReport]

@final
class BackendVerilog:
    def __new__(cls, arena: ModelArena) -> BackendVerilog: ...
    def emit(self, output_dir: str, top_file_name: str) -> None: ...
    def report(self) -> _Report: ...
