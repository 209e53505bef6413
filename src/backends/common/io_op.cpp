/*
 * Indexes, per module, the IO wires that routing can reuse, keyed by origin component and
 * direction, so finding one needs no scan of the module's lists. catch_up indexes the wires added
 * to the generated and user lists since the module was last searched. find_reusable_io_wire looks
 * the key up and maps the slot back to its list entry. Each table uses linear probing over a
 * power-of-two size and is kept at most half full, so every probe meets a free slot.
 */
#include "backends/common/io_op.hpp"

#include "model/model_arena.hpp"

namespace velquin {

namespace {

// Scrambles the packed key with xor-shifts and multiplies, so keys that differ in a few bits
// spread across the table.
uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

}  // namespace

size_t IoWireIndex::ModuleIndex::home(const Slot& key) const {
  // Packs the origin position from bit 16 up, the origin kind in bits 8 to 15, and the direction
  // and has-source flags at the bottom. Slot index and the user-list flag are left out, so equal
  // keys always share a home.
  const uint64_t k = (uint64_t{key.src} << 16) | (uint64_t{static_cast<uint8_t>(key.src_kind)} << 8) |
                     (key.flags & kKeyFlags);
  // Masking works only because the size is always a power of two: 16, then doubled on each growth.
  return mix(k) & (slots.size() - 1);
}

const IoWireIndex::Slot* IoWireIndex::ModuleIndex::find(const Slot& key) const {
  if (slots.empty()) return nullptr;
  for (size_t i = home(key);; i = (i + 1) & (slots.size() - 1)) {
    const Slot& s = slots[i];
    // Entries are never removed, so a free slot proves the key is absent.
    if (!(s.flags & kUsed)) return nullptr;
    if (same_key(s, key)) return &s;
  }
}

void IoWireIndex::ModuleIndex::grow() {
  std::vector<Slot> old = std::move(slots);
  // The first growth makes 16 slots and each later one doubles the size. Only used slots are
  // re-placed at their new homes.
  slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (!(s.flags & kUsed)) continue;
    size_t i = home(s);
    while (slots[i].flags & kUsed) i = (i + 1) & (slots.size() - 1);
    slots[i] = s;
  }
}

void IoWireIndex::ModuleIndex::note(const Slot& entry) {
  // Growth happens before an insert would pass half load. With 16 slots and 8 used, adding a ninth
  // entry gives 2*9 = 18 > 16 and grows the table to 32.
  if (2 * (used + 1) > slots.size()) grow();
  size_t i = home(entry);
  for (;; i = (i + 1) & (slots.size() - 1)) {
    Slot& s = slots[i];
    if (!(s.flags & kUsed)) break;
    if (!same_key(s, entry)) continue;
    // A duplicate key replaces the stored wire only if it comes earlier in search order; used
    // stays unchanged.
    if (before(entry, s)) s = entry;
    return;
  }
  slots[i] = entry;
  ++used;
}

// Generated list before user list, then by position.
bool IoWireIndex::before(const Slot& a, const Slot& b) {
  const bool a_user = a.flags & kUserList;
  const bool b_user = b.flags & kUserList;
  // A generated-list wire at index 5 comes before a user-list wire at index 0.
  return a_user != b_user ? !a_user : a.index < b.index;
}

const IoWireIndex::ModuleIndex& IoWireIndex::catch_up(const ModelArena& arena, const ModuleIdent& module) {
  const Module& m = arena.get_module(module);
  const size_t pos = module.ident_base.arena_handle.index;
  // Resized to the arena's module count so any module's store position is a valid index.
  if (modules_.size() < arena.modules.size()) modules_.resize(arena.modules.size());
  ModuleIndex& done = modules_[pos];
  const size_t kind = static_cast<size_t>(HwComponentType::IoWire);
  // count is the stored resume point for that list (internal or user). It advances as wires are
  // indexed, so each wire is indexed once.
  auto index_list = [&](const std::vector<HcpIdent>& list, uint8_t list_flag, size_t& count) {
    for (; count < list.size(); ++count) {
      const HcpIdent& id = list[count];
      const IoWire& w = arena.io_wires.get(id.ident_base.arena_handle, id.ident_base.global_id);
      // A wire without an origin gets src 0 and kind Reg, but it never enters the table; it is
      // only compared by position.
      const Slot entry{w.actual_src_signal_i ? w.actual_src_signal_i->ident_base.arena_handle.index : 0,
                       static_cast<uint32_t>(count),
                       w.actual_src_signal_i ? w.actual_src_signal_i->hw_type : HwComponentType::Reg,
                       static_cast<uint8_t>(list_flag | kUsed | (w.is_input ? kInput : 0) |
                                            (w.actual_src_signal_i ? kHasSrc : 0))};
      if (w.actual_src_signal_i) {
        done.note(entry);
        continue;
      }
      // unsourced[1] is for inputs and unsourced[0] for outputs; each keeps the originless wire
      // that is earliest in search order.
      Slot& first = done.unsourced[w.is_input ? 1 : 0];
      if (!(first.flags & kUsed) || before(entry, first)) first = entry;
    }
  };
  index_list(m.internal_hcps[kind], 0, done.internal);
  index_list(m.user_hcps[kind], kUserList, done.user);
  return done;
}

std::optional<HcpIdent> IoWireIndex::find_reusable_io_wire(const ModelArena& arena, const ModuleIdent& module,
                                                            const HcpIdent& actual_src, bool is_input) {
  const ModuleIndex& index = catch_up(arena, module);
  // The probe key has index 0 and no list flag; same_key ignores both.
  const Slot key{actual_src.ident_base.arena_handle.index, 0, actual_src.hw_type,
                 static_cast<uint8_t>((is_input ? kInput : 0) | kHasSrc)};
  const Slot* match = index.find(key);
  const Slot& unsourced = index.unsourced[is_input ? 1 : 0];
  // Aborts when an originless wire of this direction comes before the match, or when there is no
  // match at all, just as a front-to-back scan would reach it first.
  if ((unsourced.flags & kUsed) && (match == nullptr || before(unsourced, *match)))
    abort_model("IoWire: actual_src_signal_i is None");
  if (match == nullptr) return std::nullopt;
  const Module& m = arena.get_module(module);
  const size_t kind = static_cast<size_t>(HwComponentType::IoWire);
  // The list flag picks the user or generated list, and index picks the entry within it.
  return ((match->flags & kUserList) ? m.user_hcps : m.internal_hcps)[kind][match->index];
}

HcpIdent make_routing_io_wire(ModelArena& arena, const ModuleIdent& module, bool is_input, std::string_view name_part,
                              int32_t width, const std::optional<HcpIdent>& actual_src,
                              const std::optional<HcpIdent>& agent_src) {
  // Makes the module current so the new wire is stamped into it. The stack pop after insertion is
  // paired with this call, and an empty stack aborts.
  arena.track_module_at_com_init(module);
  IoWire wire = IoWire::new_opt_src(false, cat("IO_", is_input ? "IN" : "OUT", '_', name_part), is_input, width,
                                    actual_src, agent_src, arena);
  const HcpIdent id = arena.insert_hcp(arena.io_wires, std::move(wire));
  if (arena.module_trace_stack.empty()) abort_model("module trace stack is empty");
  arena.module_trace_stack.pop_back();
  return id;
}


}  // namespace velquin
