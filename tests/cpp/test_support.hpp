#pragma once
// Helpers shared by the C++ unit tests.

#include <gtest/gtest.h>

#include <string>

#include "common/abort.hpp"

namespace velquin {

// Runs f and returns the abort message; fails the test when nothing aborts.
template <class F>
std::string abort_message(F&& f) {
  try {
    f();
  } catch (const ModelAbort& e) {
    return e.what();
  }
  ADD_FAILURE() << "expected an abort";
  return {};
}

}  // namespace velquin
