#pragma once
// The wait block holds the flow until a condition is 1 (scwait) or for a
// number of cycles (sywait). It has no body.

#include <cstdint>
#include <optional>
#include <string>

#include "model/common/identifier.hpp"
#include "model/common/slice.hpp"
#include "model/flow_block/common/flow_block_base.hpp"
#include "model/flow_block/common/node_wrap.hpp"

namespace velquin {

struct FlowBlockWait {
  static constexpr bool kTakeDrawsId = true;
  FlowBlockIdent ident;
  FlowBlockBase base;
  // A condition wait when present (on bits `cond_slice`), else a cycle wait.
  std::optional<HcpIdent> cond_i;
  Slice cond_slice;
  int32_t cycle = 0;
  std::optional<NodeWrap> summary;

  NodeWrap summarize_as_block() const;
  std::optional<std::string> check_prefinalize() const;
  void build_hw_component(ModelArena& arena);
};

}  // namespace velquin
