#pragma once
// What the complex components share: build dispatch by kind and the
// two-way multiplexer they drive wires with (declared on ModelArena).

namespace velquin {}  // namespace velquin
