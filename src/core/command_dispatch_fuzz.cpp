// libFuzzer target: one command call from the page, as the bridge hands it
// to the registry. Input: the command name, a NUL byte, the JSON arguments.
// Every call must reply exactly once and nothing may escape or crash.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "velka/builtin_commands.h"
#include "velka/command_registry.h"
#include "velka/shell_commands.h"
#include "velka/testing/fake_command_host.h"
#include "velka/testing/fake_desktop_shell.h"

namespace {

using namespace velka;

// The auth store and the capture stand in here with the same command table
// (names, state, arguments, kind): their modules do not build with the
// fuzzing compiler (clang 14), and each has its own tests and fuzzer.
struct StandInStore {
  std::map<std::string, std::string> values;
};

void register_stand_ins(CommandRegistry& registry) {
  const auto store = state_value<StandInStore>("AuthStorage");
  auto text = [](Invocation& call, const char* key) { return call.args.at(key).get<std::string>(); };
  auto values = [](Invocation & call) -> auto& { return call.host.state().get<StandInStore>()->values; };
  registry.add({"auth_storage_get", {store}, {{"key", ArgType::String}}, SyncHandler([=](Invocation& call) -> Json {
                  auto& all = values(call);
                  const auto it = all.find(text(call, "key"));
                  return it == all.end() ? Json(nullptr) : Json(it->second);
                })});
  registry.add({"auth_storage_set",
                {store},
                {{"key", ArgType::String}, {"value", ArgType::String}},
                SyncHandler([=](Invocation& call) -> Json {
                  values(call)[text(call, "key")] = text(call, "value");
                  return nullptr;
                })});
  registry.add({"auth_storage_remove", {store}, {{"key", ArgType::String}}, SyncHandler([=](Invocation& call) -> Json {
                  values(call).erase(text(call, "key"));
                  return nullptr;
                })});
  registry.add(
      {"capture_frames", {}, {}, BlockingHandler([](const Json&, AppState&) -> Json { return Json::array(); })});
}

struct Dispatch {
  std::deque<std::function<void()>> worker_jobs;
  CommandRegistry registry{[this](auto job) { worker_jobs.push_back(std::move(job)); }, [](auto job) { job(); }};
  EventHub events{[](const std::string&, std::uint64_t, const Json&) {}};
  testing::FakeDesktopShell desktop;
  testing::FakeCommandHost host;

  Dispatch() {
    register_builtin_commands(registry);
    register_shell_commands(registry, events, desktop);
    register_stand_ins(registry);
    host.app_state.manage(std::make_shared<StandInStore>());
    host.window = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Dispatch dispatch;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string name = input.substr(0, split);
  const Json args = split == std::string::npos ? Json::object() : Json::parse(input.substr(split + 1), nullptr, false);
  if (args.is_discarded()) return -1;

  int replies = 0;
  dispatch.registry.invoke(name, args, dispatch.host, [&](const CommandOutcome& outcome) {
    ++replies;
    if (!outcome.ok && outcome.error.size() > 1000) std::abort();  // page input quoted at length
  });
  const bool later = name == "capture_frames" && !dispatch.worker_jobs.empty();
  dispatch.worker_jobs.clear();
  if (replies != (later ? 0 : 1)) std::abort();
  return 0;
}
