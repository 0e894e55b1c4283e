/*
 * Drives the shell commands as a page does, by name and JSON arguments through a CommandRegistry,
 * with a recording desktop and a fake host in place of real ones. The fixture registers the
 * commands before each test, and call() returns the single outcome an invocation must give. The
 * tests then compare that outcome with what the fake desktop recorded and what the EventHub
 * delivered.
 */
#include "velka/shell_commands.h"

#include <gtest/gtest.h>

#include "velka/testing/fake_command_host.h"
#include "velka/testing/fake_desktop_shell.h"

namespace velka {
namespace {

// The order of the members matters: the handlers in registry refer to events and desktop, and
// registry, declared last, is destroyed before them.
class ShellCommandsTest : public ::testing::Test {
 protected:
  std::vector<std::pair<std::uint64_t, Json>> delivered;
  EventHub events{
      [this](const std::string&, std::uint64_t id, const Json& payload) { delivered.emplace_back(id, payload); }};
  testing::FakeDesktopShell desktop;
  testing::FakeCommandHost host;
  // The first callback fails the test if a command asks for a worker thread. The second runs its
  // job at once on the calling thread, so no event loop is needed.
  CommandRegistry registry{[](auto) { FAIL() << "shell commands never use the worker pool"; }, [](auto job) { job(); }};

  void SetUp() override {
    // Tests start with a calling window, since the menu and drag commands are rejected without
    // one.
    host.window = true;
    register_shell_commands(registry, events, desktop);
  }

  // Collects the replies in a vector to catch a command that answers twice or not at all. With no
  // reply it returns a failure, so that front() is not called on an empty vector.
  CommandOutcome call(const std::string& name, const Json& args) {
    std::vector<CommandOutcome> replies;
    registry.invoke(name, args, host, [&](CommandOutcome outcome) { replies.push_back(std::move(outcome)); });
    EXPECT_EQ(replies.size(), 1u) << name << " " << args;
    return replies.empty() ? CommandOutcome::failure("no reply") : replies.front();
  }
};

// Covers both layers of checking: missing arguments and wrong types are refused from the declared
// argument list, while an empty event name, a forbidden URL and bad menu items are refused by the
// handlers. The last case names a command that is not registered.
TEST_F(ShellCommandsTest, MalformedCallsRejectWithTheirReasonAndReachNothing) {
  struct Case {
    const char* name;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"shell:event.listen", Json::object(), "command shell:event.listen: missing required argument `event`"},
      {"shell:event.listen", {{"event", ""}}, "command shell:event.listen: argument `event` is empty"},
      {"shell:event.unlisten",
       {{"event", "e"}, {"id", -1}},
       "command shell:event.unlisten: argument `id` must be a non-negative integer"},
      {"shell:event.unlisten",
       {{"event", "e"}, {"id", 1.5}},
       "command shell:event.unlisten: argument `id` must be a non-negative integer"},
      {"shell:opener.open_url", {{"url", 7}}, "command shell:opener.open_url: argument `url` must be a string"},
      {"shell:opener.open_url",
       {{"url", "http://example.test/"}},
       "opener: not allowed to open URL http://example.test/ (only https URLs with a host)"},
      {"shell:menu.popup", {{"items", "x"}}, "command shell:menu.popup: argument `items` must be an array"},
      {"shell:menu.popup", {{"items", {1}}}, "command shell:menu.popup: item 0 must be an object"},
      {"shell:menu.popup",
       {{"items", {{{"id", "a"}, {"text", "A"}}, {{"id", 3}, {"text", "B"}}}}},
       "command shell:menu.popup: item 1 needs `id` as a string"},
      {"shell:menu.popup",
       {{"items", {{{"separator", "yes"}}}}},
       "command shell:menu.popup: item 0 has a `separator` that is not a boolean"},
      {"shell:menu.popup", {{"items", {{{"id", "a"}}}}}, "command shell:menu.popup: item 0 needs `text` as a string"},
      {"shell:menu.popup", Json::array(), "command shell:menu.popup: arguments must be a JSON object"},
      {"shell:process.exit", Json::object(), "command shell:process.exit not found"},
  };
  for (const auto& c : cases) {
    auto outcome = call(c.name, c.args);
    EXPECT_FALSE(outcome.ok) << c.name << " " << c.args;
    EXPECT_EQ(outcome.error, c.error) << c.name << " " << c.args;
  }
  EXPECT_TRUE(desktop.opened_urls.empty());
  EXPECT_TRUE(desktop.menus.empty());
  EXPECT_EQ(desktop.restarts, 0);
}

// The arguments are valid here, so the missing window is the only possible reason for the errors.
TEST_F(ShellCommandsTest, WindowCommandsNeedTheCallingWindow) {
  host.window = false;
  EXPECT_EQ(call("shell:menu.popup", {{"items", Json::array()}}).error,
            "command shell:menu.popup: `window` is not available");
  EXPECT_EQ(call("shell:window.start_drag", Json::object()).error,
            "command shell:window.start_drag: `window` is not available");
  EXPECT_TRUE(desktop.menus.empty());
  EXPECT_EQ(desktop.drags, 0);
}

TEST_F(ShellCommandsTest, MenuEntriesReachTheDesktopInOrderAndTheChoiceComesBack) {
  desktop.menu_choice = "second";
  // The third item spells out `separator` as false, which must give an ordinary entry just as
  // leaving it out does.
  const Json items = {{{"id", "first"}, {"text", "One"}},
                      {{"separator", true}},
                      {{"id", "second"}, {"text", "Two"}, {"separator", false}}};
  auto outcome = call("shell:menu.popup", {{"items", items}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, "second");
  ASSERT_EQ(desktop.menus.size(), 1u);
  const auto& menu = desktop.menus.front();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].id, "first");
  EXPECT_EQ(menu[0].text, "One");
  EXPECT_TRUE(menu[1].separator);
  EXPECT_EQ(menu[2].id, "second");
  EXPECT_FALSE(menu[2].separator);
}

TEST_F(ShellCommandsTest, EventsOpenerDragAndRestartReachTheDesktop) {
  // The handler reads only `event`; a `target` sent along must not make the call fail.
  auto id = call("shell:event.listen", {{"event", "deep-link://new-url"}, {"target", "any"}});
  ASSERT_TRUE(id.ok);
  events.emit("deep-link://new-url", Json::array({"nelochat://auth/callback"}));
  EXPECT_TRUE(call("shell:event.unlisten", {{"event", "deep-link://new-url"}, {"id", id.value}}).ok);
  events.emit("deep-link://new-url", Json::array());
  // The second emit comes after unlisten and must deliver nothing, which leaves one entry, under
  // the id that listen returned.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered.front().first, id.value.get<std::uint64_t>());

  EXPECT_TRUE(call("shell:opener.open_url", {{"url", "https://example.test/x"}}).ok);
  EXPECT_EQ(desktop.opened_urls, std::vector<std::string>{"https://example.test/x"});

  EXPECT_TRUE(call("shell:window.start_drag", Json::object()).ok);
  desktop.drag_refusal = "no press";
  EXPECT_EQ(call("shell:window.start_drag", Json::object()).error, "no press");
  // The refused drag throws before the counter moves, so the count stays at 1 from the first call.
  EXPECT_EQ(desktop.drags, 1);

  EXPECT_TRUE(call("shell:process.restart", Json::object()).ok);
  EXPECT_EQ(desktop.restarts, 1);
}

// The fake's restart() throws a CommandFailure, so the handler never reaches its null answer, and
// the thrown text must come back unchanged as the error.
TEST_F(ShellCommandsTest, ARestartThatCannotHappenAnswersWhyInsteadOfSuccess) {
  desktop.restart_refusal = "restart failed: /opt/velka-chat is not executable: Permission denied";
  EXPECT_EQ(call("shell:process.restart", Json::object()).error,
            "restart failed: /opt/velka-chat is not executable: Permission denied");
  EXPECT_EQ(desktop.restarts, 0);
}

}  // namespace
}  // namespace velka
