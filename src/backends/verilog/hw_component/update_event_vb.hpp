#pragma once
// An update event as the Verilog backend sees it: taken out of the model,
// written as statements of its owner's always block, and put back.

#include <string_view>

#include "backends/verilog/hw_component/util_vb.hpp"
#include "model/hw_component/common/update_event.hpp"

namespace velquin {

class ModelArena;
class FileWriter;

class VerilogUpdateEvent {
 public:
  // Takes the event out; an event without a kind aborts with "take_ue_vb: UeType::Untype".
  VerilogUpdateEvent(ModelArena& arena, const UpdateEventIdent& ident);

  // Writes the event's statements at `indent` blanks; every assignment's
  // left-hand side is `lhs` followed by the destination bit-select. Names are
  // put into the text as they are, never searched or replaced afterwards.
  void transpile(std::string_view lhs, int indent, ModelArena& arena, const OwnerVb& owner, FileWriter& w);

  // Puts the event back; dropping the object does the same.
  void replace_back_into_arena_vb() { taken_.replace_back_into_arena(); }

 private:
  TakenUe taken_;
};

}  // namespace velquin
