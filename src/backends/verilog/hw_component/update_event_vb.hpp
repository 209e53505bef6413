#pragma once
// An update event as the Verilog backend sees it: statements of its owner's
// always block. Like components, events are read where they are stored.

#include <string_view>
#include <variant>

#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/hw_component/common/update_event.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

class VerilogUpdateEvent {
 public:
  // An event without a kind aborts with "take_ue_vb: UeType::Untype".
  VerilogUpdateEvent(const ModelArena& arena, const UpdateEventIdent& ident);
  // An event held outside the stores (an IO wire's implied driver); it must outlive the view.
  explicit VerilogUpdateEvent(const UeBasic& e) : rec_(&e) {}

  // Writes the event's statements at `indent` blanks; every assignment's
  // left-hand side is `lhs` followed by the destination bit-select. Names are
  // put into the text as they are, never searched or replaced afterwards.
  void transpile(const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner, FileWriter& w) const;

  using Rec = std::variant<const UeBasic*, const UeGrp*, const UeCond*, const UeSwitch*>;

 private:
  Rec rec_;
};

}  // namespace velquin
