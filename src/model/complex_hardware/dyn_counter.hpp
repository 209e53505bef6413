#pragma once
// A register and a chain of conditional additions built up piece by piece:
// each add appends "current + addend" (taken only while its enable is 1), and
// update assigns the end of the chain to the register as one assignment of
// the open flow scope, then starts a new chain.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/common/identifier.hpp"

namespace velquin {

class ModelArena;

struct DynCounter {
  static constexpr bool kTakeDrawsId = true;
  HcpIdent reg;
  std::optional<HcpIdent> pending;
  CcpIdent ident;
  int32_t width = 0;
  uint32_t add_count = 0;  // numbers the generated names; never reset

  static DynCounter make(ModelArena& arena, bool is_user, std::string_view name, int32_t width);
  HcpIdent current() const { return pending ? *pending : reg; }
  // The new current value, or the error text.
  std::optional<std::string> add(ModelArena& arena, const HcpIdent& addend, const std::optional<HcpIdent>& enable,
                                 HcpIdent& out);
  std::optional<std::string> update(ModelArena& arena);
};

// Aborts with "{method}: ccp must be a DynCounter" unless `ccp` names a counter.
void require_dyn_counter(const CcpIdent& ccp, std::string_view method);

}  // namespace velquin
