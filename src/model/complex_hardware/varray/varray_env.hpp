#pragma once
// What a read needs from outside the array: the user's decision between two
// candidates of a reduction, and the model, held only for each model step so
// that the decision may itself describe hardware in the same model.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/common/identifier.hpp"
#include "model/complex_hardware/varray/vidx.hpp"

namespace velquin {

class ModelArena;

using FieldSignals = std::vector<std::pair<std::string, HcpIdent>>;

// An intermediate read result: the signals of the fields read, and the
// element indices (of the reduced dimension) the node stands for.
struct ReadNode {
  FieldSignals fields;
  std::vector<uint64_t> indices;
};

// The decision of a reduction step: a 1-bit signal, 1 when candidate a wins,
// and fields to replace or add on the merged node.
struct ReduceOutcome {
  HcpIdent pick_a;
  FieldSignals extras;
};

class VReadEnv {
 public:
  virtual ~VReadEnv() = default;
  // Fills `out`, or returns the error that stops the read.
  virtual OptVarrayErr reduce_select(size_t dim, const ReadNode& a, const ReadNode& b, uint32_t level,
                                     ReduceOutcome& out) = 0;
  // Exclusive use of the model for one step; every acquire is followed by one release.
  virtual ModelArena& acquire_arena() = 0;
  virtual void release_arena() = 0;

  // Runs `action` with the model held, and releases it however the action ends.
  template <class F>
  decltype(auto) with_arena(F&& action) {
    struct Hold {
      VReadEnv* env;
      ~Hold() { env->release_arena(); }
    };
    ModelArena& m = acquire_arena();
    Hold hold{this};
    return action(m);
  }
};

}  // namespace velquin
