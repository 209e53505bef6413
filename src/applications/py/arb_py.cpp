// ModelArena: arbiter methods.
#include "applications/py/cond_py.hpp"
#include "applications/py/ident_py.hpp"
#include "applications/py/model_arena_py.hpp"

namespace velquin::py {
namespace {

// Every arb_* method converts all its arguments (enumerations with their range
// checks) first, then checks that its CcpIdent names an arbiter, then checks
// conditions, and only then touches the model.

// mk_arb($self, name, policy)
const ArgSpec mk_arb_args{"mk_arb", {"name", "policy"}, 2, 2};
// The name stays a view into the caller's str object, borrowed for the length of the call. An
// out-of-range policy index raises ValueError inside enum_index before make_arb runs, so a bad
// call creates no arbiter. The returned identifier is handed to wrap together with the module
// state.
PyObject* mk_arb_body(Args& a, ModelArena& m) {
  std::string_view name = a.str(0);
  // The cast follows the range check in enum_index, so it can only yield an index below
  // kArbSamePriPolicyCount. A negative Python int is turned away earlier, with OverflowError from
  // the unsigned conversion.
  auto policy = static_cast<ArbSamePriPolicy>(a.enum_index(1, kArbSamePriPolicyCount, "ArbSamePriPolicy"));
  return wrap(a.state(), m.make_arb(true, name, policy));
}
VQ_ENTRY(mk_arb)

// arb_add_leaf($self, arb_i, priority)
const ArgSpec arb_add_leaf_args{"arb_add_leaf", {"arb_i", "priority"}, 2, 2};
// The priority must fit a signed 32-bit int. A value such as 2**31 raises OverflowError from i32
// before the arbiter kind is checked. The leaf index that the model returns reaches Python as an
// int through PyLong_FromUnsignedLong.
PyObject* arb_add_leaf_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  int32_t priority = a.i32(1);
  // The method's own name is passed so that the kind error names arb_add_leaf.
  require_arb(arb, arb_add_leaf_args.func);
  return PyLong_FromUnsignedLong(m.arb_add_leaf(arb, priority));
}
VQ_ENTRY(arb_add_leaf)

// arb_add_leaf_locked($self, arb_i, priority, channel)
const ArgSpec arb_add_leaf_locked_args{"arb_add_leaf_locked", {"arb_i", "priority", "channel"}, 3, 3};
// This body follows arb_add_leaf, with a third argument that picks which channel of the new leaf
// is locked. The channel index is range-checked against kArbLockedChannelCount, as the policy
// index is in mk_arb.
PyObject* arb_add_leaf_locked_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  int32_t priority = a.i32(1);
  auto channel = static_cast<ArbLockedChannel>(a.enum_index(2, kArbLockedChannelCount, "ArbLockedChannel"));
  require_arb(arb, arb_add_leaf_locked_args.func);
  return PyLong_FromUnsignedLong(m.arb_add_leaf_locked(arb, priority, channel));
}
VQ_ENTRY(arb_add_leaf_locked)

// arb_leaf_count($self, arb_i)
const ArgSpec arb_leaf_count_args{"arb_leaf_count", {"arb_i"}, 1, 1};
// The count is the size of the arbiter's leaves container. get_arb is reached only after
// require_arb, so it is asked only for a CcpIdent that passed the kind check.
PyObject* arb_leaf_count_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  require_arb(arb, arb_leaf_count_args.func);
  return PyLong_FromSize_t(m.get_arb(arb).leaves.size());
}
VQ_ENTRY(arb_leaf_count)

// The three optional 1-bit signals share one body: kind check, condition check, setter.
using ArbSignalSetter = void (ModelArena::*)(const CcpIdent&, const HcpIdent&, std::optional<Slice>);
// The three setter methods share this body. They differ only in their ArgSpec, which names the
// method in error messages, and in the member function pointer invoked on the model. Slot 2 is
// optional in every one of their specs (count 3, required 2), so slice_opt yields nullopt when it
// is absent or None.
PyObject* set_arb_signal(Args& a, ModelArena& m, const ArgSpec& spec, ArbSignalSetter setter) {
  CcpIdent arb = a.ccp(0);
  HcpIdent sig = a.hcp(1);
  std::optional<Slice> slice = a.slice_opt(2);
  require_arb(arb, spec.func);
  // Indices 1 and 2 tell check_cond which arguments hold the signal and its slice. It runs after
  // the kind check and before the setter, so a failed condition leaves the arbiter unchanged.
  check_cond(a, m, 1, 2);
  (m.*setter)(arb, sig, slice);
  return none();
}

// arb_set_hold($self, arb_i, cond_i, cond_slice=None)
const ArgSpec arb_set_hold_args{"arb_set_hold", {"arb_i", "cond_i", "cond_slice"}, 3, 2};
// The hold setter is arb_set_user_hold. Its spec makes any error message name arb_set_hold.
PyObject* arb_set_hold_body(Args& a, ModelArena& m) {
  return set_arb_signal(a, m, arb_set_hold_args, &ModelArena::arb_set_user_hold);
}
VQ_ENTRY(arb_set_hold)

// arb_set_reset($self, arb_i, cond_i, cond_slice=None)
const ArgSpec arb_set_reset_args{"arb_set_reset", {"arb_i", "cond_i", "cond_slice"}, 3, 2};
// The reset setter is arb_set_user_reset. Its spec makes any error message name arb_set_reset.
PyObject* arb_set_reset_body(Args& a, ModelArena& m) {
  return set_arb_signal(a, m, arb_set_reset_args, &ModelArena::arb_set_user_reset);
}
VQ_ENTRY(arb_set_reset)

// arb_set_master_ack($self, arb_i, src_i, src_slice=None)
const ArgSpec arb_set_master_ack_args{"arb_set_master_ack", {"arb_i", "src_i", "src_slice"}, 3, 2};
// The master acknowledge goes through the same 1-bit condition path, although its argument is
// named src_i instead of cond_i.
PyObject* arb_set_master_ack_body(Args& a, ModelArena& m) {
  return set_arb_signal(a, m, arb_set_master_ack_args, &ModelArena::arb_set_master_ack);
}
VQ_ENTRY(arb_set_master_ack)

// arb_lock_master_ack($self, arb_i)
const ArgSpec arb_lock_master_ack_args{"arb_lock_master_ack", {"arb_i"}, 1, 1};
// No signal is passed, so check_cond is skipped. The model's locked setter is called directly once
// the kind check passes.
PyObject* arb_lock_master_ack_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  require_arb(arb, arb_lock_master_ack_args.func);
  m.arb_set_master_ack_locked(arb);
  return none();
}
VQ_ENTRY(arb_lock_master_ack)

// arb_get_leaf_req_wire($self, arb_i, idx)
const ArgSpec arb_get_leaf_req_wire_args{"arb_get_leaf_req_wire", {"arb_i", "idx"}, 2, 2};
// idx is converted to uint32, so a negative index raises OverflowError. This body checks no bound
// against the leaf count before calling leaf(idx).
PyObject* arb_get_leaf_req_wire_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  uint32_t idx = a.u32(1);
  require_arb(arb, arb_get_leaf_req_wire_args.func);
  return wrap(a.state(), m.get_arb(arb).leaf(idx).req);
}
VQ_ENTRY(arb_get_leaf_req_wire)

// arb_get_leaf_ack_wire($self, arb_i, idx)
const ArgSpec arb_get_leaf_ack_wire_args{"arb_get_leaf_ack_wire", {"arb_i", "idx"}, 2, 2};
// This getter mirrors arb_get_leaf_req_wire but returns the leaf's ack field.
PyObject* arb_get_leaf_ack_wire_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  uint32_t idx = a.u32(1);
  require_arb(arb, arb_get_leaf_ack_wire_args.func);
  return wrap(a.state(), m.get_arb(arb).leaf(idx).ack);
}
VQ_ENTRY(arb_get_leaf_ack_wire)

// arb_get_master_req_wire($self, arb_i)
const ArgSpec arb_get_master_req_wire_args{"arb_get_master_req_wire", {"arb_i"}, 1, 1};
// The master request belongs to the arbiter as a whole, so no leaf index is taken.
PyObject* arb_get_master_req_wire_body(Args& a, ModelArena& m) {
  CcpIdent arb = a.ccp(0);
  require_arb(arb, arb_get_master_req_wire_args.func);
  return wrap(a.state(), m.get_arb(arb).master_req);
}
VQ_ENTRY(arb_get_master_req_wire)

}  // namespace

// Each VQ_METHOD entry pairs a method with its signature text and docstring. CPython finds the end
// of the table by the all-null entry that closes it.
PyMethodDef arb_methods[] = {
    VQ_METHOD(mk_arb, "mk_arb($self, name, policy)",
              "Make an arbiter in the tracked module. Leaves request it; each cycle it\n"
              "grants the requesting leaves of the highest priority, ties settled by policy\n"
              "(an ArbSamePriPolicy).\n"
              "\n"
              "Returns its CcpIdent. Raises ValueError when policy is out of range;\n"
              "ModelAbort when no module is tracked."),
    VQ_METHOD(arb_add_leaf, "arb_add_leaf($self, arb_i, priority)",
              "Add a leaf to the arbiter arb_i at priority (a signed 32-bit int; a larger\n"
              "number wins). Drive its request with arb_get_leaf_req_wire, read its grant\n"
              "with arb_get_leaf_ack_wire.\n"
              "\n"
              "Returns the leaf's index, counting from 0. Raises ModelAbort when arb_i is\n"
              "not an arbiter."),
    VQ_METHOD(arb_add_leaf_locked, "arb_add_leaf_locked($self, arb_i, priority, channel)",
              "Add a leaf at priority whose request (channel ArbLockedChannel.Req) or\n"
              "acknowledge (ArbLockedChannel.Ack) is the constant 1.\n"
              "\n"
              "Returns the leaf's index. Raises ValueError when channel is out of range;\n"
              "ModelAbort when arb_i is not an arbiter."),
    VQ_METHOD(arb_leaf_count, "arb_leaf_count($self, arb_i)",
              "The number of leaves of the arbiter arb_i, locked ones included.\n"
              "\n"
              "Returns an int. Raises ModelAbort when arb_i is not an arbiter."),
    VQ_METHOD(arb_set_hold, "arb_set_hold($self, arb_i, cond_i, cond_slice=None)",
              "Set the hold signal of the arbiter arb_i: the pipeline stages serving it\n"
              "(mk_flow_block_pip) keep their state while cond_i is 1. cond_slice picks a\n"
              "half-open bit range [start, stop) of cond_i; the signal must be 1 bit wide\n"
              "after it.\n"
              "\n"
              "Returns None. Raises ValueError when the slice does not fit or the signal is\n"
              "not 1 bit wide; ModelAbort when arb_i is not an arbiter or the signal is set\n"
              "already."),
    VQ_METHOD(arb_set_reset, "arb_set_reset($self, arb_i, cond_i, cond_slice=None)",
              "Set the reset signal of the arbiter arb_i: the pipeline stages serving it\n"
              "(mk_flow_block_pip) return to their entrance while cond_i is 1. cond_slice\n"
              "picks a half-open bit range [start, stop) of cond_i; the signal must be 1\n"
              "bit wide after it.\n"
              "\n"
              "Returns None. Raises ValueError when the slice does not fit or the signal is\n"
              "not 1 bit wide; ModelAbort when arb_i is not an arbiter or the signal is set\n"
              "already."),
    VQ_METHOD(arb_set_master_ack, "arb_set_master_ack($self, arb_i, src_i, src_slice=None)",
              "Grant no leaf of the arbiter arb_i unless src_i is 1 (the master\n"
              "acknowledge). src_slice picks a half-open bit range [start, stop) of src_i;\n"
              "the signal must be 1 bit wide after it.\n"
              "\n"
              "Returns None. Raises ValueError when the slice does not fit or the signal is\n"
              "not 1 bit wide; ModelAbort when arb_i is not an arbiter or the master\n"
              "acknowledge is set already."),
    VQ_METHOD(arb_lock_master_ack, "arb_lock_master_ack($self, arb_i)",
              "Make the master acknowledge of the arbiter arb_i the constant 1.\n"
              "\n"
              "Returns None. Raises ModelAbort when arb_i is not an arbiter or the master\n"
              "acknowledge is set already."),
    VQ_METHOD(arb_get_leaf_req_wire, "arb_get_leaf_req_wire($self, arb_i, idx)",
              "The 1-bit request signal of leaf idx of the arbiter arb_i; assign it (or\n"
              "mark it as a port) to request.\n"
              "\n"
              "Returns its HcpIdent. Raises ModelAbort when arb_i is not an arbiter or idx\n"
              "is not below the leaf count."),
    VQ_METHOD(arb_get_leaf_ack_wire, "arb_get_leaf_ack_wire($self, arb_i, idx)",
              "The 1-bit grant (acknowledge) signal of leaf idx of the arbiter arb_i; for a\n"
              "leaf locked on Ack, the constant 1.\n"
              "\n"
              "Returns its HcpIdent. Raises ModelAbort when arb_i is not an arbiter or idx\n"
              "is not below the leaf count."),
    VQ_METHOD(arb_get_master_req_wire, "arb_get_master_req_wire($self, arb_i)",
              "The 1-bit master request of the arbiter arb_i: 1 while any leaf requests.\n"
              "\n"
              "Returns its HcpIdent. Raises ModelAbort when arb_i is not an arbiter."),
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
