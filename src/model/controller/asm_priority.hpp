#pragma once
// Per-thread assignment-priority mode: the priority user assignments get.

#include <cstdint>
#include <string_view>

namespace velquin {

enum class AsmMode : uint8_t { Auto, Manual };

void set_asm_pri_to_auto();
void set_asm_pri_to_manual(int32_t priority);
std::string_view get_asm_pri_mode();
int32_t get_asm_pri_val();

}  // namespace velquin
