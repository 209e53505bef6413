#pragma once
// Internal routing: every read that crosses a module boundary is carried by a
// chain of IO wires along the module tree, and the reader is rewritten to
// read the last wire of the chain.

namespace velquin {

class ModelArena;

void route_and_remap_io_model(ModelArena& arena);

}  // namespace velquin
