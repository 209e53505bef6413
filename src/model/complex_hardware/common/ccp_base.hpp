#pragma once
// A complex component taken out of its store, behind the operations every kind
// answers. It goes back when it goes out of scope (also when an abort unwinds).

#include <variant>

#include "common/arena_base.hpp"
#include "model/complex_hardware/arb.hpp"
#include "model/complex_hardware/dyn_counter.hpp"
#include "model/complex_hardware/varray/varray.hpp"

namespace velquin {

class ModelArena;

class CcpBase {
 public:
  // Takes the component from the store of its kind (one identifier number drawn).
  CcpBase(ModelArena& arena, const CcpIdent& ident);
  CcpBase(const CcpBase&) = delete;
  CcpBase& operator=(const CcpBase&) = delete;
  ~CcpBase() { replace_back_into_arena(); }

  // Creates flow-time hardware: only the arbiter has any; arrays and counters
  // make theirs as their methods are called.
  void build();
  void set_ccp_ident(const CcpIdent& ident);
  // Puts the component back now; later calls do nothing.
  void replace_back_into_arena();

 private:
  ModelArena* arena_;
  CcpIdent ident_;
  std::variant<Arb, Varray, DynCounter> obj_;
  bool taken_ = true;
};

}  // namespace velquin
