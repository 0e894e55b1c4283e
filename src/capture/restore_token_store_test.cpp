/*
 * Takes RestoreTokenFile through save, replace, load and clear on a real file, in a temporary
 * folder made afresh for the test and deleted after it.
 */
#include "velka/capture/restore_token_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velka::capture {
namespace {

namespace fs = std::filesystem;

class RestoreTokenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "restore-token-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so it needs a writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(RestoreTokenFileTest, KeepsTheTokenForTheOwnerOnlyAndForgetsIt) {
  // "app" does not exist yet; the first save has to make it.
  RestoreTokenFile file(folder_ / "app" / "screen-cast-token");
  EXPECT_EQ(file.load(), std::nullopt);
  file.save("first");
  file.save("second");
  // A second object proves the token comes from disk.
  EXPECT_EQ(RestoreTokenFile(folder_ / "app" / "screen-cast-token").load(), "second");
  struct stat info {};
  ASSERT_EQ(stat((folder_ / "app" / "screen-cast-token").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  file.clear();
  EXPECT_EQ(file.load(), std::nullopt);
}

}  // namespace
}  // namespace velka::capture
