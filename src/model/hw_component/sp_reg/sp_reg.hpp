#pragma once

#include "model/hw_component/common/hcp_base.hpp"

namespace velquin {

struct StateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign assign;
};

struct SyncReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign assign;
};

struct CntReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign assign;
};

struct CondWaitStateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign assign;
};

struct CycleWaitStateReg {
  static constexpr bool kTakeDrawsId = false;
  HcpIdent ident;
  HcpAssign assign;
};

}  // namespace velquin
