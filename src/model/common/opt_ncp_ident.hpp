#pragma once
// An optional node identifier the size of the identifier itself: absence is
// a node kind no node has, so every node's trigger set stays small. Reads
// like std::optional<NcpIdent>.

#include <optional>

#include "model/common/identifier.hpp"

namespace velquin {

class OptNcpIdent {
 public:
  OptNcpIdent() { v_.node_type = kNone; }
  OptNcpIdent(std::nullopt_t) : OptNcpIdent() {}
  OptNcpIdent(const NcpIdent& v) : v_(v) {}
  OptNcpIdent(const std::optional<NcpIdent>& v) : OptNcpIdent() {
    if (v) v_ = *v;
  }

  bool has_value() const { return v_.node_type != kNone; }
  explicit operator bool() const { return has_value(); }
  const NcpIdent& operator*() const { return v_; }
  const NcpIdent* operator->() const { return &v_; }
  operator std::optional<NcpIdent>() const { return has_value() ? std::optional<NcpIdent>(v_) : std::nullopt; }

  friend bool operator==(const OptNcpIdent& a, const OptNcpIdent& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.v_ == b.v_);
  }
  friend bool operator==(const OptNcpIdent& a, const NcpIdent& b) { return a.has_value() && a.v_ == b; }
  friend bool operator==(const OptNcpIdent& a, const std::optional<NcpIdent>& b) { return a == OptNcpIdent(b); }

 private:
  static constexpr NodeType kNone = static_cast<NodeType>(0xFF);
  NcpIdent v_;
};

}  // namespace velquin
