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
#include "velka/host_protocol.h"
#include "velka/saved_geometry.h"
#include "velka/shell_commands.h"
#include "velka/testing/fake_command_host.h"
#include "velka/testing/fake_desktop_shell.h"
#include "velka/testing/fake_wipe_window.h"
#include "velka/wipe_commands.h"

namespace {

using namespace velka;
namespace command = protocol::command;

// The auth store, the capture and the updater stand in here with the
// table's names and arguments and their own kind of handler: their modules
// do not build with the fuzzing compiler (clang 14), and each has its own
// tests (the auth store its own fuzzer too).
struct StandInStore {
  std::map<std::string, std::string> values;
};

CommandDef stand_in(const protocol::CommandEntry& entry, std::vector<ShellValue> shell_values,
                    decltype(CommandDef::run) run) {
  return CommandDef{
      .name = entry.name, .shell_values = std::move(shell_values), .args = entry.args, .run = std::move(run)};
}

void register_stand_ins(CommandRegistry& registry) {
  const auto store = state_value<StandInStore>("AuthStorage");
  auto text = [](Invocation& call, const char* key) { return call.args.at(key).get<std::string>(); };
  auto values = [](Invocation & call) -> auto& { return call.host.state().get<StandInStore>()->values; };
  auto done = [](auto&&...) -> Json { return nullptr; };
  registry.add(stand_in(command::auth_storage_get, {store}, SyncHandler([=](Invocation& call) -> Json {
                          auto& all = values(call);
                          const auto it = all.find(text(call, "key"));
                          return it == all.end() ? Json(nullptr) : Json(it->second);
                        })));
  registry.add(stand_in(command::auth_storage_set, {store}, SyncHandler([=](Invocation& call) -> Json {
                          values(call)[text(call, "key")] = text(call, "value");
                          return nullptr;
                        })));
  registry.add(stand_in(command::auth_storage_remove, {store}, SyncHandler([=](Invocation& call) -> Json {
                          values(call).erase(text(call, "key"));
                          return nullptr;
                        })));
  registry.add(stand_in(command::capture_frames, {},
                        BlockingHandler([](const Json&, AppState&) -> Json { return Json::array(); })));
  registry.add(stand_in(command::updater_check, {}, BlockingHandler(done)));
  registry.add(stand_in(command::updater_download_and_install, {}, AsyncHandler([](Invocation&, const ReplyFn& reply) {
                          reply(CommandOutcome::success(nullptr));
                        })));
  registry.add(stand_in(command::updater_close, {}, SyncHandler(done)));
}

struct Dispatch {
  std::deque<std::function<void()>> worker_jobs;
  CommandRegistry registry{[this](auto job) { worker_jobs.push_back(std::move(job)); }, [](auto job) { job(); }};
  EventHub events{[](const std::string&, std::uint64_t, const Json&) {}};
  testing::FakeDesktopShell desktop;
  testing::FakeWipeWindow window;
  testing::FakeCommandHost host;

  Dispatch() {
    register_builtin_commands(registry);
    register_shell_commands(registry, events, desktop);
    register_wipe_commands(registry, window, [](auto job) { job(); });
    register_stand_ins(registry);
    host.app_state.manage(std::make_shared<StandInStore>());
    host.app_state.manage(std::make_shared<SavedGeometry>());
    host.window = true;
    // Every command the page may call is reached, not only those seeded.
    for (const auto* entry : protocol::kAllCommands) {
      if (!registry.contains(entry->name)) std::abort();
    }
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
  const bool later = !dispatch.worker_jobs.empty();
  dispatch.worker_jobs.clear();
  dispatch.window.requests.clear();
  if (replies != (later ? 0 : 1)) std::abort();
  return 0;
}
