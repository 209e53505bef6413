"""Text signatures of every public callable of _velquin. The table holds the
whole Python API; rows whose method is not in this build yet are skipped, so
the check grows as the method families arrive."""

import inspect

import pytest

import _velquin as vq

# (class, method or None for the class itself) -> text signature
SIGNATURES = {
    # module tree, stages and priority mode
    ("ModelArena", None): "()",
    ("ModelArena", "mk_module"): "($self, name)",
    ("ModelArena", "set_top_module"): "($self, module_i)",
    ("ModelArena", "track_module_at_com_init"): "($self, module_i)",
    ("ModelArena", "track_module_at_flow_init"): "($self, module_i)",
    ("ModelArena", "untrack_module_at_com_init"): "($self, module_i)",
    ("ModelArena", "untrack_module_at_flow_init"): "($self, module_i)",
    ("ModelArena", "module_verilog_name"): "($self, module_i)",
    ("ModelArena", "set_asm_pri_to_auto"): "($self)",
    ("ModelArena", "set_asm_pri_to_manual"): "($self, priority)",
    ("ModelArena", "get_asm_pri_mode"): "($self)",
    ("ModelArena", "get_asm_pri_val"): "($self)",
    ("Slice", None): "(start=..., stop=...)",
    ("Slice", "is_valid"): "($self)",
    # hardware construction
    ("ModelArena", "mk_reg"): "($self, name, bit_width)",
    ("ModelArena", "mk_wire"): "($self, name, bit_width)",
    ("ModelArena", "mk_val"): "($self, name, bit_width, init_val)",
    ("ModelArena", "mk_val_vv"): "($self, name, bit_width, limbs)",
    ("ModelArena", "mk_mem_blk"): "($self, name, bit_width, index_width)",
    ("ModelArena", "mk_mem_ele"): "($self, name, master_mem_blk_i, index_ident, bit_width, is_read)",
    ("ModelArena", "mk_expression"): "($self, name, op, a, b, a_slice=None, b_slice=None)",
    ("ModelArena", "mk_expression_single"): "($self, name, op, a, a_slice=None)",
    ("ModelArena", "mk_extend_bit"): "($self, name, a, c, a_slice=None)",
    ("ModelArena", "gen_basic_assign"): "($self, des_i, src, src_slice=None, des_slice=None)",
    ("ModelArena", "mark_as_io"): "($self, hcp_i, is_input, io_name)",
    ("ModelArena", "is_marked_as_io"): "($self, hcp_i)",
    ("ModelArena", "set_reg_reset"): "($self, reg_i, reset_val_i)",
    ("ModelArena", "set_wire_default"): "($self, wire_i, default_val_i)",
    ("ModelArena", "get_hw_bit_sz"): "($self, hcp_i)",
    ("ModelArena", "hcp_verilog_name"): "($self, hcp_i)",
    # flow blocks
    ("ModelArena", "mk_flow_block_seq"): "($self, name)",
    ("ModelArena", "mk_flow_block_par_auto"): "($self, name)",
    ("ModelArena", "mk_flow_block_par_no_sync"): "($self, name)",
    ("ModelArena", "mk_flow_block_zync"): "($self, name, arb_i, priority=None, auto_ack=False)",
    ("ModelArena", "mk_flow_block_zync_multi"): "($self, name, binds, match_all, priority=None)",
    ("ModelArena", "mk_flow_block_cif"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_sif"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_cselif"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_cselse"): "($self, name)",
    ("ModelArena", "mk_flow_block_zif"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_zelif"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_zelse"): "($self, name)",
    ("ModelArena", "mk_flow_block_zstate"): "($self, name, state_i)",
    ("ModelArena", "mk_flow_block_zcase"): "($self, name, match_val)",
    ("ModelArena", "mk_flow_block_pick"): "($self, name)",
    ("ModelArena", "mk_flow_block_pif"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_pidef"): "($self, name)",
    ("ModelArena", "mk_flow_block_cwhile"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_swhile"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_do_while"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_counter_loop"): "($self, name, last_loop_cnt)",
    ("ModelArena", "mk_flow_block_scwait"): "($self, name, cond_i, cond_slice=None)",
    ("ModelArena", "mk_flow_block_sywait"): "($self, name, cycle)",
    ("ModelArena", "mk_flow_block_pip"): "($self, name, arb_i, priority=None, auto_req=False, auto_restart=False)",
    ("ModelArena", "initialize_flow_block"): "($self, block_i)",
    ("ModelArena", "finalize_flow_block"): "($self, block_i)",
    ("ModelArena", "finalize_flow_procedure"): "($self)",
    ("ModelArena", "check_flow_block_prefinalize"): "($self, block_i)",
    ("ModelArena", "get_last_skeleton_flow_block_type"): "($self)",
    ("ModelArena", "build_flow"): "($self)",
    ("ModelArena", "flow_graph_dot"): "($self, module_i=None)",
    # Verilog backend
    ("BackendVerilog", None): "(arena)",
    ("BackendVerilog", "emit"): "($self, output_dir, top_file_name)",
    ("BackendVerilog", "report"): "($self)",
    # arbiter
    ("ModelArena", "mk_arb"): "($self, name, policy)",
    ("ModelArena", "arb_add_leaf"): "($self, arb_i, priority)",
    ("ModelArena", "arb_add_leaf_locked"): "($self, arb_i, priority, channel)",
    ("ModelArena", "arb_leaf_count"): "($self, arb_i)",
    ("ModelArena", "arb_set_hold"): "($self, arb_i, cond_i, cond_slice=None)",
    ("ModelArena", "arb_set_reset"): "($self, arb_i, cond_i, cond_slice=None)",
    ("ModelArena", "arb_set_master_ack"): "($self, arb_i, src_i, src_slice=None)",
    ("ModelArena", "arb_lock_master_ack"): "($self, arb_i)",
    ("ModelArena", "arb_get_leaf_req_wire"): "($self, arb_i, idx)",
    ("ModelArena", "arb_get_leaf_ack_wire"): "($self, arb_i, idx)",
    ("ModelArena", "arb_get_master_req_wire"): "($self, arb_i)",
    # Varray and dynamic counter
    ("ModelArena", "mk_varray"): "($self, name, shape, fields, backing)",
    ("ModelArena", "varray_shape"): "($self, varray_i)",
    ("ModelArena", "varray_fields"): "($self, varray_i)",
    ("ModelArena", "varray_is_clocked"): "($self, varray_i)",
    ("ModelArena", "varray_element_hcp"): "($self, varray_i, coord, field)",
    ("ModelArena", "varray_read_field_hcp"): "($self, varray_i, sel, fns, field)",
    ("ModelArena", "varray_assign_hcps"): "($self, varray_i, sel, sources, expect_clocked)",
    ("ModelArena", "varray_assign_v2v"): "($self, dst_i, dst_sel, src_i, src_sel, src_fns, expect_clocked)",
    ("ModelArena", "varray_reset_field"): "($self, varray_i, field, value)",
    ("ModelArena", "mk_dyn_counter"): "($self, name, width)",
    ("ModelArena", "dyn_counter_add"): "($self, cnt_i, addend_i, addend_slice=None, enable_i=None, enable_slice=None)",
    ("ModelArena", "dyn_counter_update"): "($self, cnt_i)",
    ("ModelArena", "dyn_counter_get_now"): "($self, cnt_i)",
    ("ModelArena", "dyn_counter_get_reg"): "($self, cnt_i)",
    # combinational generators
    ("ModelArena", "gen_mux"): (
        "($self, name, cond_i, cond_slice, if_true, if_false, true_slice=None, false_slice=None, width=None)"
    ),
    ("ModelArena", "gen_any_of"): "($self, name, terms)",
    ("ModelArena", "gen_sum_cnt"): "($self, name, bits, width=None)",
    ("ModelArena", "gen_rotate_left"): "($self, name, sig_i, sig_slice, amount, width=None)",
    ("ModelArena", "gen_rotate_right"): "($self, name, sig_i, sig_slice, amount, width=None)",
}


def label(key):
    cls, method = key
    return cls if method is None else f"{cls}.{method}"


def callable_of(key):
    cls, method = key
    obj = getattr(vq, cls)
    if method is None:
        return obj
    if not hasattr(obj, method):
        pytest.skip(f"{label(key)} is not in this build yet")
    return getattr(obj, method)


@pytest.mark.parametrize("key", list(SIGNATURES), ids=label)
def test_text_signature(key):
    expected = SIGNATURES[key]
    obj = callable_of(key)
    assert obj.__text_signature__ == expected
    names = [p.name for p in inspect.signature(obj).parameters.values()]
    listed = [p.strip().split("=")[0] for p in expected.strip("()").split(",") if p.strip()]
    assert names == [n.lstrip("$") for n in listed]


@pytest.mark.parametrize("key", [k for k in SIGNATURES if k[1] is not None], ids=label)
def test_optional_arguments_default_to_the_listed_values(key):
    params = list(inspect.signature(callable_of(key)).parameters.values())
    listed = [p.strip() for p in SIGNATURES[key].strip("()").split(",")][1:]
    for p, text in zip(params[1:], listed):
        default = text.partition("=")[2]
        if default:
            assert p.default is {"None": None, "False": False}[default]
        else:
            assert p.default is inspect.Parameter.empty


def test_every_public_callable_is_in_the_table():
    listed = set(SIGNATURES)
    for cls in ("ModelArena", "Slice", "BackendVerilog"):
        for name, member in vars(getattr(vq, cls)).items():
            if not name.startswith("_") and callable(member):
                assert (cls, name) in listed, f"{cls}.{name} has no row"


def test_slice_signature_accepts_keywords():
    sig = inspect.signature(vq.Slice)
    assert list(sig.parameters) == ["start", "stop"]
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in sig.parameters.values())
