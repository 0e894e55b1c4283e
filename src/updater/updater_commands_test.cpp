/*
 * Drives the updater commands through a registry with real signatures and a real target file, but
 * with fake HTTP and scheduling that the test controls. Jobs run inside the call by default, so a
 * reply is normally there when the call returns; holding the work and firing the timers by hand
 * lets a test choose whether the time-out or the installation comes first. Replies and emitted
 * events are collected for counting.
 */
#include "velka/updater/updater_commands.h"

#include <gtest/gtest.h>

#include "../auth_storage/testing/temp_dir.h"
#include "testing/fake_http.h"
#include "testing/minisign_tool.h"
#include "testing/tar_gz.h"
#include "velka/testing/fake_command_host.h"

namespace velka::updater {
namespace {

using nlohmann::json;

// The commands as the bridge reaches them; worker jobs and main-thread posts
// run at once unless the installation's work is held, and timers fire when
// the test says.
class UpdaterCommandsTest : public ::testing::Test {
 protected:
  // When set, install jobs are stored in held_work instead of being run, which stands for a worker
  // that has not got anywhere yet.
  bool hold_work = false;
  std::vector<std::function<void()>> held_work;
  // Each time-out is kept with its delay and runs only through fire_timers(), so no test waits for
  // real time.
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  velka::testing::TempDir dir;
  // Declared after `dir` because its initializer creates the key folder inside it; members are
  // built in the order they are declared.
  testing::MinisignTool signer{dir.path() / "signer"};
  std::shared_ptr<testing::FakeHttp> http = std::make_shared<testing::FakeHttp>();
  CommandRegistry registry{[](auto job) { job(); }, [](auto job) { job(); }};
  velka::testing::FakeCommandHost host;
  std::vector<std::pair<std::string, json>> emitted;

  // Registers the commands, puts an old executable in place and publishes version 0.2.0 against a
  // running 0.1.2, so that a check has something to offer.
  void SetUp() override {
    register_updater_commands(
        registry, {.work =
                       [this](std::function<void()> job) {
                         if (hold_work) {
                           held_work.push_back(std::move(job));
                         } else {
                           job();
                         }
                       },
                   .post = [](std::function<void()> job) { job(); },
                   .after = [this](std::chrono::milliseconds delay,
                                   std::function<void()> fn) { timers.emplace_back(delay, std::move(fn)); }});
    const auto executable = dir.path() / "velka-chat";
    velka::testing::write_file(executable, "old");
    auto updater = std::make_shared<Updater>(UpdaterConfig{.endpoint = "https://u.test/latest.json",
                                                           .public_key = signer.public_key(),
                                                           .current_version = "0.1.2",
                                                           .target = "linux-x86_64",
                                                           .archive_entry = "velka-chat",
                                                           .executable = executable},
                                             http);
    host.app_state.manage(std::make_shared<UpdaterService>(UpdaterService{
        updater, [this](const std::string& event, const json& payload) { emitted.emplace_back(event, payload); }}));
    const auto archive = testing::tar_gz({{"velka-chat", "new"}});
    http->responses["https://u.test/a.tar.gz"] = {archive, archive.size()};
    // The manifest has no `platforms`, so the archive comes from its top-level fields. The
    // signature is made over the same bytes that the fake server hands out.
    http->serve_json("https://u.test/latest.json",
                     {{"version", "0.2.0"}, {"url", "https://u.test/a.tar.gz"}, {"signature", signer.sign(archive)}});
  }

  // Keeps every reply, not just the first, so that a second answer to the same call would be
  // noticed.
  std::vector<CommandOutcome> replies;

  CommandOutcome call(const std::string& name, const json& args) {
    replies.clear();
    registry.invoke(name, args, host, [this](CommandOutcome outcome) { replies.push_back(std::move(outcome)); });
    return replies.empty() ? CommandOutcome::failure("no reply") : replies.front();
  }

  void fire_timers() {
    // The list is emptied before the callbacks run, so each timer fires once and a callback may
    // add new timers without disturbing the loop.
    for (auto& [delay, fn] : std::exchange(timers, {})) fn();
  }
};

TEST_F(UpdaterCommandsTest, CheckInstallAndCloseWithEventsOnTheNamedChannel) {
  const auto offered = call("shell:updater.check", {{"timeoutMs", 15000}});
  ASSERT_TRUE(offered.ok) << offered.error;
  const auto rid = offered.value.at("rid");

  const auto installed =
      call("shell:updater.download_and_install", {{"rid", rid}, {"channel", "updater://one"}, {"timeoutMs", 600000}});
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(velka::testing::read_file(dir.path() / "velka-chat"), "new");
  // The install has already settled the gate, so firing its timer now must not add a second reply.
  fire_timers();
  EXPECT_EQ(replies.size(), 1u) << "the time-out answered a finished installation";
  // The archive is far below the fake's chunk size and arrives in one piece, which gives one
  // Started, one Progress and one Finished event.
  ASSERT_EQ(emitted.size(), 3u);
  for (const auto& [event, _] : emitted) EXPECT_EQ(event, "updater://one");
  EXPECT_EQ(emitted.back().second, (json{{"event", "Finished"}}));

  // After closing, the id is gone from the map, so the next install fails at the lookup before
  // anything is downloaded.
  EXPECT_TRUE(call("shell:updater.close", {{"rid", rid}}).ok);
  EXPECT_EQ(
      call("shell:updater.download_and_install", {{"rid", rid}, {"channel", "updater://one"}, {"timeoutMs", 1}}).error,
      "no update with resource id " + rid.dump());
}

TEST_F(UpdaterCommandsTest, TheTimeOutAnswersWhileTheInstallationStillRunsAndItThenChangesNothing) {
  const auto rid = call("shell:updater.check", {{"timeoutMs", 15000}}).value.at("rid");
  // Set after the check, so that only the installation is held back.
  hold_work = true;
  call("shell:updater.download_and_install", {{"rid", rid}, {"channel", "updater://one"}, {"timeoutMs", 600000}});
  EXPECT_TRUE(replies.empty());
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers.front().first, std::chrono::milliseconds(600000));

  // With the job still waiting, the timer finds the gate unsettled and is the one to answer.
  fire_timers();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies.front().error, "the update did not finish within 600000 ms");

  // The installation goes on past its time-out, then stops short of the executable.
  ASSERT_EQ(held_work.size(), 1u);
  // The late job finds its gate expired and fails during the download, before a new file is
  // written. Its own failure reply comes second and is dropped, so the count stays at one.
  held_work.front()();
  EXPECT_EQ(velka::testing::read_file(dir.path() / "velka-chat"), "old");
  EXPECT_EQ(replies.size(), 1u);
}

TEST_F(UpdaterCommandsTest, RefusesBadArgumentsBeforeRunning) {
  // The first three cases break the declared argument types. The last one has well-formed
  // arguments and is refused by the handler's own check of the channel prefix.
  const struct {
    const char* command;
    json args;
    std::string error;
  } cases[] = {
      {"shell:updater.check", json::object(), "command shell:updater.check: missing required argument `timeoutMs`"},
      {"shell:updater.check",
       {{"timeoutMs", -1}},
       "command shell:updater.check: argument `timeoutMs` must be a non-negative integer"},
      {"shell:updater.close",
       {{"rid", 1.5}},
       "command shell:updater.close: argument `rid` must be a non-negative integer"},
      {"shell:updater.download_and_install",
       {{"rid", 1}, {"channel", "deep-link://new-url"}, {"timeoutMs", 1}},
       "shell:updater.download_and_install: `channel` must start with updater://"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args).error, c.error) << c.command;
  // The fake records a time-out for each request, so an empty list shows that the network was not
  // used.
  EXPECT_TRUE(http->timeouts.empty());
  EXPECT_TRUE(emitted.empty());
}

}  // namespace
}  // namespace velka::updater
