/*
 * Drives the auth store commands through a real registry and a fake host, checking the replies a
 * caller would see. The fixture registers the commands and places a store with a fixed key in the
 * host's state. Cases then go through one helper that turns the callback reply into a return
 * value, except the last, which uses a host that has no store.
 */
#include "velka/auth_storage/auth_storage_commands.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "velka/auth_storage/auth_storage.h"
#include "velka/testing/fake_command_host.h"

namespace velka {
namespace {

using Host = testing::FakeCommandHost;

class AuthStorageCommandsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Host host;
  // The two callbacks do nothing, as these tests look at replies alone.
  CommandRegistry registry{[](auto) {}, [](auto) {}};

  void SetUp() override {
    register_auth_storage_commands(registry);
    host.app_state.manage(
        std::make_shared<AuthStorage>(SealingKey(std::string(32, 'k')), dir.path() / "supabase-auth.json"));
  }

  // Relies on the reply arriving before invoke returns, because the callback writes to a local
  // variable. If no reply comes, the preset failure is returned and the caller's expectations
  // fail.
  CommandOutcome call(const std::string& name, const Json& args) {
    CommandOutcome outcome = CommandOutcome::failure("no reply");
    registry.invoke(name, args, host, [&](CommandOutcome reply) { outcome = std::move(reply); });
    return outcome;
  }
};

TEST_F(AuthStorageCommandsTest, ReplyWithTheStoredTextOrNull) {
  EXPECT_EQ(call("auth_storage_get", {{"key", "sb-session"}}).value, nullptr);
  EXPECT_EQ(call("auth_storage_set", {{"key", "sb-session"}, {"value", "token"}}).value, nullptr);
  EXPECT_EQ(call("auth_storage_get", {{"key", "sb-session"}}).value, "token");
  // An empty value is a stored value, so reading it back must give an empty string and not null.
  EXPECT_EQ(call("auth_storage_set", {{"key", "sb-empty"}, {"value", ""}}).value, nullptr);
  EXPECT_EQ(call("auth_storage_get", {{"key", "sb-empty"}}).value, "");
  const auto removed = call("auth_storage_remove", {{"key", "sb-session"}});
  EXPECT_TRUE(removed.ok);
  EXPECT_EQ(removed.value, nullptr);
  EXPECT_EQ(call("auth_storage_get", {{"key", "sb-session"}}).value, nullptr);
}

TEST_F(AuthStorageCommandsTest, RejectWithTheStoreTextsAndCheckArguments) {
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // The first three errors come from the store itself, the last two from the registry's argument
  // check. The long value is 1,048,577 bytes, one over the limit.
  const Case cases[] = {
      {"auth_storage_get", {{"key", "xx-session"}}, "Invalid Supabase auth storage key."},
      {"auth_storage_remove", {{"key", "sb"}}, "Invalid Supabase auth storage key."},
      {"auth_storage_set",
       {{"key", "sb-session"}, {"value", std::string(1'048'577, 'v')}},
       "Auth session is too large."},
      {"auth_storage_set", {{"key", "sb-session"}}, "command auth_storage_set: missing required argument `value`"},
      {"auth_storage_get", {{"key", 3}}, "command auth_storage_get: argument `key` must be a string"},
  };
  for (const auto& c : cases) {
    const auto outcome = call(c.command, c.args);
    EXPECT_FALSE(outcome.ok) << c.command;
    EXPECT_EQ(outcome.error, c.error) << c.command;
  }

  // The commands are registered but this host has no store in its state, so the registry has to
  // answer before the handler dereferences it.
  Host without_store;
  std::optional<CommandOutcome> outcome;
  registry.invoke("auth_storage_get", {{"key", "sb-session"}}, without_store, [&](auto reply) { outcome = reply; });
  EXPECT_EQ(outcome->error, "command auth_storage_get: `AuthStorage` is not available");
}

}  // namespace
}  // namespace velka
