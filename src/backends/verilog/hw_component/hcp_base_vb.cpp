/*
 * Gives a single view of one hardware component record for Verilog emission. The constructor finds
 * the record in the arena store for its type and keeps a pointer variant; every method dispatches
 * on that variant or on kind(). The amt_* methods count the port lines, declaration lines and
 * procedure blocks a component contributes, and the matching gen_* methods write them. Per-type
 * text is handed to the expression, memory-element, IO-wire and register helpers.
 */
#include "backends/verilog/hw_component/hcp_base_vb.hpp"

#include "backends/verilog/hw_component/expression_vb.hpp"
#include "backends/verilog/hw_component/io_wire_vb.hpp"
#include "backends/verilog/hw_component/mem_blk_vb.hpp"
#include "backends/verilog/hw_component/mem_ele_vb.hpp"
#include "backends/verilog/hw_component/reg_vb.hpp"
#include "backends/verilog/hw_component/val_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {

HcpBaseVb::HcpBaseVb(const ModelArena& arena, const HcpIdent& ident)
    : rec_([&]() -> HcpRecordRef {
        // Checked before the store lookup, so a Nest never reaches with_hcp_store.
        if (ident.hw_type == HwComponentType::Nest)
          abort_model("take_hcp_vb: Nest not yet ported to Verilog backend");
        return arena.with_hcp_store(ident.hw_type, "is not HcpBase", [&](const auto& store) -> HcpRecordRef {
          return &store.get(ident.ident_base.arena_handle, ident.ident_base.global_id);
        });
      }()) {}

HwComponentType HcpBaseVb::kind() const {
  return std::visit([](const auto* c) { return c->ident.hw_type; }, rec_);
}

int32_t HcpBaseVb::width() const {
  return std::visit([](const auto* c) { return hcp_width(*c); }, rec_);
}

int32_t HcpBaseVb::des_width() const {
  if (kind() == HwComponentType::MemBlock) abort_model("MemBlk is not an assignment destination");
  return width();
}

// An IO wire with a port name is declared under that name, so the port and its signal are one
// identifier; other components use their absolute name.
VerilogName HcpBaseVb::gen_var_name_vb() const {
  if (const IoWire* w = io_wire(); w != nullptr && w->has_port_name()) return {w->port_name()};
  return {std::visit([](const auto* c) { return c->ident.ident_base.get_abs_name(); }, rec_)};
}

// Val, Expression and MemBlockIndexer are continuous wires; memories and all remaining kinds are
// regs.
TypeVb HcpBaseVb::gen_type_vb() const {
  // The one-bit special registers get no range through their width of 1.
  switch (kind()) {
    case HwComponentType::Val:
    case HwComponentType::Expression:
    case HwComponentType::MemBlockIndexer:
      return {"wire ", {width()}};
    case HwComponentType::MemBlock:
      return {"reg ", {width()}};
    default:
      return {"reg  ", {width()}};
  }
}

int HcpBaseVb::amt_io_line_vb() const { return io_wire() != nullptr ? 1 : 0; }

// A memory element declares a signal only when it reads; every other kind declares exactly one.
int HcpBaseVb::amt_init_line_vb() const {
  if (const MemEle* e = get<MemEle>()) return e->is_read ? 1 : 0;
  return 1;
}

// A Val gets its value in its declaration, and a memory is driven through its elements. An input
// wire is driven from outside the module, so none of these has a block.
int HcpBaseVb::amt_precedure_blk_vb() const {
  switch (kind()) {
    case HwComponentType::Val:
    case HwComponentType::MemBlock:
      return 0;
    case HwComponentType::IoWire:
      return io_wire()->is_input ? 0 : 1;
    default:
      return 1;
  }
}

void HcpBaseVb::gen_io_line_vb(int, const ModelArena&, FileWriter& w) const {
  const IoWire* io = io_wire();
  if (io == nullptr) abort_model("gen_io_line_vb not implemented for this HCP type");
  gen_io_port_line_vb(*io, gen_var_name_vb(), w);
}

void HcpBaseVb::gen_init_line_vb(int, const ModelArena&, FileWriter& w) const {
  if (const Val* v = get<Val>()) {
    w.write(gen_type_vb(), ' ', gen_var_name_vb(), " = ", vary_val_to_verilog(v->value), ';');
  } else if (const MemBlk* m = get<MemBlk>()) {
    // A memory is declared as an array from 0 to the depth derived from its index width.
    w.write(gen_type_vb(), ' ', gen_var_name_vb(), " [0:", mem_depth_text(m->index_width), "];");
  } else {
    w.write(gen_type_vb(), ' ', gen_var_name_vb(), ';');
  }
}

void HcpBaseVb::gen_procedure_blk_vb(int, const ModelArena& arena, FileWriter& w) const {
  if (const Expression* e = get<Expression>()) return gen_expression_assign_vb(*e, gen_var_name_vb(), arena, w);
  if (const MemEle* e = get<MemEle>()) return gen_mem_ele_blk_vb(*e, gen_var_name_vb(), arena, w);
  if (const IoWire* io = io_wire()) return gen_io_driver_blk_vb(*io, gen_var_name_vb(), arena, w);
  // Val and MemBlock report no procedure blocks, so reaching this point means a caller ignored
  // that count.
  if (kind() == HwComponentType::Val || kind() == HwComponentType::MemBlock)
    abort_model("gen_procedure_blk_vb not implemented for this HCP type");
  std::visit(
      [&](const auto* c) {
        using T = std::decay_t<decltype(*c)>;
        // Excludes IoWire at compile time; IO wires were handled above.
        if constexpr (!std::is_same_v<T, IoWire>) {
          const OwnerVb owner{c->ident.ident_base.global_id, gen_var_name_vb(), width()};
          std::optional<ResetBlkVb> reset;
          // Only a register whose reset was built gets a reset block, from its reset leaf, reset
          // signal and reset_at.
          if constexpr (std::is_same_v<T, Reg>)
            if (c->has_built_reset()) reset = ResetBlkVb{c->reset_leaf(arena), c->reset_rst(), c->reset_at};
          // Turns the component's update pool into one procedure block, with the component itself
          // as destination.
          gen_procedure_blk(c->hcp_assign.update_pool, owner, {owner.name, std::nullopt}, arena, w, reset);
        }
      },
      rec_);
}

}  // namespace velquin
