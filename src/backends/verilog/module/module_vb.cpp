// A module's Verilog file, in five numbered sections.
#include <algorithm>
#include <utility>

#include "backends/verilog/hw_component/hcp_base_vb.hpp"
#include "backends/verilog/hw_component/io_wire_vb.hpp"
#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {
namespace {

// Section banners are indented four blanks, like the rest of the module body.
void section(FileWriter& w, std::string_view title) { w.write("    // ---- ", title, " ----\n"); }

// Kind indices are cast directly, so every loop over 0..kHwComponentTypeCount visits kinds in enum
// order.
HwComponentType kind_at(int i) { return static_cast<HwComponentType>(i); }

constexpr char kSlashLine[] = "////////////////////////////////////////////////////////////////////////////////";
// The line is 80 slashes plus the terminator.
static_assert(sizeof kSlashLine == 81);

// Sub-modules per part of the nets and of the instances.
constexpr size_t kSubModulesPerPart = 8;

// Part 0: the module line and port list, then the declarations of every non-IO kind grouped under
// headings. It ends with the Phase 2.5 banner so that the sub-module nets written by the following
// parts sit under it.
void gen_head_vb(const Module& m, const ModelArena& arena, FileWriter& w) {
  w.write(std::string_view(kSlashLine), "\n// Phase 1 : module header & IO ports\nmodule ",
          VerilogName{m.ident.ident_base.get_abs_name()}, "(\n");
  bool first_port = true;
  m.for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& id) {
    HcpBaseVb c = arena.take_hcp_vb(id);
    for (int i = 0; i < c.amt_io_line_vb(); ++i) {
      // The separator goes before each port except the first, so no trailing comma is written; one
      // component may contribute several lines.
      w.write(first_port ? "    " : ",\n    ");
      c.gen_io_line_vb(i, arena, w);
      first_port = false;
    }
  });
  // Ends the last port line; with no ports the header is just "(\n);".
  if (!first_port) w.write('\n');
  w.write(");\n\n");

  section(w, "Phase 2 : signal declarations (reg / wire / localparam / mem)");
  for (int k = 0; k < kHwComponentTypeCount; ++k) {
    const HwComponentType t = kind_at(k);
    if (t == HwComponentType::IoWire) continue;
    // A kind with no components in either list gets no heading.
    if (m.internal_hcps[k].empty() && m.user_hcps[k].empty()) continue;
    w.write("    // ---- ", kind_text(t), " declarations ----\n");
    m.for_each_hcp(t, [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      for (int i = 0; i < c.amt_init_line_vb(); ++i) {
        c.gen_init_line_vb(i, arena, w);
        w.write('\n');
      }
    });
  }
  w.write('\n');
  section(w, "Phase 2.5 : sub-module output wire declarations");
}

// The nets of the sub-modules' output ports, for sub-modules [first, last).
void gen_sub_nets_vb(const Module& m, size_t first, size_t last, const ModelArena& arena, FileWriter& w) {
  for (size_t s = first; s < last; ++s) {
    arena.get_module(m.sub_modules[s]).for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      // Only output ports need a parent net; an input connects to a signal the parent already has,
      // and io_wire() is non-null because only IoWire components are iterated.
      if (c.io_wire()->is_input) return;
      gen_parent_net_line_vb(*c.io_wire(), c.gen_var_name_vb(), w);
      w.write('\n');
    });
  }
}

// Part groups + 1: every component's procedure blocks in kind order, ending with the Phase 4
// banner for the instance parts.
void gen_blocks_vb(const Module& m, const ModelArena& arena, FileWriter& w) {
  section(w, "Phase 3 : always blocks & continuous assignments");
  for (int k = 0; k < kHwComponentTypeCount; ++k) {
    m.for_each_hcp(kind_at(k), [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      for (int i = 0; i < c.amt_precedure_blk_vb(); ++i) {
        c.gen_procedure_blk_vb(i, arena, w);
        w.write('\n');
      }
    });
  }
  section(w, "Phase 4 : sub-module instantiations");
}

// The instances of sub-modules [first, last).
void gen_instances_vb(const Module& m, size_t first, size_t last, const ModelArena& arena, FileWriter& w) {
  for (size_t s = first; s < last; ++s) {
    const ModuleIdent& sub = m.sub_modules[s];
    const VerilogName name{sub.ident_base.get_abs_name()};
    // Each instance takes its module's name as its instance name.
    w.write(name, "  ", name, " (\n");
    bool first_conn = true;
    arena.get_module(sub).for_each_hcp(HwComponentType::IoWire, [&](const HcpIdent& id) {
      HcpBaseVb c = arena.take_hcp_vb(id);
      const IoWire& io = *c.io_wire();
      const VerilogName port = c.gen_var_name_vb();
      // An output connects to the net of the same name declared in Phase 2.5; an input connects to
      // the parent signal that drives it.
      const VerilogName signal = io.is_input ? gen_agent_input_vb(io, arena) : port;
      w.write(first_conn ? "    ." : ",\n    .", port, '(', signal, ')');
      first_conn = false;
    });
    if (!first_conn) w.write('\n');
    w.write(");\n");
  }
}

}  // namespace

// Sorts the update events of every component of the kinds up to MemBlockIndexer; it takes a
// mutable arena and must run before generation, which writes each pool in its stored order.
void Module::init_module_vb(ModelArena& arena) {
  for (int k = 0; k <= static_cast<int>(HwComponentType::MemBlockIndexer); ++k) {
    for_each_hcp(kind_at(k), [&](const HcpIdent& id) { sort_hcp_events(arena, id); });
  }
}

int Module::amt_module_part_vb() const {
  // No sub-modules give 2 parts (head and blocks); 9 sub-modules give 2 groups and 6 parts.
  const size_t groups = (sub_modules.size() + kSubModulesPerPart - 1) / kSubModulesPerPart;
  return static_cast<int>(2 + 2 * groups);
}

void Module::gen_module_part_vb(int part, const ModelArena& arena, FileWriter& w) const {
  // Recovers the group count from the part count, undoing 2 + 2 * groups.
  const int groups = amt_module_part_vb() / 2 - 1;
  // Parts: 0 the head, 1..groups the nets, groups + 1 the blocks, then the instances.
  const auto group_range = [&](int g) {
    const size_t first = static_cast<size_t>(g) * kSubModulesPerPart;
    // The last group is clipped to the list's end: with 9 sub-modules, group 1 covers [8, 9).
    return std::pair{first, std::min(first + kSubModulesPerPart, sub_modules.size())};
  };
  if (part == 0) {
    gen_head_vb(*this, arena, w);
  } else if (part <= groups) {
    const auto [first, last] = group_range(part - 1);
    gen_sub_nets_vb(*this, first, last, arena, w);
  } else if (part == groups + 1) {
    gen_blocks_vb(*this, arena, w);
  } else {
    // Instance groups start at part groups + 2, so that part maps to group 0.
    const auto [first, last] = group_range(part - groups - 2);
    gen_instances_vb(*this, first, last, arena, w);
  }
  // The endmodule follows whichever part is last: the last instance group, or the blocks when
  // there are no sub-modules.
  if (part + 1 == amt_module_part_vb()) {
    section(w, "Phase 5 : endmodule");
    w.write("\nendmodule\n\n");
  }
}

void Module::gen_module_blk_vb(const ModelArena& arena, FileWriter& w) const {
  // Writes every part in order into one writer.
  for (int part = 0; part < amt_module_part_vb(); ++part) gen_module_part_vb(part, arena, w);
}

}  // namespace velquin
