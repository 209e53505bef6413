#pragma once
// Shared set-up of the component and update-event tests: a model with one
// module on the trace stack, and the message of an expected abort.

#include <gtest/gtest.h>

#include <string>

#include "common/abort.hpp"
#include "model/model_arena.hpp"

namespace velquin::test {

struct HwTest : ::testing::Test {
  ModelArena m;
  ModuleIdent top;

  HwTest() {
    top = m.mk_module("top");
    m.track_module_at_com_init(top);
  }

  template <class T>
  const T& ue(const UpdateEventIdent& id) {
    return m.with_ue_store(id.ue_type, [&](auto& store) -> const T& {
      if constexpr (std::is_same_v<std::decay_t<decltype(store.get(id.ident_base.arena_handle, 0))>, T>)
        return store.get(id.ident_base.arena_handle, id.ident_base.global_id);
      else
        throw std::logic_error("event of another kind");
    });
  }

  template <class T>
  const T& hcp(const HcpIdent& id) {
    return m.with_hcp_store(id.hw_type, "is not HcpBase", [&](auto& store) -> const T& {
      if constexpr (std::is_same_v<std::decay_t<decltype(store.get(id.ident_base.arena_handle, 0))>, T>)
        return store.get(id.ident_base.arena_handle, id.ident_base.global_id);
      else
        throw std::logic_error("component of another kind");
    });
  }

  const UpdatePool& pool(const HcpIdent& id) { return m.get_hcp_assign(id).get_update_pool(); }
};

// The message of the abort `f` raises, or "<no abort>".
template <class F>
std::string abort_text(F&& f) {
  try {
    f();
  } catch (const ModelAbort& e) {
    return e.what();
  }
  return "<no abort>";
}

}  // namespace velquin::test
