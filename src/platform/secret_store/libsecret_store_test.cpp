/*
 * Checks the store against a real keyring, with secret-tool as a second client that reads back
 * what the store wrote or plants what it must reject.
 */
#include "velka/secret_store/libsecret_store.h"

#include <gtest/gtest.h>

#include "testing/keyring_item.h"

namespace velka {
namespace {

class LibsecretStoreTest : public ::testing::Test {
 protected:
  testing::KeyringItem item{"test-account"};
  // One time budget, counted from construction, shared by all the store's calls in a test.
  LibsecretStore store{std::chrono::seconds(20)};

  void SetUp() override { testing::require_keyring_session(); }
};

TEST_F(LibsecretStoreTest, TellsAMissingItemFromACreatedOne) {
  EXPECT_EQ(store.read(item.service(), "test-account"), std::nullopt);
  store.create(item.service(), "test-account", "test item", "secret caf\xc3\xa9");
  EXPECT_EQ(store.read(item.service(), "test-account"), "secret caf\xc3\xa9");
  EXPECT_EQ(item.lookup(), "secret caf\xc3\xa9") << "not visible to other Secret Service clients";
  // Only the account differs, so both attributes must take part in the match.
  EXPECT_EQ(store.read(item.service(), "other-account"), std::nullopt);
}

TEST_F(LibsecretStoreTest, ASecretThatIsNotTextIsAFailureNotAMissingItem) {
  // The byte 0xff never occurs in UTF-8, so the read finds the item but fails validation.
  item.store("\xff\xfe");
  try {
    store.read(item.service(), "test-account");
    FAIL() << "no failure";
  } catch (const SecretStoreError& e) {
    EXPECT_STREQ(e.what(), "Secret Service: the stored secret is not UTF-8 text");
  }
}

}  // namespace
}  // namespace velka
