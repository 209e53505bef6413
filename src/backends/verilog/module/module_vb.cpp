// A module's Verilog file, in five numbered sections.
#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/io_wire_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {
namespace {

void section(FileWriter& w, std::string_view title) { w.write("    // ---- ", title, " ----\n"); }

HwComponentType kind_at(int i) { return static_cast<HwComponentType>(i); }

}  // namespace

void Module::init_module_vb(ModelArena& arena) {
  for (int k = 0; k <= static_cast<int>(HwComponentType::MemBlockIndexer); ++k) {
    for_each_hcp(kind_at(k), [&](const HcpIdent& id) {
      arena.take_hcp(id).sort_events(arena);
    });
  }
}

void Module::gen_module_blk_vb(const ModelArena& arena, FileWriter& w) const {
  w.write(std::string(80, '/'), "\n// Phase 1 : module header & IO ports\nmodule ",
          VerilogName{ident.ident_base.get_abs_name()}, "(\n");
  bool first_port = true;
  for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& id) {
    HcpBaseVb c = arena.take_hcp_vb(id);
    for (int i = 0; i < c.amt_io_line_vb(); ++i) {
      w.write(first_port ? "    " : ",\n    ");
      c.gen_io_line_vb(i, arena, w);
      first_port = false;
    }
  });
  if (!first_port) w.write('\n');
  w.write(");\n\n");

  section(w, "Phase 2 : signal declarations (reg / wire / localparam / mem)");
  for (int k = 0; k < kHwComponentTypeCount; ++k) {
    const HwComponentType t = kind_at(k);
    if (t == HwComponentType::IoWire) continue;
    if (internal_hcps[k].empty() && user_hcps[k].empty()) continue;
    w.write("    // ---- ", kind_text(t), " declarations ----\n");
    for_each_hcp(t, [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      for (int i = 0; i < c.amt_init_line_vb(); ++i) {
        c.gen_init_line_vb(i, arena, w);
        w.write('\n');
      }
    });
  }
  w.write('\n');

  section(w, "Phase 2.5 : sub-module output wire declarations");
  for (const ModuleIdent& sub : sub_modules) {
    arena.get_module(sub).for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      if (c.io_wire()->is_input) return;
      gen_parent_net_line_vb(*c.io_wire(), c.gen_var_name_vb(), w);
      w.write('\n');
    });
  }

  section(w, "Phase 3 : always blocks & continuous assignments");
  for (int k = 0; k < kHwComponentTypeCount; ++k) {
    for_each_hcp(kind_at(k), [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      for (int i = 0; i < c.amt_precedure_blk_vb(); ++i) {
        c.gen_procedure_blk_vb(i, arena, w);
        w.write('\n');
      }
    });
  }

  section(w, "Phase 4 : sub-module instantiations");
  for (const ModuleIdent& sub : sub_modules) {
    const VerilogName name{sub.ident_base.get_abs_name()};
    w.write(name, "  ", name, " (\n");
    bool first_conn = true;
    arena.get_module(sub).for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      const IoWire& io = *c.io_wire();
      const VerilogName port = c.gen_var_name_vb();
      const VerilogName signal = io.is_input ? gen_agent_input_vb(io, arena) : port;
      w.write(first_conn ? "    ." : ",\n    .", port, '(', signal, ')');
      first_conn = false;
    });
    if (!first_conn) w.write('\n');
    w.write(");\n");
  }

  section(w, "Phase 5 : endmodule");
  w.write("\nendmodule\n\n");
}

}  // namespace velquin
