// The model arena: module tree, trace stack and stages, recording of
// components, identifiers of other models, and the per-thread priority mode.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "model/controller/asm_priority.hpp"
#include "model/model_arena.hpp"
#include "test_support.hpp"

namespace velquin {
namespace {

// This is the abort text for any untrack or stamp made with no module on the trace stack.
const char* const kEmptyStack = "module trace stack is empty";
// This is the abort text for an identifier whose arena handle belongs to another ModelArena.
const char* const kForeign = "ArenaHandle: identifier does not belong to this model";

// The expected text puts the popped top entry on the left and the module passed to untrack on the
// right.
std::string mismatch_message(const ModuleIdent& popped, const ModuleIdent& given) {
  return cat("assertion `left == right` failed: finalize_module: ident mismatch — wrong module finalized\n  left: ",
             module_ident_debug_text(popped), "\n right: ", module_ident_debug_text(given));
}

// Inserts a component the way a factory does, before it is stamped.
HcpIdent insert_reg(ModelArena& a, std::string_view name, bool is_user_com) {
  // The register is inserted directly into the regs store and no module is given. The handle that
  // the store returns is written back into the returned ident, so later lookups find it.
  Reg r;
  r.ident = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, is_user_com, name);
  r.ident.ident_base.arena_handle = a.regs.insert(r);
  return r.ident;
}

// A root module on the trace stack at component stage, and a child made under it.
class RootAndChild : public testing::Test {
 protected:
  // Member initializers run before this body, so root already exists with depth 0 and no parent
  // when it is pushed, and child is made under it.
  RootAndChild() {
    a.track_module_at_com_init(root);
    child = a.mk_module("child");
  }
  ModelArena a;
  // root is made while the stack is empty, so it is a root module.
  ModuleIdent root = a.mk_module("root");
  ModuleIdent child;
};

// A module made with an empty stack has depth 0 and no master handle. As the first module it is at
// arena handle 0, it is a user component, it is not the top module and it lists no sub-modules.
TEST(ModelArenaModules, RootModuleHasDepthZeroAndNoParent) {
  ModelArena a;
  ModuleIdent top = a.mk_module("top");
  EXPECT_EQ(top.depth_level, 0u);
  EXPECT_TRUE(top.master_module_handle.is_unset());
  EXPECT_EQ(top.ident_base.arena_handle, (ArenaHandle{0}));
  EXPECT_EQ(top.ident_base.get_abs_name(), cat("MODULE_top_", top.ident_base.global_id));
  EXPECT_TRUE(top.ident_base.is_user_com);
  const Module& m = a.get_module(top);
  EXPECT_EQ(m.ident, top);
  EXPECT_EQ(m.ident.ident_base.arena_handle, top.ident_base.arena_handle);
  EXPECT_FALSE(m.is_top_module);
  EXPECT_TRUE(m.sub_modules.empty());
}

// Depth counts the stack entries when the module is made, and the parent is the top entry. For
// example, pushing root a second time gives "twice" depth 2 with root as its parent.
TEST_F(RootAndChild, DepthIsTheNumberOfStackEntries) {
  EXPECT_EQ(child.depth_level, 1u);
  EXPECT_EQ(child.master_module_handle, root.ident_base.arena_handle);
  EXPECT_EQ(a.get_module(child).ident, child);

  a.track_module_at_com_init(child);
  ModuleIdent grandchild = a.mk_module("grandchild");
  EXPECT_EQ(grandchild.depth_level, 2u);
  EXPECT_EQ(grandchild.master_module_handle, child.ident_base.arena_handle);
  // Untracking child leaves root as the only entry, so the next push of root makes two entries of
  // the same module.
  a.untrack_module_at_com_init(child);

  a.track_module_at_com_init(root);
  ModuleIdent twice = a.mk_module("twice");
  EXPECT_EQ(twice.depth_level, 2u);
  EXPECT_EQ(twice.master_module_handle, root.ident_base.arena_handle);
}

// Making a module records its parent handle but does not add it to the parent's sub_modules.
TEST_F(RootAndChild, MakingAModuleDoesNotListItUnderItsParent) {
  EXPECT_TRUE(a.get_module(root).sub_modules.empty());
}

// At the component stage, untracking adds the popped module to the sub-modules of the entry
// beneath it. The order of the list follows the order of untracking: second closes first, so it is
// listed first.
TEST(ModelArenaModules, UntrackingAtComponentStageListsTheChildUnderTheEntryBeneath) {
  ModelArena a;
  ModuleIdent root = a.mk_module("root");
  a.track_module_at_com_init(root);
  ModuleIdent first = a.mk_module("first");
  ModuleIdent second = a.mk_module("second");
  for (const ModuleIdent& m : {second, first}) {
    a.track_module_at_com_init(m);
    a.untrack_module_at_com_init(m);
  }
  const Module& r = a.get_module(root);
  ASSERT_EQ(r.sub_modules.size(), 2u);
  EXPECT_EQ(r.sub_modules[0], second);
  EXPECT_EQ(r.sub_modules[1], first);
  ASSERT_EQ(a.module_trace_stack.size(), 1u);
  EXPECT_EQ(a.module_trace_stack.back().module, root);
}

// With root untracked the stack is empty. Closing child then has no entry beneath it, and nothing
// is listed anywhere.
TEST_F(RootAndChild, UntrackingWithNothingBeneathListsNothing) {
  a.untrack_module_at_com_init(root);
  a.track_module_at_com_init(child);
  a.untrack_module_at_com_init(child);
  EXPECT_TRUE(a.get_module(root).sub_modules.empty());
  EXPECT_TRUE(a.get_module(child).sub_modules.empty());
  EXPECT_TRUE(a.module_trace_stack.empty());
}

// A module is listed once, under the module it was made in, however often its
// declaration is reopened and whatever is beneath it when it closes.
TEST_F(RootAndChild, AModuleIsListedOnceUnderTheModuleItWasMadeIn) {
  // other is made under root beside child.
  const ModuleIdent other = a.mk_module("other");
  // Child is opened and closed twice, yet it is listed under root only once.
  for (int round = 0; round < 2; ++round) {
    a.track_module_at_com_init(child);
    a.untrack_module_at_com_init(child);
  }
  a.track_module_at_com_init(other);
  a.track_module_at_com_init(child);
  a.untrack_module_at_com_init(child);  // beneath it: "other", not its parent
  a.track_module_at_com_init(other);
  a.untrack_module_at_com_init(other);  // beneath it: itself
  // This closes other with root beneath it, so it is listed under root, after child.
  a.untrack_module_at_com_init(other);
  EXPECT_EQ(a.get_module(root).sub_modules, (std::vector<ModuleIdent>{child, other}));
  EXPECT_TRUE(a.get_module(other).sub_modules.empty());

  // A module made with nothing on the stack has no parent and is listed nowhere.
  a.untrack_module_at_com_init(root);
  // loose is made while the stack is empty, so it has no parent handle.
  const ModuleIdent loose = a.mk_module("loose");
  a.track_module_at_com_init(root);
  a.track_module_at_com_init(loose);
  a.untrack_module_at_com_init(loose);
  // Closing loose with root beneath it leaves root's list unchanged, because loose was made with
  // no parent.
  EXPECT_EQ(a.get_module(root).sub_modules, (std::vector<ModuleIdent>{child, other}));
}

// The flow stage pushes an entry marked FlowBlockInit, and its untrack lists nothing under the
// module beneath.
TEST_F(RootAndChild, FlowStageUntrackRegistersNothing) {
  a.track_module_at_flow_init(child);
  EXPECT_EQ(a.module_trace_stack.back().stage, ModuleInitStage::FlowBlockInit);
  a.untrack_module_at_flow_init(child);
  EXPECT_TRUE(a.get_module(root).sub_modules.empty());
}

// Both stages check for an empty stack before they compare the module.
TEST(ModelArenaModules, UntrackingFromAnEmptyStackAborts) {
  ModelArena a;
  ModuleIdent m = a.mk_module("m");
  EXPECT_EQ(abort_message([&] { a.untrack_module_at_com_init(m); }), kEmptyStack);
  EXPECT_EQ(abort_message([&] { a.untrack_module_at_flow_init(m); }), kEmptyStack);
}

// A refused untrack leaves the stack as it was, so the correct call that follows succeeds.
TEST_F(RootAndChild, UntrackingTheWrongModuleAbortsAndChangesNothing) {
  a.track_module_at_flow_init(child);
  // child is on top and root was given, so the abort reports the mismatch and leaves child on the
  // stack.
  EXPECT_EQ(abort_message([&] { a.untrack_module_at_flow_init(root); }), mismatch_message(child, root));
  ASSERT_EQ(a.module_trace_stack.size(), 2u);
  a.untrack_module_at_flow_init(child);
  ASSERT_EQ(a.module_trace_stack.size(), 1u);

  a.track_module_at_com_init(child);
  // At the component stage a mismatch aborts before anything is listed under the entry beneath.
  EXPECT_EQ(abort_message([&] { a.untrack_module_at_com_init(root); }), mismatch_message(child, root));
  EXPECT_TRUE(a.get_module(root).sub_modules.empty());
  ASSERT_EQ(a.module_trace_stack.size(), 2u);
  a.untrack_module_at_com_init(child);
  // The correct untrack that follows lists child under root exactly once.
  EXPECT_EQ(a.get_module(root).sub_modules, std::vector<ModuleIdent>{child});
  a.untrack_module_at_com_init(root);
  EXPECT_TRUE(a.module_trace_stack.empty());
}

// The debug text shows the global id, the absolute name and the depth, and it appears inside
// mismatch_message.
TEST(ModelArenaModules, MismatchMessageShowsBothIdentifiers) {
  ModelArena a;
  ModuleIdent m = a.mk_module("m");
  EXPECT_EQ(module_ident_debug_text(m),
            cat("ModuleIdent { global_id: ", m.ident_base.global_id, ", name: \"MODULE_m_", m.ident_base.global_id,
                "\", depth_level: 0 }"));
}

// The top module can be set once. A second call aborts whether it passes the same module or
// another, and the other module keeps its flag false.
TEST(ModelArenaModules, TopModuleIsSetOnce) {
  ModelArena a;
  ModuleIdent top = a.mk_module("top");
  a.set_top_module(top);
  EXPECT_TRUE(a.get_module(top).is_top_module);
  ASSERT_TRUE(a.top_module.has_value());
  EXPECT_EQ(*a.top_module, top);
  ModuleIdent other = a.mk_module("other");
  EXPECT_EQ(abort_message([&] { a.set_top_module(top); }), "top_module is already set");
  EXPECT_EQ(abort_message([&] { a.set_top_module(other); }), "top_module is already set");
  EXPECT_FALSE(a.get_module(other).is_top_module);
}

// A module with no master handle has no parent to return, so the lookup aborts and names the
// module and its id.
TEST(ModelArenaModules, ParentOfARootAborts) {
  ModelArena a;
  ModuleIdent top = a.mk_module("top");
  EXPECT_EQ(abort_message([&] { a.get_parent_module_ident(top); }),
            cat("get_parent_module_ident: module \"MODULE_top_", top.ident_base.global_id, "\" (id ",
                top.ident_base.global_id,
                ") is a top module and has no parent — module tree / depth_level is inconsistent"));
}

// The parent is read through the master handle recorded when the module was made, not through the
// current stack.
TEST_F(RootAndChild, ParentIsReadThroughTheHandle) {
  a.track_module_at_com_init(child);
  ModuleIdent grandchild = a.mk_module("grandchild");
  EXPECT_EQ(a.get_parent_module_ident(grandchild), child);
  EXPECT_EQ(a.get_parent_module_ident(child), root);
}

// The lookup succeeds while child itself is taken out of its slot, so it needs only the handle
// that child's ident carries.
TEST_F(RootAndChild, ParentIsFoundWhileTheModuleIsTaken) {
  Taken<Module> taken = a.take_module(child);
  EXPECT_EQ(a.get_parent_module_ident(child), root);
}

// The component is inserted before stamping. The empty-stack abort leaves it in the regs store,
// with a size of 1.
TEST(ModelArenaStamp, EmptyStackAbortsAfterTheComponentWasInserted) {
  ModelArena a;
  HcpIdent r = insert_reg(a, "r", true);
  EXPECT_EQ(abort_message([&] { a.stamp_hw_to_parent_module(r, true); }), kEmptyStack);
  EXPECT_EQ(a.regs.size(), 1u);
}

// Stamping records the component in the top module on the stack, in user_hcps or internal_hcps by
// the flag passed. The component stage and the flow-init stage both record directly, and
// pending_hcps stays empty.
TEST(ModelArenaStamp, ComponentIsRecordedInTheTopModuleByUserFlag) {
  ModelArena a;
  ModuleIdent top = a.mk_module("top");
  a.track_module_at_com_init(top);
  HcpIdent user = a.stamp_hw_to_parent_module(insert_reg(a, "u", true), true);
  a.track_module_at_flow_init(top);
  HcpIdent internal = a.stamp_hw_to_parent_module(insert_reg(a, "i", false), false);

  EXPECT_EQ(user.parent_module(), top);
  EXPECT_EQ(a.regs.get(user.ident_base.arena_handle, user.ident_base.global_id).ident, user);
  const Module& m = a.get_module(top);
  // Both per-module lists are arrays indexed by the component type's numeric value.
  const auto reg = static_cast<size_t>(HwComponentType::Reg);
  ASSERT_EQ(m.user_hcps[reg].size(), 1u);
  EXPECT_EQ(m.user_hcps[reg][0], user);
  ASSERT_EQ(m.internal_hcps[reg].size(), 1u);
  EXPECT_EQ(m.internal_hcps[reg][0], internal);
  EXPECT_TRUE(a.pending_hcps.empty());
}

// The FlowBlockBuild stage is pushed by hand. In that stage a stamp goes to pending_hcps with its
// user flag, the parent is still set, and no module list grows.
TEST(ModelArenaStamp, DuringTheFlowBuildComponentsArePending) {
  ModelArena a;
  ModuleIdent top = a.mk_module("top");
  a.module_trace_stack.push_back({top, ModuleInitStage::FlowBlockBuild});
  HcpIdent r = a.stamp_hw_to_parent_module(insert_reg(a, "p", false), false);
  ASSERT_EQ(a.pending_hcps.size(), 1u);
  EXPECT_EQ(a.pending_hcps[0].ident, r);
  EXPECT_FALSE(a.pending_hcps[0].is_user_com);
  EXPECT_EQ(r.parent_module(), top);
  for (const auto& list : a.get_module(top).internal_hcps) EXPECT_TRUE(list.empty());
}

// Nest has no store of its own, so stamping it aborts.
TEST(ModelArenaStamp, NestHasNoStore) {
  ModelArena a;
  ModuleIdent top = a.mk_module("top");
  a.track_module_at_com_init(top);
  HcpIdent nest = HcpIdent::make(HwComponentType::Nest, SensitiveType::Clocked, true, "n");
  EXPECT_EQ(abort_message([&] { a.stamp_hw_to_parent_module(nest, true); }), "HwComponentType Nest is not HcpBase");
}

// Get, take, set_top_module and both track calls each check ownership. None of them changes b: the
// stack stays empty and the top module stays unset.
TEST(ModelArenaOwnership, IdentifiersOfAnotherModelAreRefused) {
  ModelArena a;
  ModelArena b;
  ModuleIdent in_a = a.mk_module("a");
  b.mk_module("b");
  EXPECT_EQ(abort_message([&] { b.get_module(in_a); }), kForeign);
  EXPECT_EQ(abort_message([&] { b.take_module(in_a); }), kForeign);
  EXPECT_EQ(abort_message([&] { b.set_top_module(in_a); }), kForeign);
  EXPECT_FALSE(b.top_module.has_value());

  // Refused before it is pushed, so nothing can be made under it.
  EXPECT_EQ(abort_message([&] { b.track_module_at_com_init(in_a); }), kForeign);
  EXPECT_EQ(abort_message([&] { b.track_module_at_flow_init(in_a); }), kForeign);
  EXPECT_TRUE(b.module_trace_stack.empty());
  // Pushing the foreign module by hand gets past track, but stamping still refuses it.
  b.module_trace_stack.push_back({in_a, ModuleInitStage::CompInit});
  HcpIdent r = insert_reg(b, "r", true);
  EXPECT_EQ(abort_message([&] { b.stamp_hw_to_parent_module(r, true); }), kForeign);
}

// After the move, the old identifier belongs to the moved-to arena. The new arena assigned to a
// refuses it, and the moved arena still resolves it.
TEST(ModelArenaOwnership, IdentifiersOfAModelThatWasReplacedAreRefused) {
  ModelArena a;
  ModuleIdent old = a.mk_module("old");
  ModelArena moved = std::move(a);
  a = ModelArena{};
  a.mk_module("new");
  EXPECT_EQ(abort_message([&] { a.get_module(old); }), kForeign);
  EXPECT_EQ(moved.get_module(old).ident, old);
}

// b holds two modules, so the handle's index of child_a is in range in b, yet the parent lookup is
// refused.
TEST(ModelArenaOwnership, ParentOfAForeignModuleIsRefused) {
  ModelArena a;
  ModelArena b;
  ModuleIdent root_a = a.mk_module("root");
  a.track_module_at_com_init(root_a);
  ModuleIdent child_a = a.mk_module("child");
  b.mk_module("other");
  b.mk_module("another");
  EXPECT_EQ(abort_message([&] { b.get_parent_module_ident(child_a); }), kForeign);
}

// An abort while the module is taken still returns it to its slot, keeping the change made through
// the Taken.
TEST(ModelArenaTake, ModuleIsBackInItsSlotAfterAnAbort) {
  ModelArena a;
  ModuleIdent m = a.mk_module("m");
  EXPECT_EQ(abort_message([&] {
              Taken<Module> t = a.take_module(m);
              t->is_top_module = true;
              abort_model("stop");
            }),
            "stop");
  EXPECT_FALSE(a.modules.node_at(m.ident_base.arena_handle.index).is_taken());
  EXPECT_TRUE(a.get_module(m).is_top_module);
  EXPECT_EQ(a.get_module(m).ident, m);
  // set_top_module succeeds even though the flag is already true, since only top_module was found
  // set in TopModuleIsSetOnce.
  a.set_top_module(m);
}

// The priority mode is kept per thread. Auto reports 10 and Manual reports its value. A new thread
// starts in Auto with 10, and its INT32_MIN does not reach this thread.
TEST(AsmPriority, ModeIsPerThread) {
  set_asm_pri_to_auto();
  EXPECT_EQ(get_asm_pri_mode(), "Auto");
  EXPECT_EQ(get_asm_pri_val(), 10);
  set_asm_pri_to_manual(-5);
  EXPECT_EQ(get_asm_pri_mode(), "Manual");
  EXPECT_EQ(get_asm_pri_val(), -5);

  std::string other_mode;
  int32_t other_val = 0;
  std::thread([&] {
    other_mode = get_asm_pri_mode();
    other_val = get_asm_pri_val();
    set_asm_pri_to_manual(INT32_MIN);
  }).join();
  EXPECT_EQ(other_mode, "Auto");
  EXPECT_EQ(other_val, 10);
  EXPECT_EQ(get_asm_pri_val(), -5);

  // Switching back to Auto restores the value 10, whatever value was set in Manual.
  set_asm_pri_to_auto();
  EXPECT_EQ(get_asm_pri_mode(), "Auto");
  EXPECT_EQ(get_asm_pri_val(), 10);
}

// The sum is zero only if each store is empty, so a new arena starts with every store, stack and
// top module unset.
TEST(ModelArenaStores, EveryStoreStartsEmpty) {
  ModelArena a;
  EXPECT_EQ(a.regs.size() + a.wires.size() + a.io_wires.size() + a.vals.size() + a.mem_eles.size() +
                a.mem_blks.size() + a.expressions.size() + a.state_regs.size() + a.sync_regs.size() +
                a.cnt_regs.size() + a.cond_wait_state_regs.size() + a.cycle_wait_state_regs.size() +
                a.ue_basics.size() + a.ue_grps.size() + a.ue_conds.size() + a.ue_switches.size() +
                a.asm_nodes.size() + a.state_nodes.size() + a.syn_nodes.size() + a.pseudo_nodes.size() +
                a.opr_nodes.size() + a.wait_cond_nodes.size() + a.wait_cycle_nodes.size() +
                a.counter_nodes.size() + a.start_nodes.size() + a.arbs.size() + a.varrays.size() +
                a.dyn_counters.size() + a.modules.size() + a.fb_seqs.size() + a.fb_pars.size() +
                a.fb_cond_ifs.size() + a.fb_cond_elifs.size() + a.fb_zero_cond_ifs.size() +
                a.fb_zero_cond_elifs.size() + a.fb_zero_switches.size() + a.fb_zero_switch_cases.size() +
                a.fb_while_loops.size() + a.fb_do_whiles.size() + a.fb_counter_loops.size() + a.fb_waits.size() +
                a.fb_pipelines.size() + a.fb_zyncs.size() + a.fb_picks.size() + a.fb_pick_ifs.size(),
            0u);
  EXPECT_TRUE(a.module_trace_stack.empty());
  EXPECT_TRUE(a.pending_hcps.empty());
  EXPECT_TRUE(a.flow_block_stack.empty());
  EXPECT_FALSE(a.top_module.has_value());
}

// Global ids come from one counter shared by all models, so x, y and z take consecutive numbers
// across a and b, and reusing the name "x" does not matter.
TEST(ModelArenaNumbers, TwoModelsNeverShareANumber) {
  ModelArena a;
  ModelArena b;
  ModuleIdent x = a.mk_module("x");
  ModuleIdent y = b.mk_module("x");
  ModuleIdent z = a.mk_module("x");
  EXPECT_EQ(y.ident_base.global_id, x.ident_base.global_id + 1);
  EXPECT_EQ(z.ident_base.global_id, y.ident_base.global_id + 1);
  EXPECT_NE(x, y);
}

}  // namespace
}  // namespace velquin
