#pragma once
// Global routing: every IO-marked component gets a chain of IO wires up to
// the top module, where the last wire is a port named by the IO name.

namespace velquin {

class ModelArena;

void route_glob_io_model(ModelArena& arena);

}  // namespace velquin
