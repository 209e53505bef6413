#pragma once
// The binding's warnings, through warnings.warn with the default category:
// an assignment whose source was adapted to its destination's width, and the
// fields an array assignment skipped.

#include <string>
#include <string_view>
#include <vector>

#include "model/hw_component/asm_path.hpp"

namespace velquin::py {

// warnings.warn(text); raises (PyErrSet) when the warning machinery does.
void warn(std::string_view text);

// Nothing for an exact fit.
void warn_asm_resize(const AsmReport& r, std::string_view des_name);

// Nothing for an empty list; else "{what}: [\"a\", \"b\"]".
void warn_skipped(std::string_view what, const std::vector<std::string>& names);

}  // namespace velquin::py
