#include "applications/py/model_arena_py.hpp"

namespace velquin::py {

PyMethodDef arb_methods[] = {
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
