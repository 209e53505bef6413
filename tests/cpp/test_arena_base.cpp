// Stores: handles, the checks every access makes, the take/put-back protocol
// and the identifier numbers a take draws.
#include <gtest/gtest.h>

#include <string>

#include "common/arena_base.hpp"
#include "model/common/identifier.hpp"
#include "model/complex_hardware/arb.hpp"
#include "model/flow_block/seq.hpp"
#include "model/hw_component/reg.hpp"
#include "model/module/module.hpp"
#include "model/nodes/ncp_node.hpp"
#include "test_support.hpp"

namespace velquin {
namespace {

// The global id in its identifier is the owner every store access must name.
Reg make_reg(std::string_view name) {
  Reg r;
  r.ident = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, name);
  r.bit_width = 8;
  return r;
}

// A state node with only its identifier set.
StateNode make_state_node(std::string_view name) {
  StateNode n;
  n.ident = NcpIdent::make(NodeType::State, false, name);
  return n;
}

// A store holding one 8-bit register "acc".
class OneReg : public testing::Test {
 protected:
  ArenaGroup<Reg> regs;
  Reg r = make_reg("acc");
  uint64_t gid = r.ident.ident_base.global_id;
  // Inserted once per test, so h is index 0 and gid is its owner.
  ArenaHandle h = regs.insert(r);
};

TEST(ArenaGroup, InsertAppendsSlotsAndWritesTheHandle) {
  ArenaGroup<Reg> regs;
  for (uint32_t i = 0; i < 3; ++i) {
    Reg r = make_reg("r");
    uint64_t gid = r.ident.ident_base.global_id;
    ArenaHandle h = regs.insert(r);
    // Handles are consecutive indexes 0, 1, 2, and insert writes the handle back into the stored
    // object's identifier.
    EXPECT_EQ(h.index, i);
    EXPECT_EQ(regs.get(h, gid).ident.ident_base.arena_handle, h);
    EXPECT_FALSE(regs.node_at(i).is_taken());
    EXPECT_EQ(regs.node_at(i).owner_global_id(), gid);
  }
  EXPECT_EQ(regs.size(), 3u);
}

TEST(ArenaGroup, UnsetHandleIsAllOnes) {
  ArenaHandle h;
  EXPECT_TRUE(h.is_unset());
  // A default handle is all ones in 32 bits; index 0 is a set handle.
  EXPECT_EQ(h.index, 4294967295u);
  EXPECT_FALSE(ArenaHandle{0}.is_unset());
}

TEST_F(OneReg, EveryAccessChecksIndexAndOwner) {
  const std::string out_of_range = "ArenaHandle index out of range";
  const std::string foreign = "ArenaHandle: identifier does not belong to this model";
  struct Case {
    ArenaHandle handle;
    uint64_t global_id;
    const std::string& message;
  };
  // Three bad cases: index 1 past the only slot, the unset handle (also out of range), and the
  // right index with an owner 1000 off; all four accessors must abort with the same message.
  for (const Case& c : {Case{ArenaHandle{1}, gid, out_of_range}, Case{ArenaHandle{}, gid, out_of_range},
                        Case{h, gid + 1000, foreign}}) {
    EXPECT_EQ(abort_message([&] { regs.take(c.handle, c.global_id); }), c.message);
    EXPECT_EQ(abort_message([&] { regs.replace_back(c.handle, c.global_id, Reg{}); }), c.message);
    EXPECT_EQ(abort_message([&] { regs.get(c.handle, c.global_id); }), c.message);
    EXPECT_EQ(abort_message([&] { regs.get_mut(c.handle, c.global_id); }), c.message);
  }
  // None of the failed calls changed the slot.
  EXPECT_FALSE(regs.node_at(0).is_taken());
  EXPECT_EQ(regs.get(h, gid).ident, r.ident);
}

TEST_F(OneReg, TakeLeavesABlankPlaceholderAndReplaceBackRestores) {
  Reg out = regs.take(h, gid);
  EXPECT_TRUE(regs.node_at(0).is_taken());
  EXPECT_EQ(out.bit_width, 8);
  EXPECT_EQ(out.ident.ident_base.get_abs_name(), r.ident.ident_base.get_abs_name());
  // The slot keeps a default-made Reg: empty name, unset handle, width 0.
  const Reg& placeholder = regs.node_at(0).value;
  EXPECT_EQ(placeholder.ident.ident_base.get_abs_name(), "");
  EXPECT_TRUE(placeholder.ident.ident_base.arena_handle.is_unset());
  EXPECT_EQ(placeholder.bit_width, 0);

  // A change made while the object is out is what replace_back stores.
  out.bit_width = 12;
  regs.replace_back(h, gid, std::move(out));
  EXPECT_FALSE(regs.node_at(0).is_taken());
  EXPECT_EQ(regs.get(h, gid).bit_width, 12);
}

TEST_F(OneReg, ASecondTakeIsRefusedAndTheFirstStillPutsBack) {
  Reg out = regs.take(h, gid);
  // The refused take leaves the slot taken, so the first copy can still be put back.
  EXPECT_EQ(abort_message([&] { regs.take(h, gid); }), "ArenaGroup: object is already taken out of its store");
  EXPECT_TRUE(regs.node_at(0).is_taken());
  regs.replace_back(h, gid, std::move(out));
  EXPECT_FALSE(regs.node_at(0).is_taken());
  EXPECT_EQ(regs.get(h, gid).ident, r.ident);
}

TEST(ArenaGroup, ForeignIdentifierIsRefusedBeforeANumberIsDrawn) {
  ArenaGroup<StateNode> nodes;
  StateNode n = make_state_node("s");
  ArenaHandle h = nodes.insert(n);
  // The counter is unchanged after the abort, so the owner check runs before any number is drawn.
  uint64_t before = GLOBAL_MODEL_ID.load();
  EXPECT_EQ(abort_message([&] { nodes.take(h, n.ident.ident_base.global_id + 1); }),
            "ArenaHandle: identifier does not belong to this model");
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before);
  EXPECT_FALSE(nodes.node_at(0).is_taken());
}

// Each take of a node, flow block or complex component draws one number (its
// placeholder is made with the ordinary constructor); other kinds draw none,
// and neither does access in place.
template <class T>
uint64_t draws_of_take_and_get(ArenaGroup<T>& store, const T& obj) {
  ArenaHandle h = store.insert(obj);
  uint64_t gid = obj.ident.ident_base.global_id;
  uint64_t before = GLOBAL_MODEL_ID.load();
  // Access in place must not move the counter; only the take's placeholder may.
  store.get_mut(h, gid);
  store.get(h, gid);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), before) << "access in place drew a number";
  T taken = store.take(h, gid);
  store.replace_back(h, gid, std::move(taken));
  return GLOBAL_MODEL_ID.load() - before;
}

// Registers and modules draw none; the state node, the sequence and the arbiter draw one each.
TEST(ArenaGroup, TakeDrawsANumberOnlyForNodesFlowBlocksAndComplexComponents) {
  ArenaGroup<Reg> regs;
  ArenaGroup<Module> modules;
  ArenaGroup<StateNode> nodes;
  ArenaGroup<FlowBlockSeq> seqs;
  ArenaGroup<Arb> arbs;
  Module m;
  m.ident = ModuleIdent::make(true, "m");
  EXPECT_EQ(draws_of_take_and_get(regs, make_reg("r")), 0u);
  EXPECT_EQ(draws_of_take_and_get(modules, m), 0u);
  EXPECT_EQ(draws_of_take_and_get(nodes, make_state_node("s")), 1u);
  FlowBlockSeq seq;
  seq.ident = FlowBlockIdent::make(FlowBlockType::Sequential, FlowBlockJoinPolicy::SubFlow, "b", false);
  EXPECT_EQ(draws_of_take_and_get(seqs, seq), 1u);
  Arb arb;
  arb.ident = CcpIdent::make(CcpType::Arb, true, "bus");
  EXPECT_EQ(draws_of_take_and_get(arbs, arb), 1u);
}

TEST_F(OneReg, TakenPutsTheObjectBackWhenTheScopeEnds) {
  {
    // The constructor takes the object out and the destructor writes it back, so edits through ->
    // persist.
    Taken<Reg> t(regs, h, gid);
    EXPECT_TRUE(regs.node_at(0).is_taken());
    t->bit_width = 3;
  }
  EXPECT_FALSE(regs.node_at(0).is_taken());
  EXPECT_EQ(regs.get(h, gid).bit_width, 3);
}

TEST_F(OneReg, TakenPutsTheObjectBackWhenAnAbortUnwinds) {
  // Even when abort_model throws out of the scope, the destructor puts the edited object back.
  EXPECT_EQ(abort_message([&] {
              Taken<Reg> t(regs, h, gid);
              t->bit_width = 5;
              abort_model("boom");
            }),
            "boom");
  EXPECT_FALSE(regs.node_at(0).is_taken());
  EXPECT_EQ(regs.get(h, gid).bit_width, 5);
  EXPECT_EQ(regs.get(h, gid).ident, r.ident);
}

TEST_F(OneReg, TakenPutBackEarlyIsNotRepeated) {
  {
    Taken<Reg> t(regs, h, gid);
    t->bit_width = 7;
    // After put_back the destructor does nothing; a second Taken of the slot succeeds, where a
    // take of a taken slot would abort.
    t.put_back();
    EXPECT_FALSE(regs.node_at(0).is_taken());
    Taken<Reg> again(regs, h, gid);
    EXPECT_EQ(again->bit_width, 7);
  }
  EXPECT_FALSE(regs.node_at(0).is_taken());
  EXPECT_EQ(regs.get(h, gid).bit_width, 7);
}

TEST(Taken, FailedTakeLeavesNothingToPutBack) {
  ArenaGroup<Reg> regs;
  // Taking from an empty store aborts inside the constructor, so no Taken exists to put anything
  // back.
  EXPECT_EQ(abort_message([&] { Taken<Reg> t(regs, ArenaHandle{0}, 0); }), "ArenaHandle index out of range");
  EXPECT_EQ(regs.size(), 0u);
}

}  // namespace
}  // namespace velquin
