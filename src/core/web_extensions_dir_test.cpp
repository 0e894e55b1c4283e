/*
 * Builds small folder trees under a temporary root and checks which folder the lookup returns for
 * an executable path in each.
 */
#include "velka/web_extensions_dir.h"

#include <gtest/gtest.h>

#include <vector>

#include "../auth_storage/testing/temp_dir.h"

namespace velka {
namespace {

using velka::testing::TempDir;

TEST(WebExtensionsDirTest, FindsTheFolderOfABuildTreeOrOfAnInstall) {
  struct Case {
    const char* name;
    std::vector<const char*> folders;  // made under the case's root
    const char* executable;
    std::optional<const char*> found;
  };
  // The last row makes usr/lib/velka-chat without web-extensions inside, so the parent folder
  // alone must not count as a find.
  const Case cases[] = {
      {"build tree", {"build/web-extensions"}, "build/velka-chat", "build/web-extensions"},
      {"installed",
       {"usr/bin", "usr/lib/velka-chat/web-extensions"},
       "usr/bin/velka-chat",
       "usr/lib/velka-chat/web-extensions"},
      {"a build tree's folder comes first",
       {"bin/web-extensions", "lib/velka-chat/web-extensions"},
       "bin/velka-chat",
       "bin/web-extensions"},
      {"neither", {"usr/bin", "usr/lib/velka-chat"}, "usr/bin/velka-chat", std::nullopt},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    // Only folders are made, not the executable itself: the lookup takes the path apart and does
    // not need the file to exist.
    for (const char* folder : c.folders) std::filesystem::create_directories(dir.path() / folder);
    const auto found = find_web_extensions_dir(dir.path() / c.executable);
    if (c.found)
      EXPECT_EQ(found, dir.path() / *c.found) << c.name;
    else
      EXPECT_EQ(found, std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace velka
