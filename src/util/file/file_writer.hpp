#pragma once
// Buffered text sink of one output file. Text is collected in memory and
// handed to the file in large pieces; every failure of the file system aborts
// with the owner's context and the path, so a short or failed write is never
// reported as success. The last piece and the close are an explicit, checked
// `finish`. A writer without a file only collects text, for a module rendered
// on one thread and written to its file on another.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace velquin {

// A run of blanks, written as one piece (indentation).
struct Blanks {
  int count;
};

class FileWriter {
 public:
  // Creates or truncates `path` (permission bits 0666 before the umask).
  // Failures abort with "{context} — cannot open {path}: {error}".
  FileWriter(std::string_view context, std::string path);
  // Collects text in memory; nothing is ever written.
  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  // Writes what is left and closes, without reporting: only reached
  // unfinished when an abort unwinds.
  ~FileWriter();

  // Appends every piece (texts and integers) in order.
  template <class... Pieces>
  void write(const Pieces&... pieces) {
    (put(pieces), ...);
    if (fd_ >= 0 && buf_.size() >= kFlushThreshold) flush();
  }

  // Exchanges the collected text with `text`, keeping both buffers'
  // capacity: a rendered module is handed over without a copy.
  void swap_text(std::string& text) { buf_.swap(text); }

  // Hands the collected text to the file now; failures abort with
  // "{context} — cannot write {path}: {error}".
  void flush();
  // Hands over what is left and closes the file; failures abort like flush.
  void finish();

 private:
  // Pieces of 64 KiB keep the number of system calls low on large designs.
  static constexpr size_t kFlushThreshold = 64 * 1024;

  void put(std::string_view s) { buf_.append(s); }
  void put(const std::string& s) { buf_.append(s); }
  void put(const char* s) { buf_.append(s); }
  void put(char c) { buf_.push_back(c); }
  void put(Blanks b) { buf_.append(static_cast<size_t>(b.count), ' '); }
  // A piece of text that appends itself.
  template <class T>
    requires requires(const T& piece, std::string& out) { piece.append_to(out); }
  void put(const T& piece) {
    piece.append_to(buf_);
  }
  template <class T>
    requires std::is_integral_v<T>
  void put(T v) {
    char tmp[24];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, res.ptr);
  }

  [[noreturn]] void fail(std::string_view what, int err);

  std::string context_;
  std::string path_;
  std::string buf_;
  int fd_ = -1;
};

}  // namespace velquin
