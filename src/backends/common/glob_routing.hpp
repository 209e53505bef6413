#pragma once
// Global routing: every IO-marked component gets a chain of IO wires up to
// the top module, where the last wire is a port named by the IO name.

namespace velquin {

class ModelArena;

// Each mark becomes a port of the top module under its IO name: aborts when
// two components carry the same name (one port would be declared twice).
// Changes nothing, so it runs before any routing.
void check_glob_io_names(const ModelArena& arena);
void route_glob_io_model(ModelArena& arena);

}  // namespace velquin
