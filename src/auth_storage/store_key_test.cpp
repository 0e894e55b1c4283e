/*
 * Runs obtain_store_key against a fake store whose items and failures are set by hand, and checks
 * both the outcome and what is left in the store.
 */
#include "velka/auth_storage/store_key.h"

#include <gtest/gtest.h>

#include "testing/fake_secret_store.h"
#include "velka/auth_storage/base64.h"

namespace velka {
namespace {

using testing::FakeSecretStore;

const std::pair<std::string, std::string> kItem{"app.test", "auth-storage-key"};

TEST(StoreKey, CreatesAMissingItemWithABase64OfThirtyTwoRandomBytes) {
  FakeSecretStore secrets;
  const auto outcome = obtain_store_key(secrets, "app.test");
  ASSERT_TRUE(outcome.key.has_value()) << outcome.fallback_reason;
  const std::string secret = secrets.items.at(kItem);
  // 32 bytes make 44 Base64 characters: the first 30 give 40, and the last 2 give one padded group
  // of 4.
  EXPECT_EQ(secret.size(), 44u);
  // The created item is the key in use: a later start opens what this one seals.
  const auto again = obtain_store_key(secrets, "app.test");
  EXPECT_EQ(again.key->open(outcome.key->seal("session")), "session");
  // Still one after two calls, so the second read the item instead of creating another.
  EXPECT_EQ(secrets.creates, 1);

  // A second empty store has to get a different key, which rules out a fixed one.
  FakeSecretStore other;
  obtain_store_key(other, "app.test");
  EXPECT_NE(other.items.at(kItem), secret);
}

TEST(StoreKey, FallsBackWithTheReasonAndNeverReplacesABadSecret) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::optional<std::string> read_failure;
    std::optional<std::string> create_failure;
    std::string reason;
  };
  // "not base64!" has 11 characters, which is no multiple of 4. The 16-byte key decodes well and
  // fails only on its length.
  const Case cases[] = {
      {"not Base64", "not base64!", {}, {}, "invalid base64 length 11"},
      {"wrong length", encode_base64(std::string(16, 'k')), {}, {}, "stored key has invalid length"},
      {"read failed", {}, "keyring is locked", {}, "keyring is locked"},
      {"create refused", {}, {}, "no default collection", "no default collection"},
  };
  for (const auto& c : cases) {
    FakeSecretStore secrets;
    if (c.stored) secrets.items[kItem] = *c.stored;
    secrets.read_failure = c.read_failure;
    secrets.create_failure = c.create_failure;

    const auto outcome = obtain_store_key(secrets, "app.test");
    EXPECT_FALSE(outcome.key.has_value()) << c.name;
    EXPECT_EQ(outcome.fallback_reason, c.reason) << c.name;
    // Creation is tried only where the read succeeds and finds nothing; a failed read must not
    // lead to a new key.
    EXPECT_EQ(secrets.creates, c.create_failure ? 1 : 0) << c.name;
    if (c.stored) {
      EXPECT_EQ(secrets.items.at(kItem), *c.stored) << c.name;
    }
  }
}

}  // namespace
}  // namespace velka
