#pragma once
// A summary of an emitted design, module by module in file order: names,
// sizes, ports and the components the user made. Names are views into the
// process-wide name table (which never drops an entry), and one module's
// summary is handed over at a time, so the summary of a large design copies
// no text and holds little at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/verilog/verilog_names.hpp"
#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

// A count that may pass 64 bits (a memory holds 2^index_width words): 64-bit
// limbs, least significant first; no limb for zero.
struct WideCount {
  std::vector<uint64_t> limbs;
  void add_shifted(uint64_t value, uint32_t shift);
};

struct SizeCount {
  uint64_t count = 0;
  uint64_t bits = 0;
};

// Where the signal a routed port carries lives.
struct PortOrigin {
  VerilogName signal;
  VerilogName module;
};

struct PortReport {
  VerilogName name;
  bool is_input = false;
  int32_t width = 0;
  // Empty for a port of the top module that carries an IO name.
  std::optional<PortOrigin> routed;
};

struct ComponentReport {
  std::string_view name;  // relative name
  HwComponentType kind = HwComponentType::Reg;
  int32_t width = 0;
  // Empty for a memory write element: the file writes its memory, it has no signal.
  std::optional<VerilogName> verilog_name;
};

struct ModuleReport {
  VerilogName verilog_name;
  std::string file_name;
  std::optional<VerilogName> parent;
  std::vector<VerilogName> sub_modules;
  SizeCount registers;  // every register kind: the user's and the control registers
  uint64_t wires = 0;
  uint64_t constants = 0;
  uint64_t expressions = 0;
  uint64_t memories = 0;
  WideCount memory_bits;
  uint64_t update_events = 0;  // the events in the update pools of the module's components
  std::vector<PortReport> ports;
  std::vector<ComponentReport> components;
};

// Calls `on_module` with the summary of each module of a routed model, in the
// order emit writes their files (the top module's is `top_file_name`.v), and
// returns the top module's name. The summary passed is valid during the call
// only. Reads the model only.
VerilogName report_design(const ModelArena& arena, std::string_view top_file_name,
                          const std::function<void(const ModuleReport&)>& on_module);

}  // namespace velquin
