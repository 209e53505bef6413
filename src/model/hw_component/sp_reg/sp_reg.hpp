#pragma once

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct StateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
};

struct SyncReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
};

struct CntReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
};

struct CondWaitStateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
};

struct CycleWaitStateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign hcp_assign;
};

}  // namespace velquin
