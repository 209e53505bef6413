#pragma once
// The register block: the always block of every component whose value is
// produced by its update events (registers, wires, special registers, output
// IO wires, write memory elements).

#include <string_view>
#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

// Nothing is written for an empty pool.
void gen_procedure_blk(const UpdatePool& pool, const OwnerVb& owner, const LhsVb& lhs,
                       const ModelArena& arena, FileWriter& w);

}  // namespace velquin
