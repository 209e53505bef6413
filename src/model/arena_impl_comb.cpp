/*
 * Builds ready-made combinational circuits on the model arena: an any-of reduction, a population
 * count made as a sum of widened terms, rotations and a two-way multiplexer. They are made from
 * expressions, constant values, wires and zero-cycle flow blocks. Each generator first checks its
 * operands with slice_misfit or cond_misfit and puts any message in its outcome before it creates
 * anything. Operand ranges come from range_of, so a missing slice reads the whole signal. Results
 * with many terms are reduced by fold_balanced into a pairwise tree of two-operand expressions.
 */
#include "model/arena_impl_comb.hpp"

#include <algorithm>
#include <bit>

#include "model/flow_block/common/flow_block.hpp"

namespace velquin {
namespace {

// The bits of the largest sum of `n` terms of `f` bits: n * (2^f - 1).
int32_t bits_of_max_sum(uint64_t n, int32_t f) {
  // For n = 3, f = 2: bn = 2, low = 1, and 1 << 2 = 4 >= 3 keeps the top bit, so 4 bits hold 9.
  // With f = 1, 2 < 3 drops it, so 2 bits hold 3. A power of two has low = 0 and always drops it:
  // n = 4, f = 2 gives 4 bits for 12.
  const int32_t bn = static_cast<int32_t>(std::bit_width(n));
  // n * 2^f has bn + f bits; subtracting n loses the top bit exactly when
  // the bits of n below its top bit, shifted up by f, are below n.
  const uint64_t low = n - (uint64_t{1} << (bn - 1));
  // The 128-bit shift keeps low << f from overflowing for f up to 63. For f of 64 or more the
  // answer is known without shifting, since low is at least 1 and n is below 2^64.
  const bool keeps_top = low != 0 && (f >= 64 || (static_cast<unsigned __int128>(low) << f) >= n);
  return bn + f - (keeps_top ? 0 : 1);
}

// Smallest k with 2^k >= n, so for n = 5, bit_width(4) = 3. Zero and one both give 0.
int32_t ceil_log2(uint64_t n) { return n <= 1 ? 0 : static_cast<int32_t>(std::bit_width(n - 1)); }

}  // namespace

// With no slice the range is [0, width); a passed slice is resolved by or_whole against the
// signal's width.
Slice ModelArena::range_of(const HcpIdent& sig, const std::optional<Slice>& slice) const {
  const int32_t width = hcp_width_of(sig);
  return slice ? slice->or_whole(width) : Slice{0, width};
}

std::optional<std::string> ModelArena::slice_misfit(const HcpIdent& sig, const std::optional<Slice>& slice) const {
  const int32_t width = hcp_width_of(sig);
  // Only a valid slice that ends past the signal's width is reported; an invalid slice passes here
  // and is read later through range_of.
  if (slice && slice->is_valid() && slice->stop > width)
    return cat("slice ", slice->debug_text(), " does not fit signal of width ", width);
  return std::nullopt;
}

std::optional<std::string> ModelArena::cond_misfit(const HcpIdent& cond, const std::optional<Slice>& cond_slice) const {
  int32_t width = hcp_width_of(cond);
  if (cond_slice && cond_slice->is_valid()) {
    if (cond_slice->stop > width)
      return cat("cond slice ", cond_slice->debug_text(), " does not fit cond variable of width ", width);
    // Once sliced, the width that must be 1 is the slice's size, so a wide cond variable is
    // accepted when it is cut down to one bit.
    width = cond_slice->size();
  }
  if (width != 1) return cat("cond must be 1-bit, got ", width, " (slice the cond variable down to one bit)");
  return std::nullopt;
}

// Combines adjacent pairs level by level and carries an odd last item up unchanged, so five items
// give levels of 5, 3, 2, then 1. Every inner node is named name_t. Each item's slice applies to
// its own operand, and new nodes carry no slice. A single item comes back as its bare signal, and
// its slice is dropped.
HcpIdent ModelArena::fold_balanced(std::string_view name, const std::vector<SliceTerm>& items, LogicOp op) {
  if (items.empty()) abort_model("fold_balanced: no item to fold");
  const std::string node_name = cat(name, "_t");
  std::vector<SliceTerm> level = items;
  std::vector<SliceTerm> next;
  while (level.size() > 1) {
    next.clear();
    for (size_t i = 0; i + 1 < level.size(); i += 2)
      next.push_back({make_expression(true, node_name, op, level[i].sig, level[i + 1].sig, level[i].slice,
                                      level[i + 1].slice),
                      std::nullopt});
    if (level.size() % 2 == 1) next.push_back(level.back());
    std::swap(level, next);
  }
  return level.front().sig;
}

GenOutcome ModelArena::gen_any_of(std::string_view name, const std::vector<SliceTerm>& terms) {
  for (const SliceTerm& t : terms)
    if (auto e = slice_misfit(t.sig, t.slice)) return {std::nullopt, e};
  // The slice checks above run first, so a lone term is still validated; with nothing to build,
  // the outcome holds neither a signal nor an error.
  if (terms.size() == 1) return {};
  // No terms give a one-bit constant of value 0, which leaves any later OR unchanged.
  if (terms.empty()) return {make_val(true, name, 1, 0), std::nullopt};
  // Each term is read over its range: an invalid slice is the whole signal.
  std::vector<SliceTerm> ranged;
  ranged.reserve(terms.size());
  for (const SliceTerm& t : terms) ranged.push_back({t.sig, range_of(t.sig, t.slice)});
  return {fold_balanced(name, ranged, LogicOp::LogicalOr), std::nullopt};
}

GenOutcome ModelArena::gen_sum_cnt(std::string_view name, const std::vector<SliceTerm>& bits,
                                   std::optional<int32_t> width) {
  if (bits.empty()) return {std::nullopt, "sum_cnt of no signals has no width — pass at least one"};
  if (width && *width < 1) return {std::nullopt, cat("sum_cnt needs a width >= 1, got ", *width)};
  for (const SliceTerm& t : bits)
    if (auto e = slice_misfit(t.sig, t.slice)) return {std::nullopt, e};
  int32_t e = 0;
  // e is the widest term range; f lifts it to at least 1 so the widening and width arithmetic
  // never work on zero bits.
  for (const SliceTerm& t : bits) e = std::max(e, range_of(t.sig, t.slice).size());
  const int32_t f = std::max(e, 1);
  const uint64_t n = bits.size();
  // Without a given width, the result gets exactly the bits of n * (2^f - 1). When the term width
  // is above 100, it uses f + ceil_log2(n), which is never fewer bits. For example, three one-bit
  // terms give bits_of_max_sum(3, 1) = 2, enough for a count of 3.
  const int32_t w = width ? *width : e <= 100 ? bits_of_max_sum(n, f) : f + ceil_log2(n);
  const std::string ext_name = cat(name, "_ext");
  std::vector<SliceTerm> extended;
  extended.reserve(bits.size());
  // Each term is extended from its range to w bits before any add, so every node of the ArithPlus
  // tree works at the result width.
  for (const SliceTerm& t : bits)
    extended.push_back(
        {make_expression_constant(true, ext_name, LogicOp::ExtendBit, t.sig, w, range_of(t.sig, t.slice)),
         std::nullopt});
  return {fold_balanced(name, extended, LogicOp::ArithPlus), std::nullopt};
}

GenOutcome ModelArena::gen_rotate(RotateDir dir, std::string_view name, const HcpIdent& sig,
                                  const std::optional<Slice>& slice, int64_t amount, std::optional<int32_t> width) {
  const std::string_view what = dir == RotateDir::Left ? "rotate_left" : "rotate_right";
  if (auto e = slice_misfit(sig, slice)) return {std::nullopt, e};
  const Slice range = range_of(sig, slice);
  const int32_t d = range.size();
  int32_t h = d;
  if (width) {
    if (*width < 1) return {std::nullopt, cat(what, " needs a width >= 1, got ", *width)};
    // A width may narrow the rotation to the low bits of the range but never widen it.
    if (*width > d)
      return {std::nullopt, cat(what, " width ", *width, " exceeds the signal's ", d,
                                " bits — a rotate is only a rotate over bits that are there")};
    h = *width;
  } else if (d < 1) {
    return {std::nullopt, cat(what, " needs a signal of at least 1 bit, got ", d)};
  }
  // Non-negative residues; a right rotation by n is a left one by h - n, with
  // no negation of the amount (the most negative amount has none).
  const int64_t left = ((amount % h) + h) % h;
  const int64_t k = dir == RotateDir::Left ? left : (h - left) % h;
  // A rotation by a multiple of h leaves every bit in place, so nothing is made and the outcome is
  // empty.
  if (k == 0) return {};
  // With a width below the range's, the rotation is over its low h bits.
  const Slice low{range.start, range.start + h};
  const int32_t whole = hcp_width_of(sig);
  const std::string c_name = cat(name, "_c");
  // Both shift amounts are constants as wide as the whole signal, and k + (h - k) = h.
  const HcpIdent by_k = make_val(true, c_name, whole, static_cast<uint64_t>(k));
  const HcpIdent by_rest = make_val(true, c_name, whole, static_cast<uint64_t>(h - k));
  const HcpIdent shl = make_expression(true, cat(name, "_shl"), LogicOp::BitwiseShl, sig, by_k, low, std::nullopt);
  const HcpIdent shr =
      make_expression(true, cat(name, "_shr"), LogicOp::BitwiseShr, sig, by_rest, low, std::nullopt);
  // The h-bit slice shifted left by k, ORed with itself shifted right by h - k, puts bit i at (i +
  // k) mod h. For h = 4 and k = 1, bit 3 moves to bit 0.
  return {make_expression(true, name, LogicOp::BitwiseOr, shl, shr, std::nullopt, std::nullopt), std::nullopt};
}

MuxOutcome ModelArena::gen_mux(std::string_view name, const HcpIdent& cond, const std::optional<Slice>& cond_slice,
                               const SliceTerm& if_true, const SliceTerm& if_false, std::optional<int32_t> width) {
  MuxOutcome out;
  // Checks run on the cond, then the true branch, then the false branch; the first message found
  // is returned and the later checks are skipped.
  out.error = cond_misfit(cond, cond_slice);
  if (!out.error) out.error = slice_misfit(if_true.sig, if_true.slice);
  if (!out.error) out.error = slice_misfit(if_false.sig, if_false.slice);
  if (out.error) return out;
  const Slice t = range_of(if_true.sig, if_true.slice);
  const Slice f = range_of(if_false.sig, if_false.slice);
  // Without a width, the wire takes the true branch's range size, and the false branch is assigned
  // into the same w bits.
  const int32_t w = width ? *width : t.size();
  if (w < 1) {
    out.error = cat("mux needs a width >= 1, got ", w);
    return out;
  }
  const HcpIdent wire = make_wire(true, name, w);
  out.wire = wire;
  // The branches are a zero-cycle if/else chain, placed like any other block.
  const FlowBlockIdent zif = make_flow_block_zif(cat(name, "_zif"), cond, cond_slice);
  // The assignment generated between initialize and finalize is what goes into the branch; the
  // zelse is made only after the zif has been finalized and checked.
  initialize_flow_block(zif);
  out.true_report = gen_basic_assign(wire, if_true.sig, Slice{0, w}, t.start, t.stop);
  finalize_flow_block(zif, false);
  // A failing check returns at once, with the wire and true report already set and no else branch
  // built.
  if ((out.error = check_flow_block_prefinalize(zif))) return out;
  const FlowBlockIdent zelse = make_flow_block_zelse(cat(name, "_zelse"));
  initialize_flow_block(zelse);
  out.false_report = gen_basic_assign(wire, if_false.sig, Slice{0, w}, f.start, f.stop);
  finalize_flow_block(zelse, false);
  out.error = check_flow_block_prefinalize(zelse);
  return out;
}

}  // namespace velquin
