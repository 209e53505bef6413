#pragma once
// A component as the Verilog backend sees it: its declaration, port and
// behaviour text. Emission changes nothing, so the component is read where
// it is stored instead of being moved out and back.

#include <string_view>
#include <variant>

#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/hw_component/common/hcp_any.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// The type part of a declaration: the net kind, then R(W).
struct TypeVb {
  std::string_view net;
  RangeVb range;
  void append_to(std::string& out) const {
    out += net;
    range.append_to(out);
  }
};

// One alternative per component kind that has a store, in kind order.
using HcpRecordRef = std::variant<const Reg*, const StateReg*, const CondWaitStateReg*, const CycleWaitStateReg*,
                                  const CntReg*, const SyncReg*, const Wire*, const Val*, const MemEle*,
                                  const Expression*, const IoWire*, const MemBlk*>;

class HcpBaseVb {
 public:
  // A Nest aborts with "take_hcp_vb: Nest not yet ported to Verilog backend".
  HcpBaseVb(const ModelArena& arena, const HcpIdent& ident);

  TypeVb gen_type_vb() const;
  // The IO name of an IO wire that has one, else the global name.
  VerilogName gen_var_name_vb() const;
  int amt_io_line_vb() const;
  int amt_init_line_vb() const;
  int amt_precedure_blk_vb() const;
  void gen_io_line_vb(int line, const ModelArena& arena, FileWriter& w) const;
  void gen_init_line_vb(int line, const ModelArena& arena, FileWriter& w) const;
  void gen_procedure_blk_vb(int blk, const ModelArena& arena, FileWriter& w) const;

  // The full destination width; a memory block aborts with
  // "MemBlk is not an assignment destination".
  int32_t des_width() const;
  // The IO wire, for the parent side of a sub-module instance; null for other kinds.
  const IoWire* io_wire() const { return get<IoWire>(); }

 private:
  template <class T>
  const T* get() const {
    const T* const* p = std::get_if<const T*>(&rec_);
    return p == nullptr ? nullptr : *p;
  }
  HwComponentType kind() const;
  int32_t width() const;

  HcpRecordRef rec_;
};

}  // namespace velquin
