#pragma once
// Global routing: every IO-marked component gets a chain of IO wires up to
// the top module, where the last wire is a port named by the IO name.

#include <span>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

// The IO-marked components: modules depth first, within a module by kind,
// generated list before user list. Routing adds IO wires but no marks, so
// the list gathered before routing is the one routing needs.
std::vector<HcpIdent> io_marked_components(const ModelArena& arena);
// Each mark becomes a port of the top module under its IO name: aborts when
// two components carry the same name, or a name is already the global name of
// a component or sub-module of the top module (one name would be declared twice).
void check_glob_io_names(const ModelArena& arena, std::span<const HcpIdent> marked);
void route_glob_io_model(ModelArena& arena, std::span<const HcpIdent> marked);

}  // namespace velquin
