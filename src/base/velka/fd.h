#pragma once

#include <string_view>

namespace velka {

// Owns one file descriptor; closes it when it goes away.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now, so that a failing close can be reported: false with errno set.
  bool close();

 private:
  int fd_;
};

// Writes all of `data` to `fd` (a file, pipe or socket), retrying after
// interruptions and short writes; a socket's closed peer is a failure, not a
// SIGPIPE. False with errno set when a write fails.
bool write_all(int fd, std::string_view data);

}  // namespace velka
