/*
 * Holds the parts of Fd that close or hand over a descriptor, and the loop that writes a buffer
 * out in full.
 */
#include "velka/fd.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace velka {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (valid()) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  if (valid()) ::close(fd_);
}

int Fd::release() { return std::exchange(fd_, -1); }

// The member is already -1 when the system call runs, so the destructor does not close the number
// again, even after a failure.
bool Fd::close() { return ::close(release()) == 0; }

bool write_all(int fd, std::string_view data) {
  struct stat info {};
  const bool socket = ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  while (!data.empty()) {
    const ssize_t written =
        socket ? ::send(fd, data.data(), data.size(), MSG_NOSIGNAL) : ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace velka
