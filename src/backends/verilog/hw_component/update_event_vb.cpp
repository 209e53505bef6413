#include "backends/verilog/hw_component/update_event_vb.hpp"

#include <vector>

#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {
namespace {

void transpile_basic(const UeBasic& e, const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner,
                     FileWriter& w) {
  w.write(Blanks{indent}, lhs, BitSelectVb{owner.width, e.des_slice}, " <= ", fmt_operand(e.src, e.src_slice, arena, owner),
          ";\n");
}

// Opens branch `i` of a condition: "if (c) begin", "begin", " else if (c) begin" or " else begin".
void open_cond_branch(const UeCond& e, size_t i, int indent, const ModelArena& arena, const OwnerVb& owner,
                      FileWriter& w) {
  const std::optional<HcpIdent>& cond = e.cond_rel_vecs[i];
  if (i == 0 && cond) {
    w.write(Blanks{indent}, "if (", fmt_operand(*cond, std::nullopt, arena, owner), ") begin\n");
  } else if (i == 0) {
    w.write(Blanks{indent}, "begin\n");
  } else if (cond) {
    w.write(" else if (", fmt_operand(*cond, std::nullopt, arena, owner), ") begin\n");
  } else {
    w.write(" else begin\n");
  }
}

const std::optional<UpdateEventIdent>* child_of(const UeCond& e, size_t i) {
  return i < e.update_events.size() ? &e.update_events[i] : nullptr;
}

// One event being written: `step` counts what of it is written. A condition
// opens branch k at step 2k and closes it at step 2k + 1; a switch writes its
// head at step 0, opens case k at 2k + 1 and closes it at 2k + 2.
struct UeFrame {
  VerilogUpdateEvent::Rec rec;
  int indent;
  size_t step = 0;
};

}  // namespace

VerilogUpdateEvent::VerilogUpdateEvent(const ModelArena& arena, const UpdateEventIdent& ident)
    : rec_([&]() -> decltype(rec_) {
        if (ident.ue_type == UeType::Untype) abort_model("take_ue_vb: UeType::Untype");
        return arena.with_ue_store(ident.ue_type, [&](const auto& store) -> decltype(rec_) {
          return &store.get(ident.ident_base.arena_handle, ident.ident_base.global_id);
        });
      }()) {}

void VerilogUpdateEvent::transpile(const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner,
                                   FileWriter& w) const {
  // Nested conditions are as deep as the zero-cycle blocks that made them: an
  // explicit stack keeps that depth off the native stack. It is kept per
  // thread so that writing an event allocates nothing; this is not reentrant.
  thread_local std::vector<UeFrame> stack;
  stack.clear();
  stack.push_back(UeFrame{rec_, indent});
  auto push = [&](const UpdateEventIdent& child, int at) {
    stack.push_back(UeFrame{arena.take_ue_vb(child).rec_, at});
  };
  while (!stack.empty()) {
    UeFrame& f = stack.back();
    const int at = f.indent;
    const size_t step = f.step++;
    if (const UeBasic* const* basic = std::get_if<const UeBasic*>(&f.rec)) {
      transpile_basic(**basic, lhs, at, arena, owner, w);
      stack.pop_back();
    } else if (const UeGrp* const* grp = std::get_if<const UeGrp*>(&f.rec)) {
      if (step < (*grp)->update_events.size()) {
        push((*grp)->update_events[step], at);
      } else {
        stack.pop_back();
      }
    } else if (const UeCond* const* cond = std::get_if<const UeCond*>(&f.rec)) {
      const UeCond& e = **cond;
      const size_t i = step / 2;
      if (i == e.cond_rel_vecs.size()) {
        stack.pop_back();
      } else if (step % 2 == 0) {
        open_cond_branch(e, i, at, arena, owner, w);
        const std::optional<UpdateEventIdent>* child = child_of(e, i);
        if (child && *child) push(**child, at + 4);
      } else {
        w.write(Blanks{at}, i + 1 < e.cond_rel_vecs.size() ? "end" : "end\n");
      }
    } else {
      const UeSwitch& e = *std::get<const UeSwitch*>(f.rec);
      if (step == 0) {
        if (e.match_vals.size() < e.update_events.size())
          abort_model(cat("UeSwitch ", e.ident.abs_name(), ": ", e.match_vals.size(), " case labels for ",
                          e.update_events.size(), " sub-events"));
        w.write(Blanks{at}, "case (", fmt_operand(e.selector, std::nullopt, arena, owner), ")\n");
        continue;
      }
      const size_t i = (step - 1) / 2;
      if (i == e.update_events.size()) {
        w.write(Blanks{at}, "endcase\n");
        stack.pop_back();
      } else if (step % 2 == 1) {
        w.write(Blanks{at + 4}, e.match_vals[i], ": begin\n");
        if (e.update_events[i]) push(*e.update_events[i], at + 8);
      } else {
        w.write(Blanks{at + 4}, "end\n");
      }
    }
  }
}

}  // namespace velquin
