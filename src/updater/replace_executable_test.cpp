/*
 * Runs the replacement on real files in a temporary folder and checks both the target and the
 * number of entries beside it, so a leftover temporary file would show up. The case of a read-only
 * folder runs in a forked child, which sends its error text back through a pipe for the parent to
 * compare.
 */
#include "velka/updater/replace_executable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "../auth_storage/testing/temp_dir.h"

namespace velka::updater {
namespace {

using velka::testing::read_file;
using velka::testing::TempDir;
using velka::testing::write_file;

// The span borrows the string's memory; a temporary built from a literal lives until the end of
// the full expression, which covers the call it is passed to.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::size_t entries_in(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(ReplaceExecutable, ReplacesTheFileKeepingItsModeAndLeavesNothingBeside) {
  TempDir dir;
  const auto target = dir.path() / "velka-chat";
  write_file(target, "old");
  ::chmod(target.c_str(), 0751);
  struct stat before {};
  ::stat(target.c_str(), &before);

  replace_executable(target, bytes("new contents"));

  EXPECT_EQ(read_file(target), "new contents");
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, 0751u);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file, so the running process keeps the old one";
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(ReplaceExecutable, FailsClearlyInAFolderItCannotWriteAndChangesNothing) {
  // The outer folder is opened to 0755 so that the child can still reach the inner one after
  // changing its user.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const auto folder = dir.path() / "installed";
  std::filesystem::create_directories(folder);
  const auto target = folder / "velka-chat";
  write_file(target, "old");
  ::chmod(folder.c_str(), 0555);

  // Root writes anywhere: the attempt runs as an unprivileged user in a child.
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // A run that is not root keeps its own user, since the 0555 folder already refuses it.
    if (::geteuid() == 0 && ::setuid(65534) != 0) _exit(2);
    std::string message = "no failure";
    try {
      replace_executable(target, bytes("new"));
    } catch (const InstallError& e) {
      message = e.what();
    }
    (void)!::write(channel[1], message.data(), message.size());
    // _exit skips destructors and exit handlers, so the child's copy of `dir` is not torn down
    // while the parent still uses the folder.
    _exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[512];
  // Reading ends when no write end is left open, which is why the parent closes its own copy
  // first.
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), 0755);

  EXPECT_EQ(message, "cannot install the update: the folder " + folder.string() +
                         " is not writable (the application may be installed by the system's package manager)");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(entries_in(folder), 1u);
}

TEST(ReplaceExecutable, FailsWhenTheTargetIsMissing) {
  TempDir dir;
  // The failure comes from the stat of the target, before a temporary file is created.
  EXPECT_THROW(replace_executable(dir.path() / "velka-chat", bytes("new")), InstallError);
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

}  // namespace
}  // namespace velka::updater
