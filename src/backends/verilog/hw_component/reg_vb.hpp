#pragma once
// The register block: the always block of every component whose value is
// produced by its update events (registers, wires, special registers, output
// IO wires, write memory elements).

#include <optional>
#include <string_view>

#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// A register's implied reset: "if (rst) begin" the leaf "end", written
// before the event at position `at` of the sorted pool (or after the last).
struct ResetBlkVb {
  UeBasic leaf;
  HcpIdent rst;
  size_t at;
};

// Nothing is written for an empty pool without a reset.
void gen_procedure_blk(const UpdatePool& pool, const OwnerVb& owner, const LhsVb& lhs, const ModelArena& arena,
                       FileWriter& w, const std::optional<ResetBlkVb>& reset = std::nullopt);

}  // namespace velquin
