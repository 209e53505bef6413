#include "backends/verilog/hw_component/update_event_vb.hpp"

#include <type_traits>

#include "model/model_arena.hpp"
#include "util/file/file_writer.hpp"

namespace velquin {
namespace {

void transpile_basic(const UeBasic& e, const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner,
                     FileWriter& w) {
  w.write(Blanks{indent}, lhs, BitSelectVb{owner.width, e.des_slice}, " <= ", fmt_operand(e.src, e.src_slice, arena, owner),
          ";\n");
}

void transpile_cond(const UeCond& e, const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner,
                    FileWriter& w) {
  const size_t n = e.cond_rel_vecs.size();
  for (size_t i = 0; i < n; ++i) {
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
    if (i < e.update_events.size() && e.update_events[i])
      arena.take_ue_vb(*e.update_events[i]).transpile(lhs, indent + 4, arena, owner, w);
    w.write(Blanks{indent}, i + 1 < n ? "end" : "end\n");
  }
}

void transpile_switch(const UeSwitch& e, const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner,
                      FileWriter& w) {
  if (e.match_vals.size() < e.update_events.size())
    abort_model(cat("UeSwitch ", e.ident.abs_name(), ": ", e.match_vals.size(),
                    " case labels for ", e.update_events.size(), " sub-events"));
  w.write(Blanks{indent}, "case (", fmt_operand(e.selector, std::nullopt, arena, owner), ")\n");
  for (size_t i = 0; i < e.update_events.size(); ++i) {
    w.write(Blanks{indent + 4}, e.match_vals[i], ": begin\n");
    if (e.update_events[i]) arena.take_ue_vb(*e.update_events[i]).transpile(lhs, indent + 8, arena, owner, w);
    w.write(Blanks{indent + 4}, "end\n");
  }
  w.write(Blanks{indent}, "endcase\n");
}

}  // namespace

VerilogUpdateEvent::VerilogUpdateEvent(const ModelArena& arena, const UpdateEventIdent& ident)
    : rec_([&]() -> decltype(rec_) {
        if (ident.ue_type == UeType::Untype) abort_model("take_ue_vb: UeType::Untype");
        return const_cast<ModelArena&>(arena).with_ue_store(ident.ue_type, [&](const auto& store) -> decltype(rec_) {
          return &store.get(ident.ident_base.arena_handle, ident.ident_base.global_id);
        });
      }()) {}

void VerilogUpdateEvent::transpile(const LhsVb& lhs, int indent, const ModelArena& arena, const OwnerVb& owner,
                                   FileWriter& w) const {
  std::visit(
      [&](const auto* e) {
        using T = std::remove_cvref_t<decltype(*e)>;
        if constexpr (std::is_same_v<T, UeBasic>) {
          transpile_basic(*e, lhs, indent, arena, owner, w);
        } else if constexpr (std::is_same_v<T, UeGrp>) {
          for (const UpdateEventIdent& member : e->update_events)
            arena.take_ue_vb(member).transpile(lhs, indent, arena, owner, w);
        } else if constexpr (std::is_same_v<T, UeCond>) {
          transpile_cond(*e, lhs, indent, arena, owner, w);
        } else {
          transpile_switch(*e, lhs, indent, arena, owner, w);
        }
      },
      rec_);
}

}  // namespace velquin
