#pragma once
// The one exception type for violated model rules. Every abort carries the
// exact message the user sees; the Python binding turns it into its abort type.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace velquin {

class ModelAbort : public std::runtime_error {
 public:
  explicit ModelAbort(const std::string& msg) : std::runtime_error(msg) {}
};

namespace detail {
inline void cat_one(std::string& out, std::string_view s) { out.append(s); }
inline void cat_one(std::string& out, const char* s) { out.append(s); }
inline void cat_one(std::string& out, const std::string& s) { out.append(s); }
inline void cat_one(std::string& out, char c) { out.push_back(c); }
inline void cat_one(std::string& out, bool b) { out.append(b ? "true" : "false"); }
template <class T>
  requires std::is_integral_v<T>
inline void cat_one(std::string& out, T v) {
  out.append(std::to_string(v));
}
}  // namespace detail

// Concatenates strings and integers; the engine's only text formatter.
template <class... Args>
std::string cat(const Args&... args) {
  std::string out;
  (detail::cat_one(out, args), ...);
  return out;
}

[[noreturn]] void abort_model(const std::string& msg);

// An equality assertion failed: the message, then the two values, left first.
[[noreturn]] void abort_eq(std::string_view msg, std::string_view left, std::string_view right);

}  // namespace velquin
