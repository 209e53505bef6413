/*
 * Writes one prefixed warning line to standard error and flushes it at once.
 */
#include "common/warn.hpp"

#include <cstdio>

namespace velquin {

void write_warning(std::string_view msg) {
  std::fputs("[velquin][warn] ", stderr);
  std::fwrite(msg.data(), 1, msg.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace velquin
