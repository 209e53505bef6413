/*
 * Merges batches of assignment descriptors into per-destination groups and turns each group into
 * one event in the arena. Each insert_asms call builds a Batch over its descriptors, offers each
 * existing group at most one joinable descriptor of the group's destination, then opens a new
 * group for each descriptor left over. gen_assign_metas later emits one grouped AssignMeta per
 * group, in pool order. A descriptor joins a group only when its event is joinable with the
 * group's lead, its first present event, and the grouped event copies the lead's priority and
 * clock settings.
 */
#include "model/hw_component/common/assign_meta_pool.hpp"

#include "model/model_arena.hpp"

namespace velquin {
namespace {

// One incoming descriptor, as far as a pool reads it.
struct Incoming {
  HcpIdent des;
  UpdateEventIdent ue;
  bool taken = false;
};

// One batch, indexed by destination: the descriptors of each destination in
// program order, each taken at most once.
class Batch {
 public:
  // Aborts on the first descriptor without an event. work_ keeps input order, and each
  // destination's list holds indices into it, so take_joinable and for_each_left both see program
  // order.
  explicit Batch(std::span<const AssignMeta> metas) {
    work_.reserve(metas.size());
    for (const AssignMeta& m : metas) {
      if (!m.ue) abort_model("AssignMeta has no update event");
      by_des_[m.des].items.push_back(static_cast<uint32_t>(work_.size()));
      work_.push_back({m.des, *m.ue});
    }
  }

  // Destinations of the batch, each once.
  template <class F>
  void for_each_des(F&& f) const {
    for (const auto& [des, list] : by_des_) f(des);
  }

  // Takes the first untaken descriptor for `des` whose event may join a group
  // led by `lead`, and returns its event.
  std::optional<UpdateEventIdent> take_joinable(const ModelArena& arena, const HcpIdent& des,
                                                const UpdateEventIdent* lead) {
    auto it = by_des_.find(des);
    if (it == by_des_.end()) return std::nullopt;
    DesList& list = it->second;
    while (list.first_untaken < list.items.size() && work_[list.items[list.first_untaken]].taken) ++list.first_untaken;
    for (size_t k = list.first_untaken; k < list.items.size(); ++k) {
      Incoming& in = work_[list.items[k]];
      if (in.taken) continue;
      // With no lead, any untaken descriptor joins. Otherwise a non-joinable descriptor is passed
      // over but stays available for a later group of the same destination or for a new group.
      if (lead != nullptr && !arena.get_ue_common(in.ue).is_joinable(arena.get_ue_common(*lead))) continue;
      in.taken = true;
      return in.ue;
    }
    return std::nullopt;
  }

  // The descriptors no group took, in program order.
  template <class F>
  void for_each_left(F&& f) const {
    for (const Incoming& in : work_)
      if (!in.taken) f(in);
  }

 private:
  struct DesList {
    std::vector<uint32_t> items;
    size_t first_untaken = 0;  // every item before it is taken
  };
  std::vector<Incoming> work_;
  std::unordered_map<HcpIdent, DesList> by_des_;
};

// Returns a pointer into `events`, so it must be used before the vector grows; nullptr when every
// entry is absent.
const UpdateEventIdent* first_present(const std::vector<std::optional<UpdateEventIdent>>& events) {
  for (const auto& e : events)
    if (e) return &*e;
  return nullptr;
}

// The common part of a grouped event: that of its first present member, or
// the neutral one without any.
UeCommon grouped_common(const ModelArena& arena, const UpdateEventIdent* lead, UeType type) {
  // Fields other than the three copied below, sub_priority included, keep the values of a default
  // UeCommon.
  UeCommon c;
  if (lead != nullptr) {
    const UeCommon& l = arena.get_ue_common(*lead);
    c.priority = l.priority;
    c.clk_mode = l.clk_mode;
    c.clk_src_i = l.clk_src_i;
  }
  c.ue_type = type;
  return c;
}

AssignMeta grouped_meta(const HcpIdent& des, const UpdateEventIdent& ue) {
  // There is no pending precondition, and ue and base_ue both name the group event, so a later
  // wrapping condition leaves base_ue on the group.
  return AssignMeta{des, std::nullopt, ue, ue, ClockMode::ClkUnused};
}

template <class Rec>
UpdateEventIdent insert_event(ArenaGroup<Rec>& store, Rec rec) {
  // The identifier is copied before the record is moved into the store, and only this copy
  // receives the handle the store returns.
  UpdateEventIdent id = rec.ident;
  id.ident_base.arena_handle = store.insert(std::move(rec));
  return id;
}

}  // namespace

void AssignMetaGrpPool::insert_asms(ModelArena& arena, std::span<const AssignMeta> metas) {
  Batch batch(metas);
  // Groups of different destinations never compete for a descriptor, so
  // visiting each destination's groups in pool order gives what one walk
  // over the whole pool would.
  batch.for_each_des([&](const HcpIdent& des) {
    auto it = groups_of_des.find(des);
    if (it == groups_of_des.end()) return;
    // Each group takes at most one descriptor per batch. Example: with one group for x and a batch
    // assigning x twice, the group takes the first joinable descriptor and the second opens a new
    // group.
    for (uint32_t gi : it->second) {
      AssignMetaGrpGroup& g = groups[gi];
      if (g.update_events.empty()) abort_model("update_events must be initialised before try_push_event");
      if (auto ue = batch.take_joinable(arena, g.des, &g.update_events.front())) g.update_events.push_back(*ue);
    }
  });
  // Leftovers open groups in program order and are registered under their destination, so the next
  // batch visits them.
  batch.for_each_left([&](const Incoming& in) {
    groups_of_des[in.des].push_back(static_cast<uint32_t>(groups.size()));
    groups.push_back({in.des, {in.ue}});
  });
}

std::vector<AssignMeta> AssignMetaGrpPool::gen_assign_metas(ModelArena& arena) const {
  std::vector<AssignMeta> out;
  for (const AssignMetaGrpGroup& g : groups) {
    if (g.update_events.empty()) abort_model("update_events must have at least one entry (first_ue from construction)");
    UeGrp grp;
    grp.ident = UpdateEventIdent::make(UeType::Grp);
    // The group's first event leads, as it did when descriptors joined.
    grp.common = grouped_common(arena, &g.update_events.front(), UeType::Grp);
    grp.update_events = g.update_events;
    out.push_back(grouped_meta(g.des, insert_event(arena.ue_grps, std::move(grp))));
  }
  return out;
}

void AssignMetaIfPool::insert_asms(ModelArena& arena, const std::optional<HcpIdent>& cond_rel, const HcpIdent& cond_abs,
                                   std::span<const AssignMeta> metas) {
  Batch batch(metas);
  // Every existing group gets one slot per branch, absent when the branch has nothing joinable for
  // its destination, so slot i of each group belongs to the i-th branch since the group opened.
  for (AssignMetaIfGroup& g : groups) {
    if (g.cond_rel_vecs.size() != g.update_events.size()) abort_model("the number of cond and ue should match");
    g.update_events.push_back(batch.take_joinable(arena, g.des, first_present(g.update_events)));
    // An else appends no condition, leaving cond_rel_vecs one shorter; the size check above then
    // aborts any branch inserted after it.
    if (cond_rel) g.cond_rel_vecs.push_back(cond_rel);
    g.cond_abs_vecs.push_back(cond_abs);
  }
  // A group opened in a later branch has that branch's active condition as its first condition.
  // Example: if c1: x<=a, elif c2: y<=b, else: x<=d gives x the branches (c1, a), (c2, none),
  // (else, d), and gives y the branches (second branch's active condition, b), (else, none).
  batch.for_each_left([&](const Incoming& in) { groups.push_back({in.des, {cond_abs}, {cond_abs}, {in.ue}}); });
}

std::vector<AssignMeta> AssignMetaIfPool::gen_assign_metas(ModelArena& arena) const {
  std::vector<AssignMeta> out;
  for (const AssignMetaIfGroup& g : groups) {
    const size_t n_ue = g.update_events.size();
    const size_t n_cond = g.cond_rel_vecs.size();
    // Equal lengths mean there is no else; one more event means the last event is the else branch,
    // added below with no condition.
    if (n_ue != n_cond && n_ue != n_cond + 1)
      abort_model(cat("update_events length (", n_ue, ") must equal cond_rel_vecs length (", n_cond,
                      ") or be exactly 1 more (else branch)"));
    UeCond cond;
    cond.ident = UpdateEventIdent::make(UeType::Cond);
    cond.common = grouped_common(arena, first_present(g.update_events), UeType::Cond);
    for (size_t i = 0; i < n_ue; ++i)
      cond.add_branch(i < n_cond ? g.cond_rel_vecs[i] : std::nullopt, g.update_events[i]);
    out.push_back(grouped_meta(g.des, insert_event(arena.ue_conds, std::move(cond))));
  }
  return out;
}

void AssignMetaSwitchPool::insert_asms(ModelArena& arena, const HcpIdent& selector, int32_t match_val,
                                       std::span<const AssignMeta> metas) {
  Batch batch(metas);
  for (AssignMetaSwitchGroup& g : groups) {
    if (g.match_vals.size() != g.update_events.size()) abort_model("match_vals and update_events length must match");
    // As in the if pool, each group gets one slot per case, absent where the case has nothing
    // joinable. An existing group keeps the selector it was opened with.
    g.update_events.push_back(batch.take_joinable(arena, g.des, first_present(g.update_events)));
    g.match_vals.push_back(match_val);
  }
  batch.for_each_left([&](const Incoming& in) { groups.push_back({in.des, selector, {match_val}, {in.ue}}); });
}

std::vector<AssignMeta> AssignMetaSwitchPool::gen_assign_metas(ModelArena& arena) const {
  std::vector<AssignMeta> out;
  for (const AssignMetaSwitchGroup& g : groups) {
    if (g.match_vals.size() != g.update_events.size())
      abort_model(cat("match_vals length (", g.match_vals.size(), ") must equal update_events length (",
                      g.update_events.size(), ")"));
    UeSwitch sw;
    sw.ident = UpdateEventIdent::make(UeType::Switch);
    sw.selector = g.selector;
    sw.common = grouped_common(arena, first_present(g.update_events), UeType::Switch);
    sw.match_vals = g.match_vals;
    sw.update_events = g.update_events;
    out.push_back(grouped_meta(g.des, insert_event(arena.ue_switches, std::move(sw))));
  }
  return out;
}

}  // namespace velquin
