#include "model/hw_component/sp_reg/cnt_reg.hpp"

#include <algorithm>
#include <bit>

#include "model/model_arena.hpp"

namespace velquin {

HcpIdent ModelArena::make_cnt_reg(std::string_view name, int32_t inc_val, uint32_t max_number) {
  if (max_number > static_cast<uint32_t>(INT32_MAX)) abort_model("max_cycle must be positive");
  if (max_number == 0) abort_model("assertion failed: max_number > 0");
  if (inc_val <= 0) abort_model("inc_val must be positive");
  // floor(log2(2 * max_number - 1)) bits in 64 bits, at least 1: a count of 1
  // still needs a register its constants can be written for.
  const uint64_t span = 2 * static_cast<uint64_t>(max_number) - 1;
  CntReg r;
  r.ident = HcpIdent::make(HwComponentType::CntReg, SensitiveType::Clocked, false, name);
  r.bit_width = std::max<int32_t>(1, static_cast<int32_t>(std::bit_width(span)) - 1);
  r.inc_val = inc_val;
  r.max_number = max_number;
  return insert_hcp(cnt_regs, std::move(r));
}

}  // namespace velquin
