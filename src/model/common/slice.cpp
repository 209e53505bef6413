/*
 * Formats a slice as the text diagnostics print for it.
 */
#include "model/common/slice.hpp"

#include "common/abort.hpp"

namespace velquin {

std::string Slice::debug_text() const { return cat("Slice { start: ", start, ", stop: ", stop, " }"); }

}  // namespace velquin
