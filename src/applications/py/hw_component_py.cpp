#include "applications/py/model_arena_py.hpp"

namespace velquin::py {

PyMethodDef hw_component_methods[] = {
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
