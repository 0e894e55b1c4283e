/*
 * Runs unrunnable_reason() over a table of small files made in a temporary directory, then over
 * the directory itself and the test's own binary. A refusal must hold both its reason and the path
 * concerned.
 */
#include "velka/running_executable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../auth_storage/testing/temp_dir.h"

namespace velka {
namespace {

using velka::testing::TempDir;
using velka::testing::write_file;

TEST(RunningExecutableTest, TellsWhyAFileCannotBeStartedBeforeAnyExec) {
  const TempDir dir;
  struct Case {
    const char* name;
    std::string contents;  // empty: no file at all
    mode_t mode;
    std::optional<std::string> reason_contains;
  };
  // The ELF magic is four bytes long, so a file of `\x7f` alone reads short and matches nothing.
  const Case cases[] = {
      {"missing", "", 0755, "No such file"},
      {"not executable", "\177ELF...", 0644, "is not executable"},
      {"text with execute bits", "not a program\n", 0755, "is not a program"},
      {"too short for a header", "\x7f", 0755, "is not a program"},
      {"an ELF file", "\177ELF\x02\x01\x01", 0755, std::nullopt},
      {"a script", "#!/bin/sh\nexit 0\n", 0700, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = dir.path() / c.name;
    if (!c.contents.empty()) {
      write_file(path, c.contents);
      // chmod() sets exactly this mode, whatever umask the file was created under.
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    const auto reason = unrunnable_reason(path);
    if (!c.reason_contains) {
      EXPECT_EQ(reason, std::nullopt) << c.name;
      continue;
    }
    ASSERT_TRUE(reason) << c.name;
    EXPECT_NE(reason->find(*c.reason_contains), std::string::npos) << c.name << ": " << *reason;
    EXPECT_NE(reason->find(path.string()), std::string::npos) << c.name << ": " << *reason;
  }
  // A directory usually passes the execute check, so the exact text shows that the file type is
  // tested first.
  EXPECT_EQ(unrunnable_reason(dir.path()), dir.path().string() + " is not a regular file");
  EXPECT_EQ(unrunnable_reason(running_executable_path()), std::nullopt);
}

}  // namespace
}  // namespace velka
