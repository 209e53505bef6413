#include "util/file/file_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/abort.hpp"

namespace velquin {

FileWriter::FileWriter(std::string_view context, std::string path) : context_(context), path_(std::move(path)) {
  do {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail("open", errno);
  buf_.reserve(kFlushThreshold + 4096);
}

FileWriter::~FileWriter() {
  if (fd_ < 0) return;
  // An abort unwound past this file: keep the text already written, without
  // reporting (the abort that got us here is the error the caller sees).
  size_t done = 0;
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd_);
}

void FileWriter::fail(std::string_view what, int err) {
  abort_model(cat(context_, " — cannot ", what, " ", path_, ": ", std::strerror(err)));
}

void FileWriter::flush() {
  size_t done = 0;
  while (done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // What went out stays out: the destructor's last try writes only the rest.
      const int err = errno;
      buf_.erase(0, done);
      fail("write", err);
    }
    done += static_cast<size_t>(n);
  }
  buf_.clear();
}

void FileWriter::finish() {
  flush();
  int fd = fd_;
  fd_ = -1;
  // A failed close may report a write the kernel could not complete.
  if (::close(fd) != 0) fail("write", errno);
}

}  // namespace velquin
