/*
 * Gives each module init stage its name, and tells whether a module records any design content.
 */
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

bool Module::holds_design() const {
  // Generated and user components of every kind count; sub_modules and basic_nodes_i do not, so a
  // module holding only these reports false.
  for (int k = 0; k < kHwComponentTypeCount; ++k)
    if (!internal_hcps[k].empty() || !user_hcps[k].empty()) return true;
  return !ccps.empty() || !flow_blocks_i.empty();
}

}  // namespace velquin
