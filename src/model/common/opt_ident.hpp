#pragma once
// An optional identifier the size of the identifier itself: absence is a
// kind value no identifier has, so records full of optional references stay
// small. Reads like std::optional<T>.

#include <optional>
#include <utility>

#include "model/common/identifier.hpp"

namespace velquin {

inline HwComponentType& kind_field(HcpIdent& v) { return v.hw_type; }
inline HwComponentType kind_field(const HcpIdent& v) { return v.hw_type; }
inline NodeType& kind_field(NcpIdent& v) { return v.node_type; }
inline NodeType kind_field(const NcpIdent& v) { return v.node_type; }
inline UeType& kind_field(UpdateEventIdent& v) { return v.ue_type; }
inline UeType kind_field(const UpdateEventIdent& v) { return v.ue_type; }

template <class T>
class OptIdent;

// Equal, and in the same store slot: what an interned value that is looked
// up by handle must match (identifier equality leaves the handle out).
template <class T>
bool same_slot(const OptIdent<T>& a, const OptIdent<T>& b) {
  return a == b && (!a.has_value() || a->ident_base.arena_handle == b->ident_base.arena_handle);
}

template <class T>
class OptIdent {
  using Kind = decltype(kind_field(std::declval<const T&>()));
  static constexpr Kind kNone = static_cast<Kind>(0xFF);

 public:
  OptIdent() { kind_field(v_) = kNone; }
  OptIdent(std::nullopt_t) : OptIdent() {}
  OptIdent(const T& v) : v_(v) {}
  OptIdent(const std::optional<T>& v) : OptIdent() {
    if (v) v_ = *v;
  }

  bool has_value() const { return kind_field(v_) != kNone; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return v_; }
  T& operator*() { return v_; }
  const T* operator->() const { return &v_; }
  operator std::optional<T>() const { return has_value() ? std::optional<T>(v_) : std::nullopt; }
  void reset() { *this = OptIdent(); }

  friend bool operator==(const OptIdent& a, const OptIdent& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.v_ == b.v_);
  }
  friend bool operator==(const OptIdent& a, const T& b) { return a.has_value() && a.v_ == b; }
  friend bool operator==(const OptIdent& a, const std::optional<T>& b) { return a == OptIdent(b); }
  friend bool operator==(const OptIdent& a, std::nullopt_t) { return !a.has_value(); }

 private:
  T v_;
};

using OptNcpIdent = OptIdent<NcpIdent>;
using OptHcpIdent = OptIdent<HcpIdent>;
using OptUeIdent = OptIdent<UpdateEventIdent>;

}  // namespace velquin
