/*
 * Drives CommandRegistry with a fake host and with two plain queues in place of the worker and the
 * main loop. Queued jobs wait until a test runs them by hand, so each stage of a blocking call can
 * be checked without threads. The fixture registers one command that needs managed state and one
 * that needs a window, and tests add further commands where they need other handler kinds.
 */
#include "velka/command_registry.h"

#include <gtest/gtest.h>

#include <deque>

#include "velka/testing/fake_command_host.h"

namespace velka {
namespace {

using FakeHost = testing::FakeCommandHost;

// Has no content because the registry only asks whether a value of this type is present.
struct Store {};

class RegistryTest : public ::testing::Test {
 protected:
  std::deque<std::function<void()>> worker_jobs;
  std::deque<std::function<void()>> main_jobs;
  CommandRegistry registry{[this](auto job) { worker_jobs.push_back(std::move(job)); },
                           [this](auto job) { main_jobs.push_back(std::move(job)); }};
  FakeHost host;
  // Counts how often the fixture's two handlers ran, which shows whether a rejected call was
  // stopped before its handler.
  int runs = 0;

  void SetUp() override {
    registry.add({"needs_store",
                  {state_value<Store>("Store")},
                  {{"key", ArgType::String}, {"value", ArgType::String}},
                  SyncHandler([this](Invocation& call) -> Json {
                    ++runs;
                    return call.args["key"].get<std::string>() + "=" + call.args["value"].get<std::string>();
                  })});
    registry.add({"needs_window",
                  {calling_window_value()},
                  {{"enabled", ArgType::Boolean}},
                  SyncHandler([this](Invocation&) -> Json {
                    ++runs;
                    return nullptr;
                  })});
  }

  CommandOutcome call(const std::string& name, const Json& args) { return call_with(host, name, args); }

  // Suits only commands that answer before invoke returns: the callback writes to a local variable
  // by reference. If no answer came, the expectation fails and a placeholder failure is returned,
  // so the caller does not read an empty optional.
  CommandOutcome call_with(FakeHost& caller, const std::string& name, const Json& args) {
    std::optional<CommandOutcome> result;
    registry.invoke(name, args, caller, [&](CommandOutcome outcome) { result = std::move(outcome); });
    EXPECT_TRUE(result.has_value());
    return result.value_or(CommandOutcome::failure("no reply"));
  }
};

TEST_F(RegistryTest, ChecksShellValuesFirstThenArgumentsInTableOrder) {
  struct Case {
    const char* name;
    bool store;
    bool window;
    Json args;
    std::string error;
  };
  // Several rows break more than one rule to pin down which error wins. The first lacks both the
  // store and its arguments and reports the store; the row with key 5 and value 1 has two wrong
  // types and reports `key`, the first in the table. A null value counts as missing, not as a
  // wrong type.
  const std::vector<Case> cases = {
      {"needs_store", false, true, Json::object(), "command needs_store: `Store` is not available"},
      {"needs_store", true, true, Json::object(), "command needs_store: missing required argument `key`"},
      {"needs_store", true, true, {{"value", 1}}, "command needs_store: missing required argument `key`"},
      {"needs_store", true, true, {{"key", 5}, {"value", 1}}, "command needs_store: argument `key` must be a string"},
      {"needs_store", true, true, {{"key", "a"}}, "command needs_store: missing required argument `value`"},
      {"needs_store",
       true,
       true,
       {{"key", "a"}, {"value", nullptr}},
       "command needs_store: missing required argument `value`"},
      {"needs_store", true, true, Json::array(), "command needs_store: arguments must be a JSON object"},
      {"needs_window", true, false, {{"enabled", "yes"}}, "command needs_window: `window` is not available"},
      {"needs_window", true, true, {{"enabled", "yes"}}, "command needs_window: argument `enabled` must be a boolean"},
      {"nope", true, true, Json::object(), "command nope not found"},
  };
  for (const auto& c : cases) {
    // A fresh host for each row keeps a Store managed for one case from satisfying the next.
    FakeHost caller;
    if (c.store) caller.app_state.manage(std::make_shared<Store>());
    caller.window = c.window;
    auto outcome = call_with(caller, c.name, c.args);
    EXPECT_FALSE(outcome.ok) << c.args;
    EXPECT_EQ(outcome.error, c.error) << c.args;
  }
  EXPECT_EQ(runs, 0) << "a rejected call must not run its command";
}

TEST_F(RegistryTest, RunsValidSyncCallAndTurnsExceptionsIntoRejections) {
  host.app_state.manage(std::make_shared<Store>());
  // The undeclared "extra" key must not cause a rejection.
  auto ok = call("needs_store", {{"key", "a"}, {"value", "b"}, {"extra", 1}});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, "a=b");

  registry.add({"throws", {}, {}, SyncHandler([](Invocation&) -> Json { throw CommandFailure("nope"); })});
  auto failed = call("throws", Json::object());
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "nope");
}

TEST_F(RegistryTest, AsyncCommandRepliesOnceAndThrowsBecomeRejections) {
  // Holds the reply callback past the end of invoke, as a command that finishes later would.
  ReplyFn later;
  registry.add({"later", {}, {}, AsyncHandler([&](Invocation&, ReplyFn reply) { later = std::move(reply); })});
  // Reading a number as a string makes the JSON library throw, so this handler fails before it
  // answers.
  registry.add({"throws_first", {}, {}, AsyncHandler([](Invocation&, ReplyFn) { (void)Json(1).get<std::string>(); })});
  registry.add({"throws_after", {}, {}, AsyncHandler([](Invocation&, ReplyFn reply) {
                  reply(CommandOutcome::success(1));
                  throw std::runtime_error("late");
                })});
  std::vector<CommandOutcome> replies;
  auto record = [&](CommandOutcome o) { replies.push_back(std::move(o)); };
  registry.invoke("later", Json::object(), host, record);
  EXPECT_TRUE(replies.empty());
  // The first answer is delivered and the second is dropped by the shared flag.
  later(CommandOutcome::success("done"));
  later(CommandOutcome::success("again"));
  registry.invoke("throws_first", Json::object(), host, record);
  registry.invoke("throws_after", Json::object(), host, record);
  // Five answers were attempted: two by "later", one from the throw in "throws_first", and two by
  // "throws_after", whose exception comes after its reply. One per call gets through.
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].value, "done");
  EXPECT_FALSE(replies[1].ok);
  EXPECT_NE(replies[1].error.find("type must be string"), std::string::npos);
  EXPECT_TRUE(replies[2].ok);
}

TEST_F(RegistryTest, ErrorTextsQuoteABoundedExcerptOfPageInput) {
  // Ten mebibytes of name would end up in the error text if it were quoted in full.
  const std::string huge(10 * 1024 * 1024, 'x');
  auto outcome = call(huge, Json::object());
  EXPECT_LT(outcome.error.size(), 300u);
  EXPECT_TRUE(outcome.error.ends_with("… not found"));
  // A cut never splits a character.
  EXPECT_EQ(excerpt("ab\u3042c", 3), "ab…");
  // Byte 5 is the start of "c", so the limit falls on a character boundary and nothing more is
  // removed.
  EXPECT_EQ(excerpt("ab\u3042c", 5), "ab\u3042…");
  EXPECT_EQ(excerpt("short", 200), "short");
}

TEST_F(RegistryTest, BlockingCommandRunsOnWorkerAndRepliesOnMain) {
  registry.add({"slow", {}, {}, BlockingHandler([](const Json&, AppState&) -> Json { return Json::array({1}); })});
  registry.add({"crash", {}, {}, BlockingHandler([](const Json&, AppState&) -> Json {
                  throw std::runtime_error("worker failed: boom");
                })});
  std::vector<CommandOutcome> replies;
  // Null arguments are accepted here because "slow" declares no arguments.
  registry.invoke("slow", nullptr, host, [&](CommandOutcome o) { replies.push_back(std::move(o)); });
  registry.invoke("crash", Json::object(), host, [&](CommandOutcome o) { replies.push_back(std::move(o)); });
  EXPECT_TRUE(replies.empty()) << "blocking commands answer later";
  ASSERT_EQ(worker_jobs.size(), 2u);
  // Running the worker jobs executes the handlers but only queues their replies on main_jobs.
  for (auto& job : worker_jobs) job();
  EXPECT_TRUE(replies.empty()) << "replies travel through the main loop";
  // Replies arrive in the order the jobs were queued, so index 0 belongs to "slow" and index 1 to
  // "crash".
  for (auto& job : main_jobs) job();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].value, Json::array({1}));
  EXPECT_FALSE(replies[1].ok);
  EXPECT_EQ(replies[1].error, "worker failed: boom");
}

}  // namespace
}  // namespace velka
