#pragma once
// Identifier records: small, trivially copyable values that name every model
// object. Names live in the process-wide name table; an identifier holds the
// entry id. Equality follows the model's rules (global_id and absolute name,
// plus every kind field); hashing uses global_id alone.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/arena_base.hpp"
#include "model/common/module_ref_table.hpp"
#include "model/common/name_table.hpp"

namespace velquin {

inline constexpr size_t MAX_NAME_LEN = 256;

enum class HwComponentType : uint8_t {
  Reg, StateReg, CondWaitStateReg, CycleWaitStateReg, CntReg, SyncReg, Wire, Nest,
  Val, MemBlockIndexer, Expression, IoWire, MemBlock,
};
inline constexpr int kHwComponentTypeCount = 13;

enum class SensitiveType : uint8_t { Clocked, Combinational, ReadOnly };

enum class NodeType : uint8_t { Asm, State, Syn, Pseudo, Opr, WaitCond, WaitCycle, Counter, Start };
inline constexpr int kNodeTypeCount = 9;

enum class FlowBlockType : uint8_t {
  Sequential, Parallel, CondIf, CondElif, ZeroCondIf, ZeroCondElif, ZeroSwitch, ZeroSwitchCase,
  WhileLoop, DoWhile, CounterLoop, Wait, Pipeline, Zync, Pick, PickIf,
};
inline constexpr int kFlowBlockTypeCount = 16;

enum class FlowBlockJoinPolicy : uint8_t { SubFlow, ConFlow, BasicNodeFlow };

enum class CcpType : uint8_t { Arb, Varray, DynCounter };
inline constexpr int kCcpTypeCount = 3;

enum class UeType : uint8_t { Basic, Grp, Cond, Switch, Untype };

// Kind texts (absolute names, Python properties) and variant names (messages).
std::string_view kind_text(HwComponentType t);
std::string_view variant_name(HwComponentType t);
std::string_view sensitive_text(SensitiveType t);
std::string_view kind_text(NodeType t);
std::string_view variant_name(NodeType t);
std::string_view kind_text(FlowBlockType t);
std::string_view variant_name(FlowBlockType t);
std::string_view variant_name(FlowBlockJoinPolicy t);
std::string_view kind_text(CcpType t);
std::string_view kind_text(UeType t);

// 16 bytes, so that every identifier is 24: records hold many identifiers.
struct IdentBase {
  uint64_t global_id = 0;
  uint32_t name_id : 31 = 0;  // entry in the name table; 0 = both names empty
  bool is_user_com : 1 = false;
  ArenaHandle arena_handle;

  std::string_view get_abs_name() const { return name_table_get(name_id).abs; }
  std::string_view get_rel_name() const { return name_table_get(name_id).rel; }
  // Both abort with "name exceeds MAX_NAME_LEN ..." above 256 bytes.
  void set_global_name(std::string_view name);
  void set_rel_name(std::string_view name);

  // Draws a number, checks the relative name, formats "{kind}_{rel}_{id}".
  static IdentBase make(std::string_view kind, std::string_view rel, bool is_user_com);

  bool operator==(const IdentBase& o) const {
    return global_id == o.global_id && (name_id == o.name_id || get_abs_name() == o.get_abs_name());
  }
};

struct ModuleIdent {
  IdentBase ident_base;
  ArenaHandle master_module_handle;
  uint32_t depth_level = 0;

  static ModuleIdent make(bool is_user_com, std::string_view name);
  bool operator==(const ModuleIdent&) const = default;
};

// The owning module of a component: an entry of the process-wide module table.
inline uint32_t module_ref_of(const ModuleIdent& m) {
  return module_ref_intern(ModuleRef{m.ident_base.global_id, m.ident_base.name_id, m.depth_level,
                                     m.ident_base.arena_handle, m.master_module_handle});
}
inline ModuleIdent module_ident_of(uint32_t ref_id) {
  const ModuleRef& r = module_ref_get(ref_id);
  return ModuleIdent{IdentBase{r.global_id, r.name_id, r.name_id != 0, r.arena_handle}, r.master_module_handle,
                     r.depth_level};
}

struct HcpIdent {
  IdentBase ident_base;
  uint32_t parent = 0;  // module table entry; 0 = blank
  HwComponentType hw_type = HwComponentType::Reg;
  SensitiveType sensitive_type = SensitiveType::Clocked;

  static HcpIdent make(HwComponentType hw_type, SensitiveType sensitive_type, bool is_user_com, std::string_view name);
  ModuleIdent parent_module() const { return module_ident_of(parent); }
  void set_parent_module(const ModuleIdent& m) { parent = module_ref_of(m); }
  bool operator==(const HcpIdent&) const = default;
};

struct NcpIdent {
  IdentBase ident_base;
  NodeType node_type = NodeType::Asm;

  static NcpIdent make(NodeType node_type, bool is_user_com, std::string_view name);
  bool operator==(const NcpIdent&) const = default;
};

struct FlowBlockIdent {
  IdentBase ident_base;
  FlowBlockType block_type = FlowBlockType::Sequential;
  FlowBlockJoinPolicy join_policy = FlowBlockJoinPolicy::SubFlow;
  bool chain_master = false;

  static FlowBlockIdent make(FlowBlockType block_type, FlowBlockJoinPolicy join_policy, std::string_view name,
                             bool chain_master);
  bool operator==(const FlowBlockIdent&) const = default;
};

struct CcpIdent {
  IdentBase ident_base;
  uint32_t parent = 0;  // module table entry; 0 = blank
  CcpType ccp_type = CcpType::Arb;

  static CcpIdent make(CcpType ccp_type, bool is_user_com, std::string_view name);
  ModuleIdent parent_module() const { return module_ident_of(parent); }
  void set_parent_module(const ModuleIdent& m) { parent = module_ref_of(m); }
  bool operator==(const CcpIdent&) const = default;
};

// An event's names are not kept in the name table: its relative name is
// empty and its absolute name "{kind}_{id}" follows from kind and number, so
// `abs_name` forms it on demand (a large design has millions of events, and
// nothing but diagnostics reads their names). `ident_base.name_id` stays 0.
struct UpdateEventIdent {
  IdentBase ident_base;
  UeType ue_type = UeType::Untype;

  // Draws a fresh number.
  static UpdateEventIdent make(UeType ue_type);
  std::string abs_name() const;
  bool operator==(const UpdateEventIdent&) const = default;
};

static_assert(sizeof(IdentBase) == 16);
static_assert(sizeof(HcpIdent) == 24 && sizeof(NcpIdent) == 24 && sizeof(UpdateEventIdent) == 24);
static_assert(sizeof(FlowBlockIdent) == 24 && sizeof(CcpIdent) == 24 && sizeof(ModuleIdent) == 24);

}  // namespace velquin

template <>
struct std::hash<velquin::HcpIdent> {
  size_t operator()(const velquin::HcpIdent& i) const noexcept { return std::hash<uint64_t>{}(i.ident_base.global_id); }
};
template <>
struct std::hash<velquin::NcpIdent> {
  size_t operator()(const velquin::NcpIdent& i) const noexcept { return std::hash<uint64_t>{}(i.ident_base.global_id); }
};
template <>
struct std::hash<velquin::UpdateEventIdent> {
  size_t operator()(const velquin::UpdateEventIdent& i) const noexcept {
    return std::hash<uint64_t>{}(i.ident_base.global_id);
  }
};
template <>
struct std::hash<velquin::FlowBlockIdent> {
  size_t operator()(const velquin::FlowBlockIdent& i) const noexcept {
    return std::hash<uint64_t>{}(i.ident_base.global_id);
  }
};
