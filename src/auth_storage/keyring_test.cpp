// The store against the desktop's real keyring (gnome-keyring in the test
// session), with the key item handled from outside through secret-tool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "testing/keyring_item.h"
#include "testing/login_collection.h"
#include "testing/temp_dir.h"
#include "velka/auth_storage/base64.h"
#include "velka/auth_storage/init_auth_storage.h"
#include "velka/auth_storage/store_key.h"
#include "velka/secret_store/libsecret_store.h"

namespace velka {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Opens the store as the app does, against a live keyring, and changes the key item from outside
// between starts. Both the item and the directory last for the whole test, so calling start again
// acts as a restart.
class KeyringTest : public ::testing::Test {
 protected:
  testing::KeyringItem item{kStoreKeyAccount};
  testing::TempDir dir;
  std::vector<std::string> log;

  void SetUp() override { testing::require_keyring_session(); }

  // Starts the store the way the app does: a fresh time budget each start.
  std::shared_ptr<AuthStorage> start() {
    LibsecretStore secrets(kStoreKeyLookupDeadline);
    // The secret store is needed just for fetching the key and is gone when this returns; the auth
    // store keeps the key itself.
    return open_auth_storage(secrets, item.service(), dir.path() / item.service(),
                             [this](const std::string& line) { log.push_back(line); });
  }
  StoredValue entry(const std::string& key) const {
    return parse_store_file(testing::read_file(dir.path() / item.service() / "supabase-auth.json"))
        .entries.value()
        .at(key);
  }
};

TEST_F(KeyringTest, SealsUnderAKeyItCreatesInTheKeyringAndReadsBackAfterARestart) {
  const std::string session = R"({"access_token":"a","refresh_token":"r","user":{"email":"ユーザー@example.com"}})";
  auto storage = start();
  EXPECT_THAT(log, IsEmpty());
  const auto secret = item.lookup();
  ASSERT_TRUE(secret.has_value()) << "no key item was created";
  // 32 key bytes encode to (32 + 2) / 3 * 4 = 44 characters.
  EXPECT_EQ(secret->size(), 44u);
  EXPECT_EQ(decode_base64(*secret).size(), 32u);

  storage->set("sb-session", session);
  const std::string first_box = entry("sb-session").value;
  storage->set("sb-session", session);
  const std::string second_box = entry("sb-session").value;
  // Sealing the same text twice must give different boxes, so equal values cannot be recognised in
  // the file.
  EXPECT_NE(first_box, second_box);
  EXPECT_TRUE(entry("sb-session").encrypted);
  EXPECT_EQ(storage->get("sb-session"), session);

  storage->set("sb-empty", "");
  // An empty text still takes 28 bytes once sealed.
  EXPECT_EQ(decode_base64(entry("sb-empty").value).size(), 28u);

  auto restarted = start();
  EXPECT_EQ(restarted->get("sb-session"), session);
  EXPECT_EQ(restarted->get("sb-empty"), "");
  // The second start must find the existing key. A new one would make the entries sealed before it
  // unreadable.
  EXPECT_EQ(item.lookup(), secret) << "the key item was replaced";
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(KeyringTest, ABadStoredSecretMeansPlaintextAndIsNeverReplaced) {
  // Three different stages fail: decoding (9 is not a multiple of four), the length of the decoded
  // key (16 bytes, not 32), and reading the secret as text.
  const std::pair<std::string, std::string> secrets_and_reasons[] = {
      {"not a key", "invalid base64 length 9"},
      {encode_base64(std::string(16, 'k')), "stored key has invalid length"},
      {"\xff\xfe", "Secret Service: the stored secret is not UTF-8 text"},
  };
  for (const auto& [secret, reason] : secrets_and_reasons) {
    item.store(secret);
    log.clear();
    auto storage = start();
    EXPECT_THAT(log, ElementsAre("[auth-storage] encryption unavailable, falling back to plaintext: " + reason));
    storage->set("sb-session", "plain");
    EXPECT_EQ(entry("sb-session"), (StoredValue{false, "plain"}));
    // The bad secret stays in place even after a write in plaintext mode.
    EXPECT_EQ(item.lookup(), secret);
  }
}

TEST_F(KeyringTest, EntriesWrittenInPlaintextModeStayReadableOnceAKeyExists) {
  item.store("not a key");
  start()->set("sb-code-verifier", "verifier");
  // With the unusable item gone, the next start finds no secret and creates a proper key.
  item.clear();

  auto storage = start();
  EXPECT_TRUE(item.lookup().has_value());
  EXPECT_EQ(storage->get("sb-code-verifier"), "verifier");
  // Setting the same text again is what seals it; reading left it in plain form.
  storage->set("sb-code-verifier", "verifier");
  EXPECT_TRUE(entry("sb-code-verifier").encrypted);
  EXPECT_EQ(start()->get("sb-code-verifier"), "verifier");
}

TEST_F(KeyringTest, AKeyReplacedInTheKeyringLeavesSealedEntriesUnreadableButInPlace) {
  start()->set("sb-session", "session");
  const StoredValue sealed = entry("sb-session");
  // A valid key of the right length, so the start succeeds and the mismatch shows when the entry
  // is opened.
  item.store(encode_base64(std::string(32, 'r')));

  log.clear();
  auto storage = start();
  EXPECT_EQ(storage->get("sb-session"), std::nullopt);
  EXPECT_THAT(log, ElementsAre("[auth-storage] failed to decrypt session"));
  // The entry is still there unchanged, so it could be read again if the earlier key came back.
  EXPECT_EQ(entry("sb-session"), sealed);
}

TEST_F(KeyringTest, ALockedKeyringAsksToUnlockAndNeverGetsASecondKey) {
  start()->set("sb-session", "session");
  const auto key = item.lookup();
  testing::LoginCollection login;
  login.lock();

  // Declined: plaintext for this run, saying why; the key item is left alone.
  log.clear();
  // The start waits for the unlock prompt, so it runs on another thread while this one answers.
  // The log is read after get() on the future, when that thread has finished writing to it.
  auto declined = std::async(std::launch::async, [this] { return start(); });
  testing::answer_unlock_prompt(std::nullopt, [&] { return declined.wait_for(0s) == std::future_status::ready; });
  // The session is sealed and this run has no key, so it reads as null. That adds no log line,
  // which is why one line is expected below.
  EXPECT_EQ(declined.get()->get("sb-session"), std::nullopt);
  EXPECT_THAT(log, ElementsAre("[auth-storage] encryption unavailable, falling back to plaintext: Secret Service: "
                               "the keyring stayed locked"));
  EXPECT_TRUE(login.locked());

  // Unlocked at the next start's prompt: the earlier session opens again.
  log.clear();
  auto unlocked = std::async(std::launch::async, [this] { return start(); });
  testing::answer_unlock_prompt(testing::LoginCollection::keyring_password(),
                                [&] { return unlocked.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(unlocked.get()->get("sb-session"), "session");
  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(item.count(), 1) << "a second key item was created";
  // The same key item is still in use, which is why the session from before the lock could be
  // opened.
  EXPECT_EQ(item.lookup(), key);
}

}  // namespace
}  // namespace velka
