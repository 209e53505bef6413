#pragma once
// The width warning of an assignment whose source was adapted to its
// destination, through warnings.warn with the default category.

#include <string_view>

#include "model/hw_component/asm_path.hpp"

namespace velquin::py {

// Nothing for an exact fit; raises (PyErrSet) when the warning machinery does.
void warn_asm_resize(const AsmReport& r, std::string_view des_name);

}  // namespace velquin::py
