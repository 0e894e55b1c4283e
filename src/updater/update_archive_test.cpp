/*
 * Feeds archives built in memory to the extractor and checks the contents it returns or the error
 * it throws. The cases centre on block arithmetic, exact name matching and input that ends too
 * early.
 */
#include "velka/updater/update_archive.h"

#include <gtest/gtest.h>

#include "testing/tar_gz.h"

namespace velka::updater {
namespace {

using testing::gzip;
using testing::tar;
using testing::tar_gz;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(UpdateArchive, FindsTheExecutableAmongOtherEntries) {
  // 70000 is not a multiple of 512, so the next header is found only if the padding is skipped
  // correctly.
  const std::string big(70000, 'x');
  // The leading ./ has to be ignored for the match, while the longer .sig name must not count as
  // one.
  const auto archive = tar_gz({{"README", big}, {"./velka-chat", "#!new binary"}, {"velka-chat.sig", "no"}});
  EXPECT_EQ(text(extract_file_from_tar_gz(archive, "velka-chat")), "#!new binary");
}

TEST(UpdateArchive, ReadsAnEmptyFileAndOneOfExactlyOneBlock) {
  EXPECT_EQ(text(extract_file_from_tar_gz(tar_gz({{"velka-chat", ""}}), "velka-chat")), "");
  // Contents of exactly one block carry no padding, so the end marker follows them directly.
  const std::string block(512, 'b');
  EXPECT_EQ(text(extract_file_from_tar_gz(tar_gz({{"velka-chat", block}}), "velka-chat")), block);
}

TEST(UpdateArchive, RefusesArchivesWithoutTheExecutable) {
  // The shortened tar keeps its header and only 512 of the 4000 bytes that the header announces,
  // inside a gzip stream that is itself complete.
  const struct {
    const char* name;
    std::vector<std::uint8_t> archive;
  } cases[] = {
      {"other files only", tar_gz({{"bin/velka-chat", "nested"}, {"velka", "x"}})},
      {"not gzip", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}},
      {"gzip cut short",
       [] {
         auto bytes = tar_gz({{"velka-chat", std::string(4000, 'z')}});
         bytes.resize(bytes.size() / 2);
         return bytes;
       }()},
      {"tar cut short", gzip(tar({{"velka-chat", std::string(4000, 'z')}}).substr(0, 1024))},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(extract_file_from_tar_gz(c.archive, "velka-chat"), ArchiveError) << c.name;
  }
}

TEST(UpdateArchive, SkipsADirectoryOfTheSameName) {
  // The directory entry has size 0 and so no data blocks; the header of the real file comes right
  // after it.
  auto with_directory = testing::tar_header("velka-chat", 0, '5') + tar({{"velka-chat", "file"}});
  EXPECT_EQ(text(extract_file_from_tar_gz(gzip(with_directory), "velka-chat")), "file");
}

}  // namespace
}  // namespace velka::updater
