/*
 * Maps each model enum to a kind text, used in absolute names, and a variant name, through tables
 * indexed by the enum's value. It also creates every kind of identifier. Each make draws a fresh
 * global id and registers "{kind}_{rel}_{id}" in the name table once both names pass the
 * MAX_NAME_LEN check. The name setters check the length before they change the table entry. Update
 * events only draw an id and form their name on request.
 */
#include "model/common/identifier.hpp"

#include <array>
#include <charconv>
#include <cstring>

namespace velquin {
namespace {

// Each table is indexed by the enum's underlying value, so its entries must keep the enum's
// declaration order and count.
constexpr std::array<std::string_view, 13> kHwText = {
    "REG", "SR_ST", "SR_CDWT", "SR_CYWT", "CNT_REG", "SR_SY", "WIRE",
    "NEST", "VAL", "MEM_BLOCK_INDEXER", "EXPR", "IO_WIRE", "MEM_BLOCK"};
constexpr std::array<std::string_view, 13> kHwVariant = {
    "Reg", "StateReg", "CondWaitStateReg", "CycleWaitStateReg", "CntReg", "SyncReg", "Wire",
    "Nest", "Val", "MemBlockIndexer", "Expression", "IoWire", "MemBlock"};
constexpr std::array<std::string_view, 3> kSensText = {"clocked", "combinational", "read_only"};
constexpr std::array<std::string_view, 9> kNodeText = {"ASM_NODE", "STATE_NODE", "SYN_NODE",
                                                       "PSEUDO_NODE", "OPR_NODE", "WAITCOND_NODE",
                                                       "WAITCYCLE_NODE", "COUNTER_NODE", "START_NODE"};
constexpr std::array<std::string_view, 9> kNodeVariant = {"Asm", "State", "Syn", "Pseudo", "Opr",
                                                          "WaitCond", "WaitCycle", "Counter", "Start"};
constexpr std::array<std::string_view, 16> kBlockText = {
    "SEQUENTIAL", "PARALLEL", "COND_IF", "COND_ELIF", "ZERO_COND_IF", "ZERO_COND_ELIF",
    "ZERO_SWITCH", "ZERO_SWITCH_CASE", "WHILE_LOOP", "DO_WHILE", "COUNTER_LOOP", "WAIT",
    "PIPELINE", "ZYNC", "PICK", "PICK_IF"};
constexpr std::array<std::string_view, 16> kBlockVariant = {
    "Sequential", "Parallel", "CondIf", "CondElif", "ZeroCondIf", "ZeroCondElif",
    "ZeroSwitch", "ZeroSwitchCase", "WhileLoop", "DoWhile", "CounterLoop", "Wait",
    "Pipeline", "Zync", "Pick", "PickIf"};
constexpr std::array<std::string_view, 3> kJoinVariant = {"SubFlow", "ConFlow", "BasicNodeFlow"};
constexpr std::array<std::string_view, 3> kCcpText = {"ARB", "VARRAY", "DCNT"};
constexpr std::array<std::string_view, 5> kUeText = {"UE_BASIC", "UE_GRP", "UE_COND", "UE_SWITCH", "UE_UNTYPE"};

// Aborts the model instead of returning an error, so an overlong name never reaches the name
// table.
void check_name_len(std::string_view name) {
  if (name.size() > MAX_NAME_LEN) abort_model(cat("name exceeds MAX_NAME_LEN (", MAX_NAME_LEN, "): \"", name, "\""));
}

}  // namespace

std::string_view kind_text(HwComponentType t) { return kHwText[static_cast<size_t>(t)]; }
std::string_view variant_name(HwComponentType t) { return kHwVariant[static_cast<size_t>(t)]; }
std::string_view sensitive_text(SensitiveType t) { return kSensText[static_cast<size_t>(t)]; }
std::string_view kind_text(NodeType t) { return kNodeText[static_cast<size_t>(t)]; }
std::string_view variant_name(NodeType t) { return kNodeVariant[static_cast<size_t>(t)]; }
std::string_view kind_text(FlowBlockType t) { return kBlockText[static_cast<size_t>(t)]; }
std::string_view variant_name(FlowBlockType t) { return kBlockVariant[static_cast<size_t>(t)]; }
std::string_view variant_name(FlowBlockJoinPolicy t) { return kJoinVariant[static_cast<size_t>(t)]; }
std::string_view kind_text(CcpType t) { return kCcpText[static_cast<size_t>(t)]; }
std::string_view kind_text(UeType t) { return kUeText[static_cast<size_t>(t)]; }

void IdentBase::set_global_name(std::string_view name) {
  // The length is checked before the table call, so an overlong name aborts with name_id
  // unchanged.
  check_name_len(name);
  name_id = name_table_with_abs(name_id, name);
}

void IdentBase::set_rel_name(std::string_view name) {
  check_name_len(name);
  name_id = name_table_with_rel(name_id, name);
}

IdentBase IdentBase::make(std::string_view kind, std::string_view rel, bool is_user_com) {
  IdentBase b;
  b.global_id = draw_global_id();
  check_name_len(rel);
  // "{kind}_{rel}_{id}" formed in place: the longest accepted relative name plus
  // any kind text and number fits, so nothing is allocated.
  char buf[MAX_NAME_LEN + 64];
  char* p = buf;
  std::memcpy(p, kind.data(), kind.size());
  p += kind.size();
  *p++ = '_';
  std::memcpy(p, rel.data(), rel.size());
  p += rel.size();
  *p++ = '_';
  p = std::to_chars(p, buf + sizeof(buf), b.global_id).ptr;
  std::string_view abs(buf, static_cast<size_t>(p - buf));
  // The full name can still go over the limit after rel passed, for example a 256-byte rel plus
  // kind text and number, and that aborts here.
  check_name_len(abs);
  // rel sits just after "kind_", so it is passed as offset kind.size() + 1 and its length. For
  // kind WIRE, rel a and id 42, abs is "WIRE_a_42" with offset 5 and length 1.
  b.name_id = name_table_add_embedded(abs, kind.size() + 1, rel.size());
  b.is_user_com = is_user_com;
  return b;
}

ModuleIdent ModuleIdent::make(bool is_user_com, std::string_view name) {
  // A new module starts with a blank master handle and depth level 0.
  return ModuleIdent{IdentBase::make("MODULE", name, is_user_com), ArenaHandle{}, 0};
}

HcpIdent HcpIdent::make(HwComponentType hw_type, SensitiveType sensitive_type, bool is_user_com,
                        std::string_view name) {
  return HcpIdent{IdentBase::make(kind_text(hw_type), name, is_user_com), 0, hw_type, sensitive_type};
}

NcpIdent NcpIdent::make(NodeType node_type, bool is_user_com, std::string_view name) {
  return NcpIdent{IdentBase::make(kind_text(node_type), name, is_user_com), node_type};
}

FlowBlockIdent FlowBlockIdent::make(FlowBlockType block_type, FlowBlockJoinPolicy join_policy, std::string_view name,
                                    bool chain_master) {
  // Flow block identifiers are always created with is_user_com false.
  return FlowBlockIdent{IdentBase::make(kind_text(block_type), name, false), block_type, join_policy, chain_master};
}

CcpIdent CcpIdent::make(CcpType ccp_type, bool is_user_com, std::string_view name) {
  return CcpIdent{IdentBase::make(kind_text(ccp_type), name, is_user_com), 0, ccp_type};
}

UpdateEventIdent UpdateEventIdent::make(UeType ue_type) {
  IdentBase b;
  // Only a number is drawn; no name is checked or stored, so name_id stays 0.
  b.global_id = draw_global_id();
  return UpdateEventIdent{b, ue_type};
}

// For kind Cond and global id 7 this gives "UE_COND_7".
std::string UpdateEventIdent::abs_name() const { return cat(kind_text(ue_type), "_", ident_base.global_id); }

}  // namespace velquin
