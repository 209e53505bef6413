/*
 * Raises Python warnings from C++. warn passes one message string to warnings.warn. The two
 * helpers build the text for a width-adapted assignment or for a list of skipped names and hand it
 * to warn. Each helper returns early when there is nothing to report.
 */
#include "applications/py/warn_py.hpp"

#include "applications/py/py_ref.hpp"

namespace velquin::py {

void warn(std::string_view text) {
  // The warnings module is imported on every call. A failure in the import, the string conversion
  // or the call goes through check and stops the warning.
  PyRef warnings = check(PyImport_ImportModule("warnings"));
  PyRef msg = check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  PyRef name = check(PyUnicode_FromString("warn"));
  check(PyObject_CallMethodOneArg(warnings.get(), name.get(), msg.get()));
}

void warn_asm_resize(const AsmReport& r, std::string_view des_name) {
  if (r.resize == ResizeKind::Exact) return;
  // Only two resize kinds remain after the exact case: zero extension, or dropping the high bits.
  const std::string msg =
      r.resize == ResizeKind::ZeroExtended
          ? cat("assignment source (", r.src_bits, " bits) is narrower than destination '", des_name, "' (",
                r.des_bits, " bits); zero-extended (unsigned) to fit")
          : cat("assignment source (", r.src_bits, " bits) is wider than destination '", des_name, "' (", r.des_bits,
                " bits); MSBs dropped to fit");
  warn(msg);
}

void warn_skipped(std::string_view what, const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string list;
  // The separator is added only once the list is non-empty, so the names a and b give "a", "b".
  for (const std::string& n : names) list += cat(list.empty() ? "" : ", ", "\"", n, "\"");
  warn(cat(what, ": [", list, "]"));
}

}  // namespace velquin::py
