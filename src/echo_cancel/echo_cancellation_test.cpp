/*
 * Runs the start-up of the echo canceller against a fake sound server and checks the modules it
 * loads, the environment it sets and the lines it logs. A test arranges the state in Start, calls
 * run(), then reads the same state back. Destroying the returned object is part of what is tested,
 * since that unloads the module.
 */
#include "velka/echo_cancel/echo_cancellation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "velka/sound_server/fake_sound_server.h"

namespace velka {
namespace {

using ::testing::ElementsAre;
using testing::FakeSoundServer;
using testing::FakeSoundServerState;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kAppId = "app.velka.chat";
// Compared as a whole string, so a change in the order, quoting or spacing of the module arguments
// fails the tests. The masters are the fake server's default devices.
constexpr const char* kOurs =
    "sink_name=\"app.velka.chat.echo-cancel.sink\" source_name=\"app.velka.chat.echo-cancel.source\" "
    "sink_master=\"speakers\" source_master=\"microphone\" "
    "source_properties='device.description=\"Velka Chat echo-cancelled microphone\"' aec_method=webrtc "
    "aec_args=\"analog_gain_control=0 noise_suppression=0\"";

struct Start {
  // Shared with the fake server that run() hands over, so a test can still inspect it once the
  // cancellation owns, or has destroyed, that server.
  std::shared_ptr<FakeSoundServerState> server = std::make_shared<FakeSoundServerState>();
  std::map<std::string, std::string> env;
  std::vector<std::string> log;
  bool connects = true;

  std::unique_ptr<EchoCancellation> run() {
    return start_echo_cancellation(
        [this]() -> std::unique_ptr<SoundServer> {
          // Fails inside the connect callback, before an EchoCancellation exists.
          if (!connects) throw SoundServerError("cannot connect to the sound server (Connection refused)");
          return std::make_unique<FakeSoundServer>(server);
        },
        kAppId, [this](const std::string& name, const std::string& value) { env[name] = value; },
        [this](const std::string& line) { log.push_back(line); });
  }
};

TEST(EchoCancellation, LoadsOneCancellerBetweenTheDefaultsAndPointsTheWebProcessesAtIt) {
  Start start;
  {
    // The inner block ends the cancellation's life early, so its destructor has run by the time
    // the module list is checked below.
    const auto cancellation = start.run();
    ASSERT_NE(cancellation, nullptr);
    EXPECT_THAT(start.server->modules_named("module-echo-cancel"), ElementsAre(kOurs));
    EXPECT_EQ(start.env, (std::map<std::string, std::string>{{"PULSE_SINK", "app.velka.chat.echo-cancel.sink"},
                                                             {"PULSE_SOURCE", "app.velka.chat.echo-cancel.source"}}));
    // The user's defaults stay as they were.
    EXPECT_EQ(start.server->defaults.sink, "speakers");
    EXPECT_EQ(start.server->defaults.source, "microphone");
    EXPECT_THAT(start.log, IsEmpty());
  }
  EXPECT_THAT(start.server->modules, IsEmpty());  // unloaded when the app ends
}

TEST(EchoCancellation, ReplacesTheCancellerACrashedRunLeftBehindAndKeepsOthers) {
  struct Case {
    const char* name;
    std::vector<SoundDevice> stale_sinks;
    std::vector<SoundDevice> stale_sources;
  };
  // Module 7 owns both devices in the first row and only a source in the second, so sinks and
  // sources must each be searched.
  const std::vector<Case> cases = {
      {"sink and source", {{"app.velka.chat.echo-cancel.sink", 7}}, {{"app.velka.chat.echo-cancel.source", 7}}},
      {"only its source left", {}, {{"app.velka.chat.echo-cancel.source", 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start start;
    auto& server = *start.server;
    server.modules[7] = {"module-echo-cancel", "left by a crash"};
    // Same module name as ours but differently named devices: ownership is judged by device name,
    // so this one has to survive.
    server.modules[8] = {"module-echo-cancel", "another program's"};
    server.sinks = c.stale_sinks;
    server.sinks.push_back({"other.sink", 8});
    server.sources = c.stale_sources;
    server.sources.push_back({"other.source", 8});

    const auto cancellation = start.run();
    ASSERT_NE(cancellation, nullptr);
    EXPECT_THAT(server.modules_named("module-echo-cancel"), ElementsAre("another program's", kOurs));
    // The defaults are read once the stale devices are gone.
    EXPECT_THAT(server.calls, ElementsAre("sinks", "sources", "unload 7", "defaults", "load module-echo-cancel"));
  }
}

TEST(EchoCancellation, FallsBackToThePlainMicrophoneWithOneLine) {
  struct Case {
    const char* name;
    std::function<void(Start&)> arrange;
    const char* reason;
  };
  // The rows fail at different stages: connecting, loading, reading the defaults, and building the
  // arguments, where the quote in the name throws before any load is tried.
  const std::vector<Case> cases = {
      {"no sound server", [](Start& s) { s.connects = false; }, "Connection refused"},
      {"module refused", [](Start& s) { s.server->refuses_loads = true; }, "Module initialization failed"},
      {"no default sink", [](Start& s) { s.server->defaults.sink = ""; }, "no default sink or source"},
      {"no default source", [](Start& s) { s.server->defaults.source = ""; }, "no default sink or source"},
      {"master name with a quote", [](Start& s) { s.server->defaults.source = "mic\" x=1"; }, "not usable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start start;
    c.arrange(start);
    EXPECT_EQ(start.run(), nullptr);
    // The variables are set only after the constructor succeeds; otherwise child processes would
    // be pointed at devices that do not exist.
    EXPECT_THAT(start.env, IsEmpty());
    ASSERT_EQ(start.log.size(), 1u);
    EXPECT_THAT(start.log[0], HasSubstr("[echo-cancel] echo cancellation is off"));
    EXPECT_THAT(start.log[0], HasSubstr(c.reason));
    EXPECT_THAT(start.server->modules, IsEmpty());
  }
}

TEST(EchoCancellation, EndsQuietlyWhenTheServerWentAwayFirst) {
  Start start;
  auto cancellation = start.run();
  ASSERT_NE(cancellation, nullptr);
  start.server->gone = true;
  // Runs the destructor, which has to swallow the SoundServerError of a failed unload: an
  // exception leaving a destructor would terminate the process.
  cancellation.reset();
  EXPECT_THAT(start.log, IsEmpty());
}

TEST(EchoCancellation, QuotesDeviceNamesWithSpaces) {
  const auto arguments =
      echo_cancel_module_arguments(echo_cancel_devices("x"), {"alsa_output.usb Headset", "alsa_input.usb Headset"});
  // The spaces around the expected text show that the quoted value ends where the next argument
  // begins, with the inner space kept.
  EXPECT_THAT(arguments, HasSubstr(" sink_master=\"alsa_output.usb Headset\" "));
  EXPECT_THAT(arguments, HasSubstr(" source_master=\"alsa_input.usb Headset\" "));
  // One name for each refused character; the other master, "m", is valid, so the throw can only
  // come from the sink's name.
  for (const char* bad : {"a\"b", "a'b", "a\\b"}) {
    EXPECT_THROW(echo_cancel_module_arguments(echo_cancel_devices("x"), {bad, "m"}), SoundServerError) << bad;
  }
}

}  // namespace
}  // namespace velka
