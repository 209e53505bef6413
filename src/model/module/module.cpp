#include "model/module/module.hpp"

namespace velquin {

std::string_view variant_name(ModuleInitStage s) {
  switch (s) {
    case ModuleInitStage::CompInit: return "CompInit";
    case ModuleInitStage::FlowBlockInit: return "FlowBlockInit";
    case ModuleInitStage::FlowBlockBuild: return "FlowBlockBuild";
  }
  return "";
}

}  // namespace velquin
