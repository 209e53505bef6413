#include "applications/py/model_arena_py.hpp"

namespace velquin::py {

PyMethodDef flow_block_methods[] = {
    {nullptr, nullptr, 0, nullptr}};

}  // namespace velquin::py
