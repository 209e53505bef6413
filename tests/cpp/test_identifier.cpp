// Identifier records: numbering, names and their limits, equality, hashing,
// layout, and the process-wide name table behind them.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "model/common/identifier.hpp"
#include "test_support.hpp"

namespace velquin {
namespace {

std::string name_too_long(const std::string& name) { return cat("name exceeds MAX_NAME_LEN (256): \"", name, "\""); }

// Each make call draws a fresh number, so the expected absolute names are built from the global_id
// each record actually received, in the form KIND_rel_number; the update event has no relative
// name, so its absolute name is KIND_number.
TEST(Identifier, AbsoluteNamesCarryKindTextNameAndNumber) {
  HcpIdent reg = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "acc");
  NcpIdent node = NcpIdent::make(NodeType::State, false, "s");
  FlowBlockIdent block = FlowBlockIdent::make(FlowBlockType::Sequential, FlowBlockJoinPolicy::SubFlow, "main", true);
  CcpIdent arb = CcpIdent::make(CcpType::Arb, true, "bus");
  ModuleIdent module = ModuleIdent::make(true, "top");
  UpdateEventIdent ue = UpdateEventIdent::make(UeType::Cond);

  struct Case {
    const IdentBase& base;
    std::string abs;
    std::string rel;
  };
  // The cases hold IdentBase by reference to the locals above, which outlive the loop, so no
  // record is copied while it is checked.
  for (const Case& c : {
           Case{reg.ident_base, cat("REG_acc_", reg.ident_base.global_id), "acc"},
           Case{node.ident_base, cat("STATE_NODE_s_", node.ident_base.global_id), "s"},
           Case{block.ident_base, cat("SEQUENTIAL_main_", block.ident_base.global_id), "main"},
           Case{arb.ident_base, cat("ARB_bus_", arb.ident_base.global_id), "bus"},
           Case{module.ident_base, cat("MODULE_top_", module.ident_base.global_id), "top"},
       }) {
    EXPECT_EQ(c.base.get_abs_name(), c.abs);
    EXPECT_EQ(c.base.get_rel_name(), c.rel);
    // A freshly made identifier is not yet placed in any arena, so its handle reads as unset for
    // every kind.
    EXPECT_TRUE(c.base.arena_handle.is_unset());
  }
  // For a flow block the trailing true passed to make sets chain_master (checked below), not the
  // user flag, which stays false.
  EXPECT_FALSE(block.ident_base.is_user_com);
  EXPECT_FALSE(ue.ident_base.is_user_com);
  EXPECT_EQ(ue.abs_name(), cat("UE_COND_", ue.ident_base.global_id));
  EXPECT_EQ(ue.ident_base.get_rel_name(), "");
  EXPECT_TRUE(ue.ident_base.arena_handle.is_unset());
  EXPECT_TRUE(module.ident_base.is_user_com);
  EXPECT_TRUE(block.chain_master);
  EXPECT_EQ(module.depth_level, 0u);
  EXPECT_TRUE(module.master_module_handle.is_unset());
  // A component that has not been stamped with a parent returns a blank parent, equal to a
  // default-constructed ModuleIdent.
  EXPECT_EQ(reg.parent_module(), ModuleIdent{});
}

// GLOBAL_MODEL_ID holds the next number to hand out; each make takes it and advances it by one,
// whatever the kind. The exact offsets assume no other thread makes identifiers while this test
// runs.
TEST(Identifier, NumbersAreDrawnInOrderFromOneCounter) {
  uint64_t first = GLOBAL_MODEL_ID.load();
  HcpIdent a = HcpIdent::make(HwComponentType::Wire, SensitiveType::Combinational, true, "a");
  ModuleIdent b = ModuleIdent::make(true, "b");
  UpdateEventIdent c = UpdateEventIdent::make(UeType::Basic);
  EXPECT_EQ(a.ident_base.global_id, first);
  EXPECT_EQ(b.ident_base.global_id, first + 1);
  EXPECT_EQ(c.ident_base.global_id, first + 2);
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), first + 3);
}

TEST(Identifier, KindTextsAndVariantNames) {
  EXPECT_EQ(kind_text(HwComponentType::MemBlockIndexer), "MEM_BLOCK_INDEXER");
  EXPECT_EQ(variant_name(HwComponentType::MemBlockIndexer), "MemBlockIndexer");
  EXPECT_EQ(kind_text(HwComponentType::CycleWaitStateReg), "SR_CYWT");
  EXPECT_EQ(kind_text(HwComponentType::MemBlock), "MEM_BLOCK");
  EXPECT_EQ(sensitive_text(SensitiveType::ReadOnly), "read_only");
  EXPECT_EQ(kind_text(NodeType::Start), "START_NODE");
  EXPECT_EQ(kind_text(FlowBlockType::ZeroSwitchCase), "ZERO_SWITCH_CASE");
  EXPECT_EQ(variant_name(FlowBlockType::PickIf), "PickIf");
  EXPECT_EQ(variant_name(FlowBlockJoinPolicy::BasicNodeFlow), "BasicNodeFlow");
  EXPECT_EQ(kind_text(CcpType::DynCounter), "DCNT");
  EXPECT_EQ(kind_text(UeType::Untype), "UE_UNTYPE");
}

// The relative name sits exactly at the 256-byte limit, but "REG_" + rel + "_" + number is longer,
// so make aborts and names the absolute name. The number has already been drawn by then, so the
// counter still moves on by one.
TEST(IdentifierNames, RelativeNameOfMaximumLengthStillOverflowsTheAbsoluteName) {
  std::string rel(256, 'x');
  uint64_t id = GLOBAL_MODEL_ID.load();
  EXPECT_EQ(abort_message([&] { HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, rel); }),
            name_too_long(cat("REG_", rel, "_", id)));
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), id + 1);
}

// A 257-byte relative name aborts with the relative name itself in the message, which shows it is
// checked before any absolute name is formed; the number is still consumed.
TEST(IdentifierNames, OverlongRelativeNameIsNamedBeforeAnyAbsoluteName) {
  std::string rel(257, 'y');
  uint64_t id = GLOBAL_MODEL_ID.load();
  EXPECT_EQ(abort_message([&] { ModuleIdent::make(true, rel); }), name_too_long(rel));
  EXPECT_EQ(GLOBAL_MODEL_ID.load(), id + 1);
}

TEST(IdentifierNames, LongestAbsoluteNameThatFits) {
  uint64_t id = GLOBAL_MODEL_ID.load();
  // The absolute name is "REG_" + rel + "_" + number, so the fixed text is the 5 bytes of "REG__".
  // For example, id 1234 leaves 256 - 5 - 4 = 247 bytes for 'z'. This relies on id being the
  // number that make draws next.
  size_t room = 256 - std::string("REG__").size() - std::to_string(id).size();
  HcpIdent r = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, std::string(room, 'z'));
  EXPECT_EQ(r.ident_base.get_abs_name().size(), 256u);
}

TEST(IdentifierNames, SetNamesAcceptUpTo256Bytes) {
  HcpIdent r = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "r");
  std::string fits(256, 'a');
  std::string over(257, 'b');

  // set_global_name replaces only the absolute name and leaves the relative name alone. The
  // failing call below keeps the previous absolute name.
  r.ident_base.set_global_name(fits);
  EXPECT_EQ(r.ident_base.get_abs_name(), fits);
  EXPECT_EQ(r.ident_base.get_rel_name(), "r");
  EXPECT_EQ(abort_message([&] { r.ident_base.set_global_name(over); }), name_too_long(over));
  EXPECT_EQ(r.ident_base.get_abs_name(), fits);

  // set_rel_name changes only the relative name, so the absolute name set above stays in place.
  r.ident_base.set_rel_name(fits);
  EXPECT_EQ(r.ident_base.get_rel_name(), fits);
  EXPECT_EQ(r.ident_base.get_abs_name(), fits);
  EXPECT_EQ(abort_message([&] { r.ident_base.set_rel_name(over); }), name_too_long(over));
}

// The copy shares a's name-table entry until the rename gives b an entry of its own, so a keeps
// its generated name. The names now differ, so the records are unequal.
TEST(IdentifierNames, RenamingOneCopyLeavesOtherCopiesAlone) {
  HcpIdent a = HcpIdent::make(HwComponentType::Wire, SensitiveType::Combinational, true, "w");
  HcpIdent b = a;
  b.ident_base.set_global_name("renamed");
  EXPECT_EQ(a.ident_base.get_abs_name(), cat("WIRE_w_", a.ident_base.global_id));
  EXPECT_EQ(b.ident_base.get_abs_name(), "renamed");
  EXPECT_NE(a, b);
}

// Equality and hashing ignore the arena handle, the relative name and the user flag, so a record
// that is later placed or renamed relatively still matches its earlier copies.
TEST(IdentifierEquality, ArenaHandleRelativeNameAndUserFlagTakeNoPart) {
  HcpIdent a = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "acc");
  HcpIdent b = a;
  b.ident_base.arena_handle = ArenaHandle{7};
  b.ident_base.is_user_com = false;
  b.ident_base.set_rel_name("other");
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<HcpIdent>{}(a), std::hash<HcpIdent>{}(b));
}

// The hash reads only global_id, while equality also compares the absolute name text. Records with
// the same number but different names therefore collide without being equal.
TEST(IdentifierEquality, SameNumberDifferentAbsoluteNameIsUnequalButHashesAlike) {
  HcpIdent a = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "acc");
  HcpIdent b = a;
  b.ident_base.set_global_name("REG_other_1");
  EXPECT_NE(a, b);
  EXPECT_EQ(std::hash<HcpIdent>{}(a), std::hash<HcpIdent>{}(b));
}

// set_global_name always adds a new table entry, even for identical text, so the name_ids differ.
// Equality compares the name text, not the entry index.
TEST(IdentifierEquality, SameAbsoluteNameThroughDifferentTableEntriesIsEqual) {
  HcpIdent a = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "acc");
  HcpIdent b = a;
  b.ident_base.set_global_name(std::string(a.ident_base.get_abs_name()));
  EXPECT_NE(a.ident_base.name_id, b.ident_base.name_id);
  EXPECT_EQ(a, b);
}

// Every kind-specific field of each record type, chain_master and the module depth and master
// handle included, takes part in equality.
TEST(IdentifierEquality, EveryKindFieldTakesPart) {
  HcpIdent a = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "acc");
  HcpIdent b = a;
  b.sensitive_type = SensitiveType::ReadOnly;
  EXPECT_NE(a, b);
  b = a;
  b.hw_type = HwComponentType::Wire;
  EXPECT_NE(a, b);

  FlowBlockIdent f = FlowBlockIdent::make(FlowBlockType::CondIf, FlowBlockJoinPolicy::SubFlow, "c", true);
  FlowBlockIdent g = f;
  g.chain_master = false;
  EXPECT_NE(f, g);
  g = f;
  g.join_policy = FlowBlockJoinPolicy::ConFlow;
  EXPECT_NE(f, g);

  ModuleIdent m = ModuleIdent::make(true, "m");
  ModuleIdent n = m;
  n.depth_level = 1;
  EXPECT_NE(m, n);
  n = m;
  // A handle of 0 counts as set, so it differs from the unset default.
  n.master_module_handle = ArenaHandle{0};
  EXPECT_NE(m, n);
}

// The parent stamp is part of the record for both HcpIdent and CcpIdent: stamping only one copy
// makes them unequal, and stamping both makes them equal again.
TEST(IdentifierEquality, ParentModuleTakesPart) {
  ModuleIdent top = ModuleIdent::make(true, "top");
  top.ident_base.arena_handle = ArenaHandle{0};
  HcpIdent a = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "acc");
  HcpIdent b = a;
  b.set_parent_module(top);
  EXPECT_NE(a, b);
  EXPECT_EQ(b.parent_module(), top);
  a.set_parent_module(top);
  EXPECT_EQ(a, b);

  CcpIdent c = CcpIdent::make(CcpType::Varray, true, "va");
  CcpIdent d = c;
  d.set_parent_module(top);
  EXPECT_NE(c, d);
  EXPECT_EQ(d.parent_module(), top);
}

// The hand-built module has number 0 like a blank parent, but it has a non-empty absolute name,
// while a blank parent uses entry 0 with empty names. The name comparison therefore tells the two
// apart.
TEST(IdentifierEquality, BlankParentIsNeverEqualToARealModuleNumberedZero) {
  // A real module with number 0 still has an absolute name; a blank one has none.
  ModuleIdent zero{IdentBase{0, name_table_add("top", "MODULE_top_0"), true, ArenaHandle{}}, ArenaHandle{}, 0};
  HcpIdent blank = HcpIdent::make(HwComponentType::Wire, SensitiveType::Combinational, true, "w");
  HcpIdent stamped = blank;
  stamped.set_parent_module(zero);
  EXPECT_EQ(blank.parent_module().ident_base.global_id, 0u);
  EXPECT_NE(blank, stamped);
  EXPECT_NE(blank.parent_module(), zero);
  EXPECT_EQ(stamped.parent_module(), zero);
}

// a and b have different numbers, so both are kept. a2 equals a, because the arena handle is
// ignored, so it is not added, which leaves two entries.
TEST(IdentifierHash, UsesTheNumberAlone) {
  std::unordered_set<HcpIdent> set;
  HcpIdent a = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "a");
  HcpIdent b = HcpIdent::make(HwComponentType::Reg, SensitiveType::Clocked, true, "a");
  set.insert(a);
  set.insert(b);
  HcpIdent a2 = a;
  a2.ident_base.arena_handle = ArenaHandle{3};
  set.insert(a2);
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(std::hash<HcpIdent>{}(a), std::hash<uint64_t>{}(a.ident_base.global_id));
  // A record built by hand with number 42 and name entry 0 hashes like the number 42 itself, so
  // hashing never consults the name table.
  EXPECT_EQ(std::hash<NcpIdent>{}(NcpIdent{IdentBase{42, 0, false, {}}, NodeType::Asm}), std::hash<uint64_t>{}(42));
}

// Names live in the shared table and records hold only an index into it, which lets every
// identifier record stay trivially copyable.
static_assert(std::is_trivially_copyable_v<IdentBase>);
static_assert(std::is_trivially_copyable_v<HcpIdent>);
static_assert(std::is_trivially_copyable_v<NcpIdent>);
static_assert(std::is_trivially_copyable_v<FlowBlockIdent>);
static_assert(std::is_trivially_copyable_v<CcpIdent>);
static_assert(std::is_trivially_copyable_v<ModuleIdent>);
static_assert(std::is_trivially_copyable_v<UpdateEventIdent>);

TEST(IdentifierLayout, RecordsAreSmall) {
  // The sizes are printed for information only; the one size asserted is the bound on HcpIdent.
  std::cout << "sizeof IdentBase=" << sizeof(IdentBase) << " HcpIdent=" << sizeof(HcpIdent)
            << " NcpIdent=" << sizeof(NcpIdent) << " FlowBlockIdent=" << sizeof(FlowBlockIdent)
            << " CcpIdent=" << sizeof(CcpIdent) << " ModuleIdent=" << sizeof(ModuleIdent)
            << " UpdateEventIdent=" << sizeof(UpdateEventIdent) << "\n";
  EXPECT_LE(sizeof(HcpIdent), 64u);
}

// Four threads make 5000 identifiers each at the same time. Each thread writes only its own inner
// vector, so made needs no lock. After the joins, every name must read back intact and all 20000
// numbers must be distinct.
TEST(NameTable, IdentifiersMadeOnManyThreadsKeepTheirNames) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  std::vector<std::vector<HcpIdent>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kPerThread; ++i)
        made[t].push_back(HcpIdent::make(HwComponentType::Wire, SensitiveType::Combinational, true, cat("t", t, "_", i)));
    });
  for (std::thread& th : threads) th.join();

  std::set<uint64_t> ids;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPerThread; ++i) {
      const IdentBase& b = made[t][i].ident_base;
      ids.insert(b.global_id);
      // ASSERT stops at the first mismatch instead of reporting thousands of failures.
      ASSERT_EQ(b.get_rel_name(), cat("t", t, "_", i));
      ASSERT_EQ(b.get_abs_name(), cat("WIRE_t", t, "_", i, "_", b.global_id));
    }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
}

// Entry 0 is the name_id of a default IdentBase, so a default record reads both names as empty.
TEST(NameTable, EntryZeroHoldsTwoEmptyNames) {
  EXPECT_EQ(name_table_get(0).rel, "");
  EXPECT_EQ(name_table_get(0).abs, "");
  EXPECT_EQ(IdentBase{}.get_abs_name(), "");
}

// Every way an entry is made keeps both names apart, including names too long
// for the compact embedded form and renamings of either name.
TEST(NameTable, EntriesKeepBothNames) {
  // The 70000-byte name is too long for the compact embedded form, so the table must store it
  // another way and still return it whole.
  const std::string long_name(70000, 'x');
  const std::string long_abs = cat("REG_", long_name, "_1");
  const uint32_t plain = name_table_add("port", "");
  const uint32_t pair = name_table_add("r", "REG_r_7");
  // The embedded form keeps only the absolute name and takes the relative name as offset 4 and
  // length 3 of it: "REG_acc_12" gives "acc".
  const uint32_t embedded = name_table_add_embedded("REG_acc_12", 4, 3);
  const uint32_t long_embedded = name_table_add_embedded(long_abs, 4, long_name.size());
  // Each with_ call makes a new entry that replaces one name and copies the other. The embedded
  // case checked below still reads "acc" and "REG_acc_12", so the source entry is left unchanged.
  const uint32_t new_abs = name_table_with_abs(embedded, "REG_acc_99");
  const uint32_t new_rel = name_table_with_rel(embedded, "sum");
  struct Case {
    uint32_t id;
    std::string_view rel;
    std::string_view abs;
  };
  for (const Case& c : {Case{plain, "port", ""}, Case{pair, "r", "REG_r_7"}, Case{embedded, "acc", "REG_acc_12"},
                        Case{long_embedded, long_name, long_abs}, Case{new_abs, "acc", "REG_acc_99"},
                        Case{new_rel, "sum", "REG_acc_12"}}) {
    EXPECT_EQ(name_table_get(c.id).rel, c.rel);
    EXPECT_EQ(name_table_get(c.id).abs, c.abs);
  }
}

}  // namespace
}  // namespace velquin
