#pragma once
// The special control registers of the control nodes.

#include "model/hw_component/sp_reg/cnt_reg.hpp"
#include "model/hw_component/sp_reg/cond_wait_state_reg.hpp"
#include "model/hw_component/sp_reg/cycle_wait_state_reg.hpp"
#include "model/hw_component/sp_reg/state_reg.hpp"
#include "model/hw_component/sp_reg/sync_reg.hpp"
