/*
 * Replaces a file so that a reader finds either the old contents or the complete new ones. The
 * text goes to a temporary file beside the target, is flushed, and then takes over the target's
 * name through a rename. A failure up to and including the rename removes the temporary file and
 * leaves the target as it was.
 */
#include "velka/auth_storage/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "velka/fd.h"

namespace velka {
namespace {

Error error_text(const char* action, const std::filesystem::path& path, int error) {
  return Error{std::string("failed to ") + action + " " + path.string() + ": " + std::strerror(error)};
}

// Makes the rename itself durable. Errors are ignored because the new file is already in place by
// then.
void sync_directory(const std::filesystem::path& directory) {
  Fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

Result<> replace_file_atomically(const std::filesystem::path& path, std::string_view text) {
  // One fixed name: a temporary file left by a crash is taken over next time.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return error_text("remove", temporary, errno);

  // O_EXCL insists on a new file, which is why a leftover has to be unlinked first.
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return error_text("create", temporary, errno);
  ::fchmod(fd.get(), 0600);  // the umask may have narrowed it; a failure here is harmless

  const auto fail = [&](const char* action, const std::filesystem::path& subject) {
    // Saved first, because the unlink can overwrite errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    return error_text(action, subject, error);
  };
  if (!write_all(fd.get(), text)) return fail("write", temporary);
  // Flushed before the rename, or a power loss could leave the final name on incomplete data.
  if (::fsync(fd.get()) != 0) return fail("flush", temporary);
  if (!fd.close()) return fail("close", temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("replace", path);
  sync_directory(path.parent_path());
  return {};
}

}  // namespace velka
