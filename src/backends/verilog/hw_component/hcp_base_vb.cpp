#include "backends/verilog/hw_component/hcp_base_vb.hpp"

#include "backends/verilog/hw_component/expression_vb.hpp"
#include "backends/verilog/hw_component/io_wire_vb.hpp"
#include "backends/verilog/hw_component/mem_blk_vb.hpp"
#include "backends/verilog/hw_component/mem_ele_vb.hpp"
#include "backends/verilog/hw_component/reg_vb.hpp"
#include "backends/verilog/hw_component/util_vb.hpp"
#include "backends/verilog/hw_component/val_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {
namespace {

const HcpIdent& vb_kind_checked(const HcpIdent& ident) {
  if (ident.hw_type == HwComponentType::Nest) abort_model("take_hcp_vb: Nest not yet ported to Verilog backend");
  return ident;
}

std::string_view io_wire_name(const IoWire& w) {
  return w.port_name ? std::string_view(*w.port_name) : w.ident.ident_base.get_abs_name();
}

}  // namespace

HcpSignalVb read_signal_vb(const ModelArena& arena, const HcpIdent& ident) {
  if (vb_kind_checked(ident).hw_type == HwComponentType::IoWire) {
    const IoWire& w = arena.io_wires.get(ident.ident_base.arena_handle, ident.ident_base.global_id);
    return {io_wire_name(w), w.bit_width};
  }
  const HcpRef c = arena.get_hcp_assign(ident);
  return {c.get_global_name(), c.get_des_slice().size()};
}

HcpBaseVb::HcpBaseVb(ModelArena& arena, const HcpIdent& ident) : taken_(arena, vb_kind_checked(ident)) {}

int32_t HcpBaseVb::width() {
  return std::visit([](const auto& c) { return hcp_width(c); }, taken_.get());
}

std::string_view HcpBaseVb::gen_var_name_vb() {
  if (const IoWire* w = io_wire()) return io_wire_name(*w);
  return taken_.get_global_name();
}

std::string HcpBaseVb::gen_type_vb() {
  switch (taken_.kind()) {
    case HwComponentType::StateReg:
    case HwComponentType::CondWaitStateReg:
      return "reg  ";
    case HwComponentType::Val:
    case HwComponentType::Expression:
    case HwComponentType::MemBlockIndexer:
      return "wire " + range_text(width());
    case HwComponentType::MemBlock:
      return "reg " + range_text(width());
    default:
      return "reg  " + range_text(width());
  }
}

int HcpBaseVb::amt_io_line_vb() { return io_wire() != nullptr ? 1 : 0; }

int HcpBaseVb::amt_init_line_vb() {
  if (const MemEle* e = std::get_if<MemEle>(&taken_.get())) return e->is_read ? 1 : 0;
  return 1;
}

int HcpBaseVb::amt_precedure_blk_vb() {
  switch (taken_.kind()) {
    case HwComponentType::Val:
    case HwComponentType::MemBlock:
      return 0;
    case HwComponentType::IoWire:
      return io_wire()->is_input ? 0 : 1;
    default:
      return 1;
  }
}

void HcpBaseVb::gen_io_line_vb(int, ModelArena&, FileWriter& w) {
  const IoWire* io = io_wire();
  if (io == nullptr) abort_model("gen_io_line_vb not implemented for this HCP type");
  gen_io_port_line_vb(*io, gen_var_name_vb(), w);
}

void HcpBaseVb::gen_init_line_vb(int, ModelArena&, FileWriter& w) {
  if (const Val* v = std::get_if<Val>(&taken_.get())) {
    w.write(gen_type_vb(), ' ', gen_var_name_vb(), " = ", vary_val_to_verilog(v->value), ';');
  } else if (const MemBlk* m = std::get_if<MemBlk>(&taken_.get())) {
    w.write(gen_type_vb(), ' ', gen_var_name_vb(), " [0:", mem_depth_text(m->index_width), "];");
  } else {
    w.write(gen_type_vb(), ' ', gen_var_name_vb(), ';');
  }
}

void HcpBaseVb::gen_procedure_blk_vb(int, ModelArena& arena, FileWriter& w) {
  switch (taken_.kind()) {
    case HwComponentType::Val:
    case HwComponentType::MemBlock:
      abort_model("gen_procedure_blk_vb not implemented for this HCP type");
    case HwComponentType::Expression:
      gen_expression_assign_vb(taken_.as<Expression>(), gen_var_name_vb(), arena, w);
      return;
    case HwComponentType::MemBlockIndexer:
      gen_mem_ele_blk_vb(taken_.as<MemEle>(), gen_var_name_vb(), arena, w);
      return;
    default: {
      const OwnerVb owner{taken_.get_global_id(), gen_var_name_vb(), width()};
      gen_procedure_blk(taken_.get_update_pool(), owner, owner.name, arena, w);
      return;
    }
  }
}

}  // namespace velquin
