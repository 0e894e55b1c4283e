/*
 * Tests the auth store against real files in a temporary directory. The fixture opens stores on
 * one shared path, so opening a second one stands for a restart: it has an empty cache and sees
 * just what reached the disk. Log lines are collected in the fixture, which lets the tests tell a
 * silent null from a reported one. The cases cover key and size limits, both storage modes,
 * unreadable files and entries, file permissions and failed writes.
 */
#include "velka/auth_storage/auth_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <memory>

#include "testing/temp_dir.h"
#include "velka/auth_storage/base64.h"

namespace velka {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

const SealingKey kKey(std::string(32, 'a'));
const SealingKey kOtherKey(std::string(32, 'b'));

// Swaps the first character for another one in the Base64 alphabet. The text still decodes, so the
// failure comes from opening the box and not from Base64.
std::string damaged(std::string box) {
  box[0] = box[0] == 'A' ? 'B' : 'A';
  return box;
}

class AuthStorageTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path path = dir.path() / "config" / "app.test" / "supabase-auth.json";
  std::vector<std::string> log;

  std::unique_ptr<AuthStorage> open(std::optional<SealingKey> key) {
    return std::make_unique<AuthStorage>(std::move(key), path,
                                         [this](const std::string& line) { log.push_back(line); });
  }
  std::string file() const { return testing::read_file(path); }
  // Throws if the file does not parse, which fails the test that asked for the entries.
  StoreEntries entries() const { return parse_store_file(file()).entries.value(); }
};

// Gives the error text, or nothing if the operation succeeded. Exceptions of other types pass
// through and fail the test.
std::optional<std::string> failure_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const AuthStorageError& e) {
    return e.what();
  }
  return std::nullopt;
}

TEST_F(AuthStorageTest, EveryCommandChecksTheKeyBeforeTouchingTheStore) {
  // 127 two-byte characters are 254 bytes, which with the three-byte prefix makes 257, one over
  // the limit. A count of characters would let this key through.
  std::string accented;
  for (int i = 0; i < 127; ++i) accented += "\xc3\xa9";
  const std::pair<std::string, bool> keys[] = {
      {"sb", false},
      {"sb-", true},
      {"sb-" + std::string(253, 'k'), true},
      {"sb-" + std::string(254, 'k'), false},
      {"sb-" + accented, false},  // 130 characters, 257 bytes
      {"SB-session", false},
      {"Sb-session", false},
      {"sb_session", false},
      {"sb.session", false},
  };
  const std::pair<const char*, std::function<void(AuthStorage&, const std::string&)>> commands[] = {
      {"get", [](AuthStorage& s, const std::string& key) { s.get(key); }},
      {"set", [](AuthStorage& s, const std::string& key) { s.set(key, "v"); }},
      {"remove", [](AuthStorage& s, const std::string& key) { s.remove(key); }},
  };
  auto storage = open(kKey);
  // All refused keys go first: an accepted set or remove would create the directory whose absence
  // is checked below.
  for (const auto& [name, run] : commands) {
    for (const auto& [key, accepted] : keys) {
      if (accepted) continue;
      EXPECT_EQ(failure_of([&] { run(*storage, key); }), "Invalid Supabase auth storage key.") << name << " " << key;
    }
  }
  EXPECT_FALSE(fs::exists(path.parent_path())) << "a refused command wrote";

  for (const auto& [name, run] : commands) {
    for (const auto& [key, accepted] : keys) {
      if (accepted) {
        EXPECT_EQ(failure_of([&] { run(*storage, key); }), std::nullopt) << name << " " << key;
      }
    }
  }
}

TEST_F(AuthStorageTest, ValuesUpToOneMebibyteAreStoredAndLargerOnesRefused) {
  auto storage = open(kKey);
  const std::string largest(1'048'576, 'v');
  storage->set("sb-session", largest);
  EXPECT_EQ(storage->get("sb-session"), largest);

  const std::string before = file();
  // Both are 1,048,577 bytes. The second has exactly 1,048,576 characters, so it is refused only
  // if bytes are counted.
  for (const std::string& too_large :
       {std::string(1'048'577, 'v'), std::string(524'288, 'x') + "\xc3\xa9" + std::string(524'287, 'x')}) {
    EXPECT_EQ(failure_of([&] { storage->set("sb-session", too_large); }), "Auth session is too large.");
  }
  EXPECT_EQ(storage->get("sb-session"), largest);
  // A refused value must change neither the cache nor the file.
  EXPECT_EQ(file(), before);
}

TEST_F(AuthStorageTest, AFreshInstallWritesNothingUntilTheFirstChange) {
  auto storage = open(kKey);
  EXPECT_EQ(storage->get("sb-session"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "config"));

  // Removing a key that is not there still writes, and the result is an empty object.
  storage->remove("sb-session");
  EXPECT_EQ(file(), "{}");
}

TEST_F(AuthStorageTest, WritesSealedEntriesInTheFileFormat) {
  open(kKey)->set("sb-session", "{\"access_token\":\"t\"}");
  EXPECT_THAT(file(), MatchesRegex(R"(\{"sb-session":\{"encrypted":true,"value":"[A-Za-z0-9+/]+=*"\}\})"));
  // Opening the stored box with the key directly shows that the file holds the sealed text itself,
  // with no further wrapping.
  EXPECT_EQ(kKey.open(entries().at("sb-session").value), "{\"access_token\":\"t\"}");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AuthStorageTest, PlaintextModeWritesTextThatAKeyedStoreStillReadsAndThenSeals) {
  auto plaintext = open(std::nullopt);
  plaintext->set("sb-session", "token \"1\"");
  EXPECT_EQ(plaintext->get("sb-session"), "token \"1\"");
  EXPECT_EQ(file(), R"({"sb-session":{"encrypted":false,"value":"token \"1\""}})");

  // Opened after the plaintext write, so it reads that entry from the file. The entry is sealed
  // when it is next set, not when it is read.
  auto keyed = open(kKey);
  EXPECT_EQ(keyed->get("sb-session"), "token \"1\"");
  keyed->set("sb-session", "token 2");
  EXPECT_TRUE(entries().at("sb-session").encrypted);

  EXPECT_EQ(open(std::nullopt)->get("sb-session"), std::nullopt) << "sealed entry in plaintext mode";
  // A sealed entry met without a key gives null and no log line, unlike one that fails to open.
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(AuthStorageTest, AnEntryThatCannotBeOpenedReadsAsNullIsLoggedAndStays) {
  const std::pair<const char*, std::string> boxes[] = {
      {"sealed under another key", kOtherKey.seal("session")},
      {"damaged", damaged(kKey.seal("session"))},
      {"too short", encode_base64(std::string(27, 'x'))},
      {"not UTF-8 inside", kKey.seal("\xff\xfe")},
  };
  for (const auto& [name, box] : boxes) {
    const std::string text = serialize_store_file({{"sb-session", {true, box}}});
    testing::write_file(path, text);
    log.clear();
    // A new store for each box, since an open one would go on answering from its cache.
    EXPECT_EQ(open(kKey)->get("sb-session"), std::nullopt) << name;
    EXPECT_THAT(log, ElementsAre("[auth-storage] failed to decrypt session")) << name;
    EXPECT_EQ(file(), text) << name;
  }
}

TEST_F(AuthStorageTest, AnUnreadableFileIsAnEmptyStoreMovedAsideBeforeTheNextSetReplacesIt) {
  // The second entry is well formed, but the first lacks its flag. One bad entry makes the whole
  // file unreadable, so the good one is not served either.
  const std::string invalid = R"({"sb-a":{"value":"x"},"sb-b":{"encrypted":false,"value":"y"}})";
  testing::write_file(path, invalid);
  auto storage = open(kKey);
  EXPECT_EQ(storage->get("sb-b"), std::nullopt);
  storage->set("sb-c", "z");
  const auto stored = entries();
  // The new file holds the new entry alone; nothing is salvaged from the old one.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(kKey.open(stored.at("sb-c").value), "z");

  ASSERT_THAT(log,
              ElementsAre(MatchesRegex("\\[auth-storage\\] store file unreadable, starting empty: an entry is "
                                       "not .*; moved aside to supabase-auth\\.json\\.unreadable-[0-9]{8}T[0-9]{6}Z")));
  // The log line ends with the new file name, so the text after the last space is the name to look
  // for beside the store.
  const fs::path aside = path.parent_path() / log[0].substr(log[0].rfind(' ') + 1);
  EXPECT_EQ(testing::read_file(aside), invalid) << "the unreadable file is lost";
}

TEST_F(AuthStorageTest, AFifoAtThePathIsUnreadableNotAWaitForAWriter) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto storage = open(kKey);
  EXPECT_EQ(storage->get("sb-a"), std::nullopt);  // would block for good on a blocking open
  EXPECT_THAT(log, ElementsAre(StartsWith("[auth-storage] store file unreadable, starting empty: not a regular file; "
                                          "moved aside to supabase-auth.json.unreadable-")));
  // With the FIFO moved away, the write creates a regular file that a new store can read.
  storage->set("sb-a", "1");
  EXPECT_EQ(open(kKey)->get("sb-a"), "1");
}

TEST_F(AuthStorageTest, EveryWriteLeavesTheFileOwnerOnly) {
  auto storage = open(kKey);
  storage->set("sb-a", "1");
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  // Widened on purpose. The next write puts a new file in place, so the wide mode does not carry
  // over.
  fs::permissions(path, fs::perms::all);
  storage->set("sb-a", "2");
  EXPECT_EQ(fs::status(path).permissions(), owner_only);
  fs::permissions(path, fs::perms::all);
  storage->remove("sb-a");
  EXPECT_EQ(fs::status(path).permissions(), owner_only);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) names.push_back(entry.path().filename());
  // A single name also shows that no temporary file was left behind.
  EXPECT_THAT(names, ElementsAre("supabase-auth.json"));
}

TEST_F(AuthStorageTest, ADirectoryThatCannotBeCreatedFailsTheWriteButKeepsTheChangeInMemory) {
  // A regular file where the parent directory should be makes creating the directories fail.
  testing::write_file(dir.path() / "config", "a file where the directory belongs");
  auto storage = open(kKey);
  const auto error = failure_of([&] { storage->set("sb-session", "v"); });
  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, StartsWith("failed to create directory " + path.parent_path().string() + ": "));
  EXPECT_EQ(storage->get("sb-session"), "v");
  // The key does not exist, yet the removal fails too, because it still tries to write the file.
  EXPECT_TRUE(failure_of([&] { storage->remove("sb-other"); }).has_value());
}

// A write that fails half-way (here: the file size limit, like a full disk)
// must leave the stored session as it was.
TEST_F(AuthStorageTest, AWriteThatFailsHalfWayKeepsTheOldFile) {
  auto storage = open(kKey);
  storage->set("sb-session", "old");
  const std::string before = file();

  rlimit original{};
  getrlimit(RLIMIT_FSIZE, &original);
  // Going over the limit raises SIGXFSZ, which would end the process. When it is ignored, the
  // write fails with an error instead.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = original;
  // The sealed 10,000 bytes are far above 64, so the write cannot complete.
  limited.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &limited);
  const auto error = failure_of([&] { storage->set("sb-session", std::string(10'000, 'n')); });
  // Restored before the assertions, so that the limit does not affect other writes by the test
  // process.
  setrlimit(RLIMIT_FSIZE, &original);
  std::signal(SIGXFSZ, previous_handler);

  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, HasSubstr("File too large"));
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  EXPECT_EQ(storage->get("sb-session"), std::string(10'000, 'n'));

  // A write for another key saves the whole cache, so the value that failed to reach the disk
  // earlier is stored now.
  storage->set("sb-other", "x");
  EXPECT_EQ(open(kKey)->get("sb-session"), std::string(10'000, 'n'));
}

}  // namespace
}  // namespace velka
