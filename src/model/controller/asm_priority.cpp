/*
 * Keeps, separately for each thread, whether user assignments take an automatic priority or a
 * manual value; each thread starts in Auto with priority 10.
 */
#include "model/controller/asm_priority.hpp"

namespace velquin {
namespace {

struct PriorityMode {
  AsmMode mode = AsmMode::Auto;
  int32_t priority = 10;
};
thread_local PriorityMode CUR;

}  // namespace

// Going back to Auto also restores priority 10.
void set_asm_pri_to_auto() { CUR = PriorityMode{}; }
void set_asm_pri_to_manual(int32_t priority) { CUR = PriorityMode{AsmMode::Manual, priority}; }
std::string_view get_asm_pri_mode() { return CUR.mode == AsmMode::Auto ? "Auto" : "Manual"; }
int32_t get_asm_pri_val() { return CUR.priority; }

}  // namespace velquin
