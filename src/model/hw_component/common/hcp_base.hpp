#pragma once
// The assignment record every component embeds after its identifier.

#include <optional>
#include <string>
#include <vector>

#include "model/common/identifier.hpp"

namespace velquin {

struct IoMark {
  std::string io_name;
  bool is_input = false;
};

struct HcpAssign {
  std::vector<UpdateEventIdent> update_pool;
  std::optional<IoMark> io_mark;
};

}  // namespace velquin
