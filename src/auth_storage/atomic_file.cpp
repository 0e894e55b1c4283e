#include "velka/auth_storage/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velka {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that a failing close can be reported.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string error_text(const char* action, const std::filesystem::path& path, int error) {
  return std::string("failed to ") + action + " " + path.string() + ": " + std::strerror(error);
}

void sync_directory(const std::filesystem::path& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

std::optional<std::string> replace_file_atomically(const std::filesystem::path& path, std::string_view text) {
  // One fixed name: a temporary file left by a crash is taken over next time.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return error_text("remove", temporary, errno);

  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return error_text("create", temporary, errno);
  ::fchmod(fd.get(), 0600);  // the umask may have narrowed it; a failure here is harmless

  const auto fail = [&](const char* action, const std::filesystem::path& subject) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return error_text(action, subject, error);
  };
  if (!write_all(fd.get(), text)) return fail("write", temporary);
  if (::fsync(fd.get()) != 0) return fail("flush", temporary);
  if (!fd.close()) return fail("close", temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("replace", path);
  sync_directory(path.parent_path());
  return std::nullopt;
}

}  // namespace velka
