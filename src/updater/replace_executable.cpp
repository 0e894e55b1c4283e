/*
 * Swaps a file's contents by writing a sibling temporary file and renaming it over the target, so
 * the target's path leads to either the whole old file or the whole new one. The order matters:
 * the target's mode is read first, then the sibling is created, written, flushed and closed, the
 * caller's hook runs, and the rename and a flush of the folder come last. An exception before the
 * rename unwinds through the destructor that deletes the sibling.
 */
#include "velka/updater/replace_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velka::updater {
namespace {

std::string failure(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The new file until it has been renamed over the target.
class PendingFile {
 public:
  explicit PendingFile(const std::filesystem::path& target) : path_(target) {
    // The sibling shares the target's folder, which keeps the rename within one directory; rename
    // cannot move a file between filesystems.
    path_ += ".update-XXXXXX";
    std::string pattern = path_.string();
    // mkstemp writes the chosen name into the buffer, hence the mutable copy that is stored back
    // into path_ on success.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM || error == EROFS) {
        throw InstallError("cannot install the update: the folder " + target.parent_path().string() +
                           " is not writable (the application may be installed by the system's package manager)");
      }
      throw InstallError(
          failure("cannot install the update: cannot create a file in " + target.parent_path().string(), error));
    }
    path_ = pattern;
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(path_.c_str());
  }

  void write(std::span<const std::uint8_t> contents, mode_t mode) {
    while (!contents.empty()) {
      const ssize_t written = ::write(fd_, contents.data(), contents.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) throw InstallError(failure("cannot install the update: writing the new file failed", errno));
      contents = contents.subspan(static_cast<std::size_t>(written));
    }
    // mkstemp creates the file readable and writable by its owner only, and fchmod is not subject
    // to the umask.
    if (::fchmod(fd_, mode) != 0) throw InstallError(failure("cannot install the update: chmod failed", errno));
    if (::fsync(fd_) != 0)
      throw InstallError(failure("cannot install the update: flushing the new file failed", errno));
    const int fd = fd_;
    // Cleared before the close so that the destructor does not close the same descriptor number
    // again if this throws.
    fd_ = -1;
    if (::close(fd) != 0) throw InstallError(failure("cannot install the update: closing the new file failed", errno));
  }

  void rename_over(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      throw InstallError(failure("cannot install the update: replacing " + target.string() + " failed", errno));
    }
    renamed_ = true;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool renamed_ = false;
};

void sync_directory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened by now, so a folder that cannot be opened is not reported as a
  // failed install.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void replace_executable(const std::filesystem::path& target, std::span<const std::uint8_t> contents,
                        const std::function<void()>& before_replacing) {
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) {
    throw InstallError(failure("cannot install the update: " + target.string(), errno));
  }
  PendingFile file(target);
  file.write(contents, current.st_mode & 07777);
  // An exception from the hook still leaves the target as it was.
  if (before_replacing) before_replacing();
  file.rename_over(target);
  sync_directory(target.parent_path());
}

}  // namespace velka::updater
