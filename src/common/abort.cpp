/*
 * Both functions throw ModelAbort; abort_eq builds a message with both values on separate lines.
 */
#include "common/abort.hpp"

namespace velquin {

void abort_model(const std::string& msg) { throw ModelAbort(msg); }

void abort_eq(std::string_view msg, std::string_view left, std::string_view right) {
  throw ModelAbort(cat("assertion `left == right` failed: ", msg, "\n  left: ", left, "\n right: ", right));
}

}  // namespace velquin
