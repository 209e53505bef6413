#pragma once
// A component as the Verilog backend sees it: taken out of the model, asked
// for its declaration, port and behaviour text, and put back.

#include <string>
#include <string_view>

#include "model/hw_component/common/hcp_any.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

struct HcpSignalVb {
  std::string_view name;
  int32_t width;
};

// Verilog name and full width of a component, read where it is stored.
HcpSignalVb read_signal_vb(const ModelArena& arena, const HcpIdent& ident);

class HcpBaseVb {
 public:
  // Takes the component out; a Nest aborts with
  // "take_hcp_vb: Nest not yet ported to Verilog backend".
  HcpBaseVb(ModelArena& arena, const HcpIdent& ident);

  std::string gen_type_vb();
  std::string_view gen_var_name_vb();
  int amt_io_line_vb();
  int amt_init_line_vb();
  int amt_precedure_blk_vb();
  void gen_io_line_vb(int line, ModelArena& arena, FileWriter& w);
  void gen_init_line_vb(int line, ModelArena& arena, FileWriter& w);
  void gen_procedure_blk_vb(int blk, ModelArena& arena, FileWriter& w);
  // Puts the component back; dropping the object does the same.
  void replace_back_into_arena() { taken_.replace_back_into_arena(); }

  // The IO wire, for the parent side of a sub-module instance; null for other kinds.
  IoWire* io_wire() { return std::get_if<IoWire>(&taken_.get()); }

 private:
  int32_t width();

  TakenHcp taken_;
};

}  // namespace velquin
